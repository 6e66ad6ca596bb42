// The band painters' thread pool: workers made on first need, joined at exit.
#include "win32/gdi_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/gdi_internal.h"

namespace {

class Pool {
public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    void Run(int count, GdiJob job, void* context, int threads)
    {
        int helpers = std::min(threads - 1, count - 1);
        if (helpers <= 0) {
            for (int i = 0; i < count; i++)
                job(context, i);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        while ((int)workers_.size() < helpers) {
            int index = (int)workers_.size();
            workers_.emplace_back([this, index] { Work(index); });
        }
        job_ = job;
        context_ = context;
        count_ = count;
        next_.store(0);
        completed_ = 0;
        helpers_ = helpers;
        generation_++;
        lock.unlock();
        wake_.notify_all();
        int mine = Drain();
        lock.lock();
        completed_ += mine;
        done_.wait(lock, [this] { return completed_ == count_ && busy_ == 0; });
        job_ = nullptr;
        context_ = nullptr;
    }

private:
    int Drain()
    {
        int done = 0;
        for (;;) {
            int i = next_.fetch_add(1);
            if (i >= count_)
                return done;
            job_(context_, i);
            done++;
        }
    }

    void Work(int index)
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
            if (index >= helpers_ || !job_)
                continue;
            busy_++;
            lock.unlock();
            int done = Drain();
            lock.lock();
            busy_--;
            completed_ += done;
            if (completed_ == count_ && busy_ == 0)
                done_.notify_all();
        }
    }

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

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

int WantedThreads = 0;

}  // namespace

void GdiSetThreadCount(int threads)
{
    WantedThreads = threads < 0 ? 0 : threads;
}

int GdiThreadCount(void)
{
    if (WantedThreads > 0)
        return WantedThreads;
    // For measuring the whole program on fewer cores.
    static const int fromEnvironment = [] {
        const char* text = std::getenv("CORVALEN_GDI_THREADS");
        return text ? std::atoi(text) : 0;
    }();
    if (fromEnvironment > 0)
        return fromEnvironment;
    int hardware = (int)std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

void GdiRunParallel(int count, GdiJob job, void* context)
{
    ThePool().Run(count, job, context, GdiThreadCount());
}
