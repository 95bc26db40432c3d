#pragma once
// Writes to temporary files on a thread of their own, behind the thread that
// stages them. Blocks go into a few buffers of a fixed size, so the memory
// stays bounded whatever is written; the writer writes them in the order
// they came, each at the end of its file, then starts that file's write-back
// (FileReplacement::startFlush) so the disk is busy long before the flush.
// A flush handed over runs on the writer too, after what came before it.
// The thread that hands blocks over waits only when every buffer is in
// flight.
//
// The first failure is kept: every job after it is dropped unmade, and
// failure() and finish() say it from then on. Destroying the writer drops
// what it has not begun, waits for the job in hand and ends the thread; the
// files handed over must outlive it.
#include "FileReplacement.h"
#include "Status.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WriteBehind {
public:
    // At most `buffers` buffers (at least two) of `bufferBytes` each, made
    // as they are first needed.
    WriteBehind(int buffers, qsizetype bufferBytes);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    qsizetype bufferBytes() const { return bufferBytes_; }

    // A buffer of bufferBytes() to fill, waiting while every one is in
    // flight. It goes back through write() or putBack().
    char* take();
    void putBack(char* buffer);
    // Queues the write of the buffer's first n bytes at the end of `file`,
    // then the start of its write-back; the buffer is free again once the
    // write is made (or dropped).
    void write(FileReplacement* file, char* buffer, qsizetype n);
    // Queues a flush of `file`, after every write queued before it.
    void flush(FileReplacement* file);

    // The first failure of a job so far, without waiting (ok when none).
    Status failure();
    // Waits until every job queued is made or dropped: the first failure,
    // ok when there was none.
    Status finish();

private:
    struct Job {
        FileReplacement* file = nullptr;
        char* buffer = nullptr;  // null: a flush
        qsizetype bytes = 0;
    };
    void run();
    void queue(const Job& job);

    const int mostBuffers_;
    const qsizetype bufferBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;   // a job was queued, or the thread is to end
    std::condition_variable freed_;  // a buffer came back, or a job ended
    std::vector<std::unique_ptr<char[]>> buffers_;
    std::vector<char*> free_;
    std::deque<Job> jobs_;
    bool busy_ = false;  // the thread is making a job
    bool ending_ = false;
    Status failure_;
    std::thread thread_;  // last: started once everything above is made
};
