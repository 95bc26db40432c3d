#include "FaultEnv.h"

#include <unistd.h>
#include <csignal>

namespace {

class FaultFile final : public File {
public:
    FaultFile(FaultEnv* env, std::unique_ptr<File> base) : env_(env), base_(std::move(base)) {}

    Status readAt(qint64 offset, char* buffer, qint64 n, qint64* got) override
    {
        Status s = env_->step("read");
        return s.isOk() ? base_->readAt(offset, buffer, n, got) : s;
    }
    Status writeAt(qint64 offset, const char* data, qint64 n) override
    {
        Status s = env_->step("write");
        qint64 end = 0;
        if (!s.isOk() && n > 1 && base_->size(&end).isOk() && offset + n > end) {
            // A write that grows the file may stop part way, as on a full
            // disk: leave half of it behind. Overwriting allocated bytes
            // fails before writing anything.
            (void)base_->writeAt(offset, data, n / 2);
        }
        return s.isOk() ? base_->writeAt(offset, data, n) : s;
    }
    Status size(qint64* bytes) override
    {
        Status s = env_->step("size");
        return s.isOk() ? base_->size(bytes) : s;
    }
    Status truncate(qint64 bytes) override
    {
        Status s = env_->step("truncate");
        return s.isOk() ? base_->truncate(bytes) : s;
    }
    Status sync() override
    {
        Status s = env_->step("sync");
        return s.isOk() ? base_->sync() : s;
    }

private:
    FaultEnv* env_;
    std::unique_ptr<File> base_;
};

}  // namespace

Status FaultEnv::step(const char* what)
{
    ++calls_;
    steps_.push_back(what);
    const bool hit = mode_ != Mode::Off && (calls_ == target_ || (mode_ == Mode::FailFrom && calls_ > target_));
    if (!hit)
        return Status::ok();
    if (mode_ == Mode::Crash)
        ::_exit(kCrashExitCode);
    if (mode_ == Mode::Kill)
        ::kill(::getpid(), SIGKILL);
    fired_ = true;
    return Status::ioError(QStringLiteral("Guasto simulato (%1, operazione %2).").arg(QLatin1String(what)).arg(calls_));
}

Status FaultEnv::writeAllowed(const QString& path) const
{
    if (!readOnlyMedium_)
        return Status::ok();
    return Status::error(
        Status::Code::Denied,
        QStringLiteral("Impossibile scrivere \"%1\": file system in sola lettura (simulato).").arg(path));
}

Status FaultEnv::canCreateIn(const QString& folder)
{
    if (readOnlyMedium_)
        return Status::error(Status::Code::Denied, QStringLiteral("file system in sola lettura (simulato)"));
    return base_->canCreateIn(folder);
}

Status FaultEnv::openFile(const QString& path, Open mode, std::unique_ptr<File>* result)
{
    Status s = step("open");
    if (s.isOk() && mode != Open::ReadOnly)
        s = writeAllowed(path);
    if (!s.isOk())
        return s;
    std::unique_ptr<File> file;
    s = base_->openFile(path, mode, &file);
    if (s.isOk())
        *result = std::make_unique<FaultFile>(this, std::move(file));
    return s;
}

Status FaultEnv::createUnique(const QString& near, QString* made, std::unique_ptr<File>* result)
{
    Status s = step("open");
    if (s.isOk())
        s = writeAllowed(near);
    std::unique_ptr<File> file;
    if (s.isOk())
        s = base_->createUnique(near, made, &file);
    if (s.isOk())
        *result = std::make_unique<FaultFile>(this, std::move(file));
    return s;
}

Status FaultEnv::openStream(const QString& path, std::unique_ptr<File>* result)
{
    Status s = step("open");
    std::unique_ptr<File> file;
    if (s.isOk())
        s = base_->openStream(path, &file);
    if (s.isOk())
        *result = std::make_unique<FaultFile>(this, std::move(file));
    return s;
}

Status FaultEnv::rename(const QString& from, const QString& to)
{
    Status s = step("rename");
    if (s.isOk())
        s = writeAllowed(from);
    return s.isOk() ? base_->rename(from, to) : s;
}

Status FaultEnv::remove(const QString& path)
{
    Status s = step("remove");
    if (s.isOk())
        s = writeAllowed(path);
    return s.isOk() ? base_->remove(path) : s;
}

Status FaultEnv::makeDir(const QString& path)
{
    Status s = step("mkdir");
    if (s.isOk())
        s = writeAllowed(path);
    return s.isOk() ? base_->makeDir(path) : s;
}

Status FaultEnv::removeDir(const QString& path)
{
    Status s = step("rmdir");
    if (s.isOk())
        s = writeAllowed(path);
    return s.isOk() ? base_->removeDir(path) : s;
}

Status FaultEnv::syncDir(const QString& path)
{
    Status s = step("syncdir");
    return s.isOk() ? base_->syncDir(path) : s;
}

Status FaultEnv::listDir(const QString& path, QStringList* names)
{
    Status s = step("list");
    return s.isOk() ? base_->listDir(path, names) : s;
}

Status FaultEnv::copyPermissions(const QString& from, const QString& to)
{
    Status s = step("chmod");
    if (s.isOk())
        s = writeAllowed(to);
    return s.isOk() ? base_->copyPermissions(from, to) : s;
}
