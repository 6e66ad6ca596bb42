// The band painters' thread pool: workers made on first need, joined at exit.
#include "win32/gdi_pool.h"

#include <algorithm>
#include <cstdlib>

#include "win32/gdi_internal.h"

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

int GdiPool::Drain()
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

void GdiPool::Work(int index)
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

void GdiRunParallel(int count, GdiJob job, void* context)
{
    Gdi().pool.Run(count, job, context, GdiThreadCount());
}
