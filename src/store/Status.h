#pragma once
// Result of every store operation that can fail. The store never throws and
// never shows anything: callers turn a failed Status into a message.
//
// A status about one file or folder that callers word themselves (Busy: the
// folder another process holds) names it in path() and has no message.
#include <QString>

class Status {
public:
    // Denied: the system refused access (no permission, a read-only medium).
    // ReadOnly: the store refused a write to a catalogue or file it opened read-only.
    // Unconfirmed: the write is made (every file replaced, or the rest to be
    // replaced by the next start-up, as its commit record promises), but a
    // later step failed, so the disk has not confirmed it will survive a
    // power cut. Never to be reported as a failed write.
    enum class Code {
        Ok,
        NotFound,
        IOError,
        DiskFull,
        Corrupt,
        TooLarge,
        Busy,
        Invalid,
        ReadOnly,
        Denied,
        Unconfirmed
    };

    Status() = default;
    static Status ok() { return {}; }
    static Status error(Code code, const QString& message) { return Status(code, message); }
    static Status ioError(const QString& message) { return Status(Code::IOError, message); }
    static Status busy(const QString& path)
    {
        Status s(Code::Busy, QString());
        s.path_ = path;
        return s;
    }

    bool isOk() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& path() const { return path_; }

private:
    Status(Code code, QString message) : code_(code), message_(std::move(message)) {}
    Code code_ = Code::Ok;
    QString message_;
    QString path_;
};
