// The band painters' thread pool: workers made on first need, joined at exit.
#include "win32/gdi_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#if defined(__linux__)
#include <sched.h>
#endif

#include "win32/gdi_internal.h"

// How long a helper that has finished a run keeps looking for the next one before it
// sleeps: release plans the arcs, places the bands and then draws them, two runs with up to
// half a millisecond between, and a helper put to sleep between them is woken again by the
// one before it, each some tenths of a millisecond later on a virtual machine (4000 pauses,
// 0.12 ms on this machine's processor, left the helpers asleep for the bands: 80 vertices
// drew in 4.1 ms on four threads, where the slowest band took 2.6). Counted in time, as the
// pause instruction's length varies tenfold between processors.
static const std::chrono::microseconds RUN_WAIT(1000);
// How long the caller spins for its helpers to leave a run before it sleeps.
static const int SPIN_ROUNDS = 4000;

static inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until done() or for about wait (the clock read every 256 rounds); whether done.
template <typename Done>
static bool SpinFor(std::chrono::microseconds wait, Done done)
{
    const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + wait;
    for (int spin = 1; !done(); spin++) {
        if (spin % 256 == 0 && std::chrono::steady_clock::now() > until)
            return false;
        Pause();
    }
    return true;
}

// How long a stream's helper looks for its next job before it sleeps: the calls fill a
// chunk of commands in about a tenth of a millisecond, and a helper put to sleep would be
// woken by a system call on the recording thread at every chunk.
static const std::chrono::microseconds STREAM_WAIT(1500);

GdiPool::~GdiPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    more_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void GdiPool::Begin(GdiJob job, void* context, int ready, bool stream, int helpers)
{
    int sleeping;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A new helper waits for a generation after the one before this run, whenever
        // its thread starts.
        const unsigned before = generation_.load();
        while ((int)workers_.size() < helpers)
            workers_.emplace_back([this, before] { Work(before); });
        job_ = job;
        context_ = context;
        stream_ = stream;
        next_.store(0);
        ready_.store(ready);
        unsigned run = before + 1 == 0 ? 1 : before + 1;
        seats_.store((unsigned long long)run << 32 | (unsigned)helpers);
        open_.store(run);
        generation_.store(run);
        sleeping = sleeping_;
    }
    // Spinning helpers see the new generation themselves; sleeping ones are woken, only as
    // many as the run can use, one by the caller and each of the others by the helper
    // woken before it, so that the caller goes on with its own work at once.
    toWake_.store(std::min(helpers, sleeping));
    WakeOne();
}

void GdiPool::Run(int count, GdiJob job, void* context, int threads)
{
    int helpers = std::min(threads - 1, count - 1);
    if (helpers <= 0) {
        for (int i = 0; i < count; i++)
            job(context, i);
        return;
    }
    Begin(job, context, count, false, helpers);
    Drain(0);
    // Every job is taken: close the run, then wait for the helpers still inside it.
    open_.store(0);
    WaitForHelpers();
}

void GdiPool::Open(GdiJob job, void* context, int helpers)
{
    Begin(job, context, 0, true, std::max(helpers, 1));
}

void GdiPool::Ready(int count)
{
    ready_.store(count);
    if (waitingForMore_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        more_.notify_all();
    }
}

int GdiPool::Stop(bool finish)
{
    open_.store(0);
    if (waitingForMore_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        more_.notify_all();
    }
    WaitForHelpers();
    // Jobs are taken in order and each taken one has finished.
    int done = std::min(next_.load(), ready_.load());
    // Finishing, the caller does the rest one by one, as a helper would have.
    for (; finish && done < ready_.load(); done++)
        job_(context_, done);
    return done;
}

void GdiPool::WaitForHelpers()
{
    for (int spin = 0; active_.load() > 0 && spin < SPIN_ROUNDS; spin++)
        Pause();
    if (active_.load() > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return active_.load() == 0; });
    }
}

void GdiPool::WakeOne()
{
    if (toWake_.load() > 0 && toWake_.fetch_sub(1) > 0)
        wake_.notify_one();
}

// Takes the ready jobs one at a time, in order. run is the helper's run (0 for the caller
// of Run), which it leaves as soon as the run is closed. A stream's helper that finds no
// job ready looks again for a while; true when it has looked long enough to sleep.
bool GdiPool::Drain(unsigned run)
{
    for (;;) {
        if (run != 0 && open_.load() != run)
            return false;
        int i = next_.load();
        if (i < ready_.load()) {
            if (next_.compare_exchange_weak(i, i + 1))
                job_(context_, i);
            continue;
        }
        if (run == 0 || !stream_)
            return false;   // the caller's share ends with the ready jobs
        if (!SpinFor(STREAM_WAIT, [&] { return open_.load() != run || next_.load() < ready_.load(); }))
            return true;
    }
}

// Waits for a generation after *seen, spinning a while before sleeping; false at exit.
bool GdiPool::WaitForRun(unsigned* seen)
{
    if (SpinFor(RUN_WAIT, [&] { return generation_.load() != *seen; })) {
        *seen = generation_.load();
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        sleeping_++;
        wake_.wait(lock, [&] { return stop_ || generation_.load() != *seen; });
        sleeping_--;
        *seen = generation_.load();
        if (stop_)
            return false;
    }
    WakeOne();
    return true;
}

bool GdiPool::TakeSeat(unsigned run)
{
    unsigned long long seats = seats_.load();
    for (;;) {
        if ((seats >> 32) != run || (seats & 0xFFFFFFFFu) == 0)
            return false;
        if (seats_.compare_exchange_weak(seats, seats - 1))
            return true;
    }
}

void GdiPool::Work(unsigned seen)
{
    while (WaitForRun(&seen)) {
        // A run takes no more helpers than it asked for, however many are spinning.
        if (!TakeSeat(seen))
            continue;
        for (;;) {
            // Entering counts first, so that a run closed after this sees the helper inside.
            active_.fetch_add(1);
            const bool idle = open_.load() == seen && Drain(seen);
            if (active_.fetch_sub(1) == 1 && open_.load() != seen) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
            if (!idle)
                break;
            // A stream with nothing ready for a while: sleep outside the run until a job
            // is ready or the stream ends.
            std::unique_lock<std::mutex> lock(mutex_);
            waitingForMore_.fetch_add(1);
            more_.wait(lock, [&] {
                return stop_ || open_.load() != seen || next_.load() < ready_.load();
            });
            waitingForMore_.fetch_sub(1);
            if (stop_)
                return;
        }
    }
}

void GdiSetThreadCount(int threads)
{
    Gdi().wantedThreads = threads < 0 ? 0 : threads;
}

int GdiThreadCount(void)
{
    const GdiState& gdi = Gdi();
    if (gdi.wantedThreads > 0)
        return gdi.wantedThreads;
    if (gdi.threadsFromEnvironment > 0)
        return gdi.threadsFromEnvironment;
    return gdi.threadsAvailable;
}

// A thread for each processor the process may use: the machine's count would put several
// bands' threads on one core of a process limited to a few, each band then waiting for the
// others to be scheduled (15 threads on 6 allowed cores drew the complete graph in 11 ms,
// against 7.7 ms on two).
int GdiThreadsAvailable(void)
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    const int hardware = (int)std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

int GdiThreadsFromEnvironment(void)
{
    const char* text = std::getenv("CORVALEN_GDI_THREADS");
    return text ? std::atoi(text) : 0;
}

void GdiRunParallel(int count, GdiJob job, void* context, int most)
{
    Gdi().pool.Run(count, job, context, std::min(most, GdiThreadCount()));
}
