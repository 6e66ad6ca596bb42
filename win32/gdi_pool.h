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
//
// A stream is a run whose jobs become ready one by one while the caller goes on with its
// own work (the arcs of each full chunk of commands planned while the calls are still being
// recorded): its helpers take each job as soon as it is ready, in order, and the caller
// takes none. Stopping it leaves the jobs no helper has started to the caller. Run, Open
// and Stop are called from one thread; a stream is stopped before the next run starts.
class GdiPool {
public:
    ~GdiPool();
    // Runs job(context, i) for every i in [0, count) on up to threads threads, the calling
    // one included, and returns when all have finished.
    void Run(int count, GdiJob job, void* context, int threads);
    // Opens a stream of jobs job(context, i) served by up to helpers helpers; none is ready.
    void Open(GdiJob job, void* context, int helpers);
    // Jobs [0, count) of the open stream may be taken (count only grows).
    void Ready(int count);
    // Ends the open stream: no helper starts a job any more. Returns when the helpers have
    // finished theirs, with n: jobs [0, n) are done, the others never started; with finish,
    // the caller first does the ready jobs left, in order, so that n is every ready job.
    int Stop(bool finish = false);

private:
    void Begin(GdiJob job, void* context, int ready, bool stream, int helpers);
    void WaitForHelpers();
    bool Drain(unsigned run);
    void Work(unsigned seen);
    bool WaitForRun(unsigned* seen);
    bool TakeSeat(unsigned run);
    void WakeOne();

    std::mutex mutex_;
    std::condition_variable wake_, done_, more_;
    std::vector<std::thread> workers_;
    // The run's job, set before open_ and read only by helpers that entered while it was open.
    GdiJob job_ = nullptr;
    void* context_ = nullptr;
    bool stream_ = false;
    std::atomic<int> ready_{0};       // jobs [0, ready_) may be taken
    std::atomic<int> next_{0};        // the next job to take
    // The run's generation (high half) and the helpers that may still join it (low half),
    // in one word so that a helper late for one run cannot take a seat of the next.
    std::atomic<unsigned long long> seats_{0};
    std::atomic<unsigned> open_{0};   // the open run's generation, 0 when none is open
    std::atomic<int> active_{0};      // helpers inside the open run
    std::atomic<unsigned> generation_{0};
    int sleeping_ = 0;                // helpers waiting on wake_, under mutex_
    std::atomic<int> toWake_{0};      // sleeping helpers the run still wakes
    std::atomic<int> waitingForMore_{0};   // stream helpers waiting on more_
    bool stop_ = false;
};

// Runs job(context, i) for every i in [0, count) on up to GdiThreadCount() threads (and
// at most most), the calling one included, and returns when all have finished.
void GdiRunParallel(int count, GdiJob job, void* context, int most = 1 << 30);
// CORVALEN_GDI_THREADS, for measuring the whole program on fewer cores; 0 when not set.
int GdiThreadsFromEnvironment(void);
// The processors this process may run on (its affinity: fewer than the machine has under
// taskset or in a container limited to some cores), at least 1.
int GdiThreadsAvailable(void);

#endif
