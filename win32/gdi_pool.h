// The worker threads that plan and paint a context's bands in parallel.
#ifndef CORVALEN_GDI_POOL_H
#define CORVALEN_GDI_POOL_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef void (*GdiJob)(void* context, int index);

// Workers made on first need, joined when the pool goes (at exit, with the GDI state).
// A run wakes only the helpers it can use, and never waits for one that has not started:
// the calling thread takes every job no helper has taken, so a helper the system runs
// late (a busy machine) costs the run nothing.
class GdiPool {
public:
    ~GdiPool();
    // Runs job(context, i) for every i in [0, count) on up to threads threads, the calling
    // one included, and returns when all have finished.
    void Run(int count, GdiJob job, void* context, int threads);

private:
    void Drain();
    void Work(unsigned seen);
    bool WaitForRun(unsigned* seen);
    void WakeOne();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    // The run's job, set before open_ and read only by helpers that entered while it was open.
    GdiJob job_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    std::atomic<bool> open_{false};
    std::atomic<int> active_{0};     // helpers inside the open run
    std::atomic<unsigned> generation_{0};
    int sleeping_ = 0;               // helpers waiting on wake_, under mutex_
    std::atomic<int> toWake_{0};     // sleeping helpers the run still wakes
    bool stop_ = false;
};

// Runs job(context, i) for every i in [0, count) on up to GdiThreadCount() threads (and
// at most most), the calling one included, and returns when all have finished.
void GdiRunParallel(int count, GdiJob job, void* context, int most = 1 << 30);
// CORVALEN_GDI_THREADS, for measuring the whole program on fewer cores; 0 when not set.
int GdiThreadsFromEnvironment(void);

#endif
