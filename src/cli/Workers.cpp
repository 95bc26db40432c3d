/*
 * Idle threads sleep on wake_, claim part numbers from next_ under mutex_ and run the job
 * unlocked; the one that brings finished_ up to parts_ wakes wait().
 */
#include "Workers.h"

#include <algorithm>

int Workers::forCores(int most)
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, std::max(1, most));
}

Workers::Workers(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { work(); });
}

Workers::~Workers()
{
    wait();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void Workers::start(std::function<void(int part)> job, int parts)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        parts_ = parts;
        next_ = 0;
        finished_ = 0;
    }
    wake_.notify_all();
}

void Workers::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == parts_; });
}

void Workers::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || next_ < parts_; });
        if (next_ >= parts_)
            return;  // ending, with nothing left to run
        const int part = next_++;
        // Unlocked, so parts run side by side. Reading job_ here is sound only because start()
        // must not replace it before wait() has returned.
        lock.unlock();
        job_(part);
        lock.lock();
        if (++finished_ == parts_)
            done_.notify_all();
    }
}
