/*
 * Moves bytes between the commands and memory, files or descriptors, and reports failures as
 * Status values. Memory and file sources keep their own position, which each read advances; a
 * descriptor's position belongs to the system, so it cannot be rewound here. An atomic sink
 * settles at open whether it holds a stream or a replacement, and its later writes and finish go
 * to that one.
 */
#include "Io.h"

#include "store/PosixIo.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

// At the end the remainder is 0, so *got becomes 0 and nothing is copied.
Status MemorySource::read(char* buffer, qint64 n, qint64* got)
{
    *got = std::min<qint64>(n, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.constData() + pos_, static_cast<size_t>(*got));
    pos_ += *got;
    return Status::ok();
}

Status FileSource::open(Env* env, const QString& path, std::unique_ptr<FileSource>* result)
{
    std::unique_ptr<File> file;
    Status s = env->openFile(path, Env::Open::ReadOnly, &file);
    if (s.code() == Status::Code::NotFound)
        return Status::failure(Status::Code::NotFound, Status::Kind::FileMissing, {.path = path});
    if (!s.isOk())
        return s;
    result->reset(new FileSource(std::move(file), path));
    return Status::ok();
}

Status FileSource::read(char* buffer, qint64 n, qint64* got)
{
    Status s = file_->readAt(pos_, buffer, n, got);
    // A failed read leaves the position alone, so the next call asks for the same bytes.
    if (s.isOk())
        pos_ += *got;
    return s;
}

Status FdSource::read(char* buffer, qint64 n, qint64* got)
{
    for (;;) {
        const ssize_t r = ::read(fd_, buffer, static_cast<size_t>(n));
        if (r >= 0) {
            *got = r;
            return Status::ok();
        }
        // A read interrupted by a signal is tried again; any other error ends the loop.
        if (errno != EINTR)
            return Status::failure(Status::Code::IOError, Status::Kind::Stream,
                                   {.number = fd_, .error = errno, .op = Status::Op::Read});
    }
}

Status FdSource::rewind()
{
    return Status::failure(Status::Code::Invalid, Status::Kind::ReadOnce);
}

Status readAll(ByteSource* source, QByteArray* bytes)
{
    bytes->clear();
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qsizetype at = bytes->size();
        bytes->resize(at + kChunk);
        qint64 got = 0;
        Status s = source->read(bytes->data() + at, kChunk, &got);
        // Cuts off the unread part of the chunk, so short reads leave no gap: 300 bytes into an
        // empty array give size 300, and the next read lands at 300. After a failure the earlier
        // bytes stay.
        bytes->resize(at + (s.isOk() ? got : 0));
        if (!s.isOk() || got == 0)
            return s;
    }
}

Status FdSink::write(const char* data, qint64 n)
{
    if (const int err = writeAll(fd_, data, n))
        return Status::failure(Status::Code::IOError, Status::Kind::Stream,
                               {.number = fd_, .error = err, .op = Status::Op::Write});
    return Status::ok();
}

Status AtomicFileSink::open(Env* env, const QString& path, std::unique_ptr<AtomicFileSink>* result)
{
    std::unique_ptr<AtomicFileSink> sink(new AtomicFileSink);
    switch (env->kind(path)) {
    case Env::Kind::Other: {
        // A device, a pipe, a terminal (/dev/stdout too): written as it is.
        // NotFound: a link to a file not there yet, made where it leads.
        Status s = env->openStream(path, &sink->stream_);
        if (s.isOk())
            *result = std::move(sink);
        // Success leaves here too, with the sink already handed over; only NotFound goes on to the
        // replacement.
        if (s.code() != Status::Code::NotFound)
            return s;
        break;
    }
    case Env::Kind::Directory:
        return Status::failure(Status::Code::Invalid, Status::Kind::OutputIsAFolder, {.path = path});
    case Env::Kind::File:
    case Env::Kind::Missing: break;
    }
    Status s = FileReplacement::beside(env, path, &sink->replacement_);
    if (s.isOk())
        *result = std::move(sink);
    return s;
}

Status AtomicFileSink::write(const char* data, qint64 n)
{
    // A stream gets offset 0 for every piece, as no position is kept for it.
    return stream_ ? stream_->writeAt(0, data, n) : replacement_->writeAndStartFlush(data, n);
}

Status AtomicFileSink::finish()
{
    return stream_ ? stream_->sync() : replacement_->commit();
}

void print(Sink* sink, const QString& text)
{
    (void)sink->write(text.toUtf8());
}
