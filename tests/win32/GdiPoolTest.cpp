// The band painters' thread pool: every job of a run done exactly once and finished when the
// run returns, over many runs back to back whose helpers wake late, spin or sleep; no more
// threads at once than a run asks for; and streams, whose jobs a helper takes as they
// become ready while the caller takes none, stopped anywhere.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "win32/gdi_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

struct Tally {
    std::vector<std::atomic<int>> done;
    std::atomic<int> slow{0};
    explicit Tally(int n) : done(n) {}
};

// Each job counts itself; every seventh one takes a while, so that helpers and the caller
// overlap and a helper may still be inside when the caller has taken the last job.
void CountJob(void* context, int index)
{
    Tally& tally = *static_cast<Tally*>(context);
    if (index % 7 == 3) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        tally.slow.fetch_add(1);
    }
    tally.done[index].fetch_add(1);
}

TEST(GdiPool, EveryJobRunsOnceAndHasFinishedWhenTheRunReturns)
{
    GdiPool pool;
    const int counts[] = {1, 2, 3, 5, 17, 64};
    const int threads[] = {1, 2, 3, 8, 15};
    for (int round = 0; round < 40; round++)
        for (int t : threads)
            for (int n : counts) {
                Tally tally(n);
                pool.Run(n, CountJob, &tally, t);
                int wrong = 0;
                for (int i = 0; i < n; i++)
                    wrong += tally.done[i].load() != 1;
                ASSERT_EQ(wrong, 0) << n << " jobs on " << t << " threads, round " << round;
                ASSERT_EQ(tally.slow.load(), (n + 3) / 7) << n << " jobs on " << t << " threads";
            }
}

// Runs after a pause long enough for the helpers to have gone to sleep are woken again.
TEST(GdiPool, SleepingHelpersAreWokenForTheNextRun)
{
    GdiPool pool;
    for (int round = 0; round < 3; round++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::thread::id> ids(32);
        struct Context {
            std::vector<std::thread::id>* ids;
        } context = {&ids};
        pool.Run(
            32,
            [](void* c, int i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                (*static_cast<Context*>(c)->ids)[i] = std::this_thread::get_id();
            },
            &context, 4);
        int byCaller = 0;
        for (const std::thread::id& id : ids) {
            ASSERT_NE(id, std::thread::id());
            byCaller += id == std::this_thread::get_id();
        }
        // 32 jobs of 1 ms: helpers woken within the 32 ms the caller alone would take
        // share them.
        EXPECT_LT(byCaller, 32) << "round " << round;
    }
}

// The most jobs running at the same time, counted by the jobs themselves.
struct Overlap {
    std::atomic<int> running{0}, most{0};
};

void OverlapJob(void* context, int)
{
    Overlap& o = *static_cast<Overlap*>(context);
    int now = o.running.fetch_add(1) + 1;
    int seen = o.most.load();
    while (now > seen && !o.most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    o.running.fetch_sub(1);
}

// Helpers of an earlier, wider run that are still looking for work join a narrower run
// only as far as it asks for them.
TEST(GdiPool, ARunUsesNoMoreThreadsThanItAsksFor)
{
    GdiPool pool;
    for (int round = 0; round < 20; round++) {
        Overlap wide;
        pool.Run(16, OverlapJob, &wide, 8);
        EXPECT_LE(wide.most.load(), 8);
        for (int threads : {1, 2, 3}) {
            Overlap narrow;
            pool.Run(12, OverlapJob, &narrow, threads);
            ASSERT_LE(narrow.most.load(), threads) << "round " << round;
        }
    }
}

struct StreamTally {
    std::vector<std::atomic<int>> done;
    std::vector<std::thread::id> by;
    explicit StreamTally(int n) : done(n), by(n) {}
};

void StreamJob(void* context, int index)
{
    StreamTally& tally = *static_cast<StreamTally*>(context);
    if (index % 5 == 2)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    tally.by[index] = std::this_thread::get_id();
    tally.done[index].fetch_add(1);
}

// A stream's jobs are taken as they become ready, in order, by helpers only; when it is
// stopped, jobs [0, n) are done once each and none after them has started. Jobs become ready
// at once, in bursts, and after pauses long enough for the helper to sleep; stops come right
// after a job is ready, after all are done, or before any is; a run follows each stream.
TEST(GdiPool, AStreamDoesItsReadyJobsInOrderAndStopsCleanly)
{
    GdiPool pool;
    struct Case {
        int ready;       // jobs made ready
        int pauseUs;     // between two jobs made ready
        bool waitAll;    // stop only once every ready job is done
    } cases[] = {{0, 0, false}, {1, 0, true}, {40, 0, false}, {40, 0, true},
                 {12, 3000, true}, {12, 3000, false}, {30, 50, false}};
    for (int round = 0; round < 10; round++)
        for (const Case& k : cases)
            for (int helpers : {1, 3}) {
                StreamTally tally(64);
                pool.Open(StreamJob, &tally, helpers);
                for (int i = 1; i <= k.ready; i++) {
                    pool.Ready(i);
                    if (k.pauseUs)
                        std::this_thread::sleep_for(std::chrono::microseconds(k.pauseUs));
                }
                if (k.waitAll) {
                    for (int i = 0; i < k.ready; i++)
                        while (tally.done[i].load() == 0)
                            std::this_thread::yield();
                }
                const int n = pool.Stop();
                ASSERT_LE(n, k.ready);
                if (k.waitAll) {
                    ASSERT_EQ(n, k.ready);
                }
                for (int i = 0; i < 64; i++) {
                    ASSERT_EQ(tally.done[i].load(), i < n ? 1 : 0)
                        << "job " << i << " of " << k.ready << ", " << n << " done, round " << round;
                    if (i < n) {
                        ASSERT_NE(tally.by[i], std::this_thread::get_id());
                    }
                }
                // Nothing of the stream runs after it is stopped.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                for (int i = n; i < 64; i++)
                    ASSERT_EQ(tally.done[i].load(), 0);
                Tally after(9);
                pool.Run(9, CountJob, &after, 3);
                for (int i = 0; i < 9; i++)
                    ASSERT_EQ(after.done[i].load(), 1);
            }
}

// Stop with finish has every ready job done first, by the helpers or the caller.
TEST(GdiPool, AFinishedStreamHasDoneEveryReadyJob)
{
    GdiPool pool;
    for (int round = 0; round < 20; round++) {
        StreamTally tally(64);
        pool.Open(StreamJob, &tally, 1);
        pool.Ready(25);
        ASSERT_EQ(pool.Stop(true), 25) << "round " << round;
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(tally.done[i].load(), i < 25 ? 1 : 0);
    }
}

}  // namespace

#if defined(__linux__)
// A process limited to some cores (taskset, a container's cpuset) gets a thread for each of
// them, not for every processor of the machine: the count follows the affinity it is given.
TEST(GdiPool, TheThreadsAvailableFollowTheProcessAffinity)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; cpu++)
        if (CPU_ISSET(cpu, &saved))
            allowed.push_back(cpu);
    for (size_t n = 1; n <= allowed.size(); n++) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t k = 0; k < n; k++)
            CPU_SET(allowed[k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(GdiThreadsAvailable(), (int)n);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(GdiThreadsAvailable(), CPU_COUNT(&saved));
}
#endif
