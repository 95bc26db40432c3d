/*
 * Runs queued writes and flushes in order on one worker thread, with a single mutex guarding the
 * queue, the free list, the flags and the first failure. A buffer travels from take() through
 * write() to run(), which puts it on the free list for the next take().
 */
#include "WriteBehind.h"

#include <algorithm>

WriteBehind::WriteBehind(int buffers, qsizetype bufferBytes)
    : mostBuffers_(std::max(2, buffers)), bufferBytes_(bufferBytes), thread_([this] { run(); })
{
}

WriteBehind::~WriteBehind()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        // Dropped jobs leak no memory, since buffers_ owns the blocks and free_ and the jobs hold
        // plain pointers.
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

char* WriteBehind::take()
{
    std::unique_lock lock(mutex_);
    if (free_.empty() && static_cast<int>(buffers_.size()) < mostBuffers_) {
        buffers_.push_back(std::make_unique_for_overwrite<char[]>(static_cast<size_t>(bufferBytes_)));
        return buffers_.back().get();
    }
    freed_.wait(lock, [this] { return !free_.empty(); });
    char* const buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void WriteBehind::putBack(char* buffer)
{
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(buffer);
    }
    // take() and finish() wait on this condition for different things, so waking just one thread
    // could pick the wrong one.
    freed_.notify_all();
}

void WriteBehind::write(FileReplacement* file, char* buffer, qsizetype n)
{
    queue({file, buffer, n});
}

void WriteBehind::flush(FileReplacement* file)
{
    queue({file, nullptr, 0});
}

void WriteBehind::queue(const Job& job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    wake_.notify_one();
}

Status WriteBehind::failure()
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

Status WriteBehind::finish()
{
    std::unique_lock lock(mutex_);
    // The job in hand has already left the queue, so an empty queue alone does not mean the work
    // is done.
    freed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    return failure_;
}

void WriteBehind::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        if (ending_)
            return;
        const Job job = jobs_.front();
        jobs_.pop_front();
        const bool make = failure_.isOk();
        busy_ = true;
        // The file work runs unlocked, so other threads can queue jobs and take buffers meanwhile.
        lock.unlock();
        Status s;
        if (make && job.buffer) {
            s = job.file->writeAndStartFlush(job.buffer, job.bytes);
        } else if (make) {
            s = job.file->flush();
        }
        lock.lock();
        busy_ = false;
        // Done for dropped jobs too; otherwise take() could wait forever after a failure.
        if (job.buffer)
            free_.push_back(job.buffer);
        if (failure_.isOk() && !s.isOk())
            failure_ = s;
        freed_.notify_all();
    }
}
