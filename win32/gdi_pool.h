// The worker threads that paint a context's bands in parallel.
#ifndef CORVALEN_GDI_POOL_H
#define CORVALEN_GDI_POOL_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef void (*GdiJob)(void* context, int index);

// Workers made on first need, joined when the pool goes (at exit, with the GDI state).
class GdiPool {
public:
    ~GdiPool();
    // Runs job(context, i) for every i in [0, count) on up to threads threads, the calling
    // one included, and returns when all have finished.
    void Run(int count, GdiJob job, void* context, int threads);

private:
    int Drain();
    void Work(int index);

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    GdiJob job_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int completed_ = 0;
    int helpers_ = 0;
    int busy_ = 0;
    unsigned generation_ = 0;
    bool stop_ = false;
};

// Runs job(context, i) for every i in [0, count) on up to GdiThreadCount() threads, the
// calling one included, and returns when all have finished.
void GdiRunParallel(int count, GdiJob job, void* context);
// CORVALEN_GDI_THREADS, for measuring the whole program on fewer cores; 0 when not set.
int GdiThreadsFromEnvironment(void);

#endif
