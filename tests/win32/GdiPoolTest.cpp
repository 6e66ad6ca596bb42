// The band painters' thread pool: every job of a run done exactly once and finished when the
// run returns, over many runs back to back whose helpers wake late, spin or sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "win32/gdi_pool.h"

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

}  // namespace
