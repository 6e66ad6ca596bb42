// The band painters' thread pool: workers made on first need, joined at exit.
#include "win32/gdi_pool.h"

#include <algorithm>
#include <cstdlib>

#include "win32/gdi_internal.h"

// How long a helper that has finished a run keeps looking for the next one before it
// sleeps: release plans the arcs and then draws the bands, two runs back to back, and a
// helper put to sleep between them would be woken again by the system some time later.
static const int SPIN_ROUNDS = 4000;

static inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

GdiPool::~GdiPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void GdiPool::Run(int count, GdiJob job, void* context, int threads)
{
    int helpers = std::min(threads - 1, count - 1);
    if (helpers <= 0) {
        for (int i = 0; i < count; i++)
            job(context, i);
        return;
    }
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
        count_ = count;
        next_.store(0);
        open_.store(true);
        generation_.fetch_add(1);
        sleeping = sleeping_;
    }
    // Spinning helpers see the new generation themselves; sleeping ones are woken, only as
    // many as the run can use, one by the caller and each of the others by the helper
    // woken before it, so that the caller starts its own share at once.
    toWake_.store(std::min(helpers, sleeping));
    WakeOne();
    Drain();
    // Every job is taken: close the run, then wait for the helpers still inside it.
    open_.store(false);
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

void GdiPool::Drain()
{
    for (;;) {
        int i = next_.fetch_add(1);
        if (i >= count_)
            return;
        job_(context_, i);
    }
}

// Waits for a generation after *seen, spinning a while before sleeping; false at exit.
bool GdiPool::WaitForRun(unsigned* seen)
{
    for (int spin = 0; spin < SPIN_ROUNDS; spin++) {
        if (generation_.load() != *seen) {
            *seen = generation_.load();
            return true;
        }
        Pause();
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

void GdiPool::Work(unsigned seen)
{
    while (WaitForRun(&seen)) {
        // Entering counts first, so that a run closed after this sees the helper inside.
        active_.fetch_add(1);
        if (open_.load())
            Drain();
        if (active_.fetch_sub(1) == 1 && !open_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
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
    int hardware = (int)std::thread::hardware_concurrency();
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
