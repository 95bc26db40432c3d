#pragma once
// Where the command-line companion reads and writes: byte sources and sinks
// behind small interfaces, so the commands run the same on the terminal, on
// files through the store's Env (and its failing seam) and in memory in tests.
#include "store/Env.h"
#include "store/FileReplacement.h"
#include "store/Status.h"

#include <QByteArray>
#include <QString>
#include <memory>

// A stream of bytes read from the start; rewind() starts it again.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes; *got is 0 only at the end.
    virtual Status read(char* buffer, qint64 n, qint64* got) = 0;
    virtual Status rewind() = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    Status read(char* buffer, qint64 n, qint64* got) override;
    Status rewind() override
    {
        pos_ = 0;
        return Status::ok();
    }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

// A file opened read-only through an Env.
class FileSource final : public ByteSource {
public:
    // NotFound (FileMissing) when the file does not exist; NotAFile when it is something else.
    static Status open(Env* env, const QString& path, std::unique_ptr<FileSource>* result);
    Status read(char* buffer, qint64 n, qint64* got) override;
    Status rewind() override
    {
        pos_ = 0;
        return Status::ok();
    }

private:
    FileSource(std::unique_ptr<File> file, QString path) : file_(std::move(file)), path_(std::move(path)) {}
    std::unique_ptr<File> file_;
    QString path_;
    qint64 pos_ = 0;
};

// A file descriptor read once (standard input); rewind() fails.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    Status read(char* buffer, qint64 n, qint64* got) override;
    Status rewind() override;

private:
    int fd_;
};

// Reads a whole source into memory.
Status readAll(ByteSource* source, QByteArray* bytes);

// Where output goes. The output is complete only once finish() succeeded.
class Sink {
public:
    virtual ~Sink() = default;
    virtual Status write(const char* data, qint64 n) = 0;
    Status write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    virtual Status finish() { return Status::ok(); }
};

class BufferSink final : public Sink {
public:
    Status write(const char* data, qint64 n) override
    {
        bytes.append(data, n);
        return Status::ok();
    }
    QByteArray bytes;
};

// Standard output (1) or error (2); a failed write is Kind::Stream with
// the descriptor as its number.
class FdSink final : public Sink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    Status write(const char* data, qint64 n) override;

private:
    int fd_;
};

// An output file given by name. A regular file, or a name not taken yet, is
// written whole or not at all, through the store's FileReplacement: the
// bytes go to a new file "NAME.XXXXXX.part" beside it, which finish()
// flushes and renames over it, then flushes the folder; until then the file
// is untouched, and destroying the sink unfinished removes the new one. A
// symbolic link is followed: the file it leads to is the one replaced, and
// the link stays. Anything else (a device, a pipe, a terminal) is written
// straight, as it is.
//
// Each piece written to a new file starts its write-back at once, so the
// flush in finish() finds the disk's work mostly done: give it large pieces.
// finish() says Unconfirmed when the file was replaced but the flush of its
// folder failed: the output is complete, the disk did not confirm it.
class AtomicFileSink final : public Sink {
public:
    static Status open(Env* env, const QString& path, std::unique_ptr<AtomicFileSink>* result);
    Status write(const char* data, qint64 n) override;
    Status finish() override;
    // The new file beside the output; empty when the output is written straight.
    QString temp() const { return replacement_ ? replacement_->temp() : QString(); }

private:
    AtomicFileSink() = default;
    std::unique_ptr<File> stream_;
    std::unique_ptr<FileReplacement> replacement_;
};

// Text as UTF-8 to a sink; failures of the terminal are not worth a second message.
void print(Sink* sink, const QString& text);
