/*
 * Puts a counting layer between the code under test and a real Env. Each counted call passes
 * through step(), which lets it go on, returns a failure or ends the process, and only a call let
 * through reaches the wrapped Env or File. A change under the recorded folder is added to the
 * trace once the wrapped call has succeeded, so the trace follows what was done and not what was
 * tried. Opened files come back as FaultFile objects, which report their changes by inode number,
 * while FaultEnv keeps the map from names to those numbers. inChild() runs a body in a forked
 * process, so that a run that ends its own process leaves the test running.
 */
#include "FaultEnv.h"

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>

using Change = Trace::Op::Kind;

// A file opened through a FaultEnv: its calls counted, and its changes
// recorded once its inode is known.
class FaultFile final : public File {
public:
    // Registers with the environment for as long as it lives, through a plain pointer, so the
    // FaultEnv must outlive every file it hands out.
    FaultFile(FaultEnv* env, std::unique_ptr<File> base, QString path, int inode)
        : env_(env), base_(std::move(base)), path_(std::move(path)), inode_(inode)
    {
        env_->opened(this);
    }
    // Unregisters before base_ is destroyed; without this, a later record() would call setInode()
    // on a dead object.
    ~FaultFile() override { env_->closed(this); }
    const QString& path() const { return path_; }
    void setInode(int inode) { inode_ = inode; }

    Status readAt(qint64 offset, char* buffer, qint64 n, qint64* got) override
    {
        Status s = env_->step("read");
        return s.isOk() ? base_->readAt(offset, buffer, n, got) : s;
    }
    // Fails in one of two ways. A refused write of 10 bytes at the end of a 100-byte file leaves
    // bytes 100 to 104 behind and still returns the failure; a refused write of 1 byte, or one
    // that stays within the file, leaves nothing.
    Status writeAt(qint64 offset, const char* data, qint64 n) override
    {
        Status s = env_->step("write");
        qint64 end = 0;
        // The length is asked of base_ directly, not through size(), so that the probe is not
        // counted and the numbers of later calls do not shift.
        if (!s.isOk() && n > 1 && base_->size(&end).isOk() && offset + n > end) {
            // A write that grows the file may stop part way, as on a full
            // disk: leave half of it behind. Overwriting allocated bytes
            // fails before writing anything.
            (void)base_->writeAt(offset, data, n / 2);
        }
        if (s.isOk())
            s = base_->writeAt(offset, data, n);
        if (s.isOk())
            env_->noteData(Change::Write, inode_, offset, QByteArray(data, n));
        return s;
    }
    Status size(qint64* bytes) override
    {
        Status s = env_->step("size");
        return s.isOk() ? base_->size(bytes) : s;
    }
    Status truncate(qint64 bytes) override
    {
        Status s = env_->step("truncate");
        if (s.isOk())
            s = base_->truncate(bytes);
        if (s.isOk())
            env_->noteData(Change::Truncate, inode_, bytes);
        return s;
    }
    Status sync() override
    {
        Status s = env_->step("sync");
        if (s.isOk())
            s = base_->sync();
        if (s.isOk())
            env_->noteData(Change::Sync, inode_, 0);
        return s;
    }
    Status startWriteBack(qint64 offset, qint64 n) override
    {
        Status s = env_->step("writeback");
        if (s.isOk())
            s = base_->startWriteBack(offset, n);
        if (s.isOk())
            env_->noteData(Change::WriteBack, inode_, offset, {}, n);
        return s;
    }

private:
    FaultEnv* env_;
    std::unique_ptr<File> base_;
    QString path_;  // as opened
    int inode_;
};

namespace {

Trace::Op change(Change kind, const QString& path, const QString& to = {}, int inode = -1)
{
    Trace::Op op;
    op.kind = kind;
    op.path = path;
    op.to = to;
    op.inode = inode;
    return op;
}

}  // namespace

// Counts before comparing, so the first call is number 1. The text is kept as a pointer in steps_,
// so callers must pass a string that lives on, such as a literal.
Status FaultEnv::step(const char* what)
{
    const std::lock_guard lock(mutex_);
    ++calls_;
    steps_.push_back(what);
    // With target_ 3, FailOnce hits call 3 alone, while FailFrom hits 3, 4, 5 and so on. Crash and
    // Kill need only the equality, since the process does not get past it.
    const bool hit = mode_ != Mode::Off && (calls_ == target_ || (mode_ == Mode::FailFrom && calls_ > target_));
    if (!hit)
        return Status::ok();
    // Neither ending runs destructors or exit handlers or flushes stdio buffers, so no tidying up
    // can hide the state a sudden end leaves. inChild() reports the first as an exit code and the
    // second as a signal.
    if (mode_ == Mode::Crash)
        ::_exit(kCrashExitCode);
    if (mode_ == Mode::Kill)
        ::kill(::getpid(), SIGKILL);
    fired_ = true;
    // The step's name and number stand in the path, for a test's message.
    return Status::system(Status::Op::None, QStringLiteral("%1 #%2").arg(QLatin1String(what)).arg(calls_), EIO);
}

// ---- Recording ----

void FaultEnv::record(const QString& folder)
{
    const std::lock_guard lock(mutex_);
    trace_ = Trace();
    trace_.root = folder;
    // Canonical, because recorded() resolves links in the folder part of a path before comparing
    // it with this prefix.
    root_ = QFileInfo(folder).canonicalFilePath();
    names_.clear();
    // Hidden is needed for dot files: one missing from the starting state would be traced as a
    // Create when it is next opened for writing.
    QDirIterator it(root_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root_.size() + 1);
        const QFileInfo info(path);
        // isDir() and isFile() follow links, so links are ruled out explicitly; they enter neither
        // the starting files nor the folders.
        if (info.isDir() && !info.isSymLink()) {
            trace_.initialDirs << rel;
        } else if (info.isFile() && !info.isSymLink()) {
            QFile f(path);
            trace_.initialFiles[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
    }
    // The files there are inodes 0, 1, ... in the order of their names.
    inodes_ = 0;
    // Numbered only after the walk, since the iterator promises no order while the map is sorted.
    // With "a" and "b/c" there, they become 0 and 1, and the next file created gets 2.
    for (const auto& [rel, bytes] : trace_.initialFiles)
        names_[rel] = inodes_++;
    // Looks up without creating: an open file that has no name in the recording gets -1, and
    // noteData() then drops its changes.
    for (FaultFile* file : open_)
        file->setInode(inodeAt(recorded(file->path()), false));
}

// Turns a path into the form used as a key in names_. With the root /tmp/x, "/tmp/x/a/f" gives
// "a/f", "/tmp/x" gives "." and "/tmp/xy/f" gives null, because the comparison includes the slash
// after the root.
QString FaultEnv::recorded(const QString& path) const
{
    if (root_.isEmpty())
        return QString();
    const QString abs = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QFileInfo info(abs);
    // Only the parent is resolved, not the last part: callers ask after the call is made, when a
    // removed file or the old name of a renamed one no longer exists and would resolve to an empty
    // string.
    QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.path();
    const QString full = folder == QLatin1String("/") ? QLatin1Char('/') + info.fileName()
                                                      : folder + QLatin1Char('/') + info.fileName();
    if (full == root_)
        return QStringLiteral(".");
    return full.startsWith(root_ + QLatin1Char('/')) ? full.mid(root_.size() + 1) : QString();
}

int FaultEnv::inodeAt(const QString& rel, bool create)
{
    if (rel.isNull())
        return -1;
    if (const auto it = names_.find(rel); it != names_.end())
        return it->second;
    if (!create)
        return -1;
    // Numbers are never reused within a recording, so a file made under a removed file's name
    // stays distinct from it. The Create enters the trace before the caller has a handle, and so
    // ahead of any write through it.
    const int inode = inodes_++;
    names_[rel] = inode;
    trace_.ops.push_back(change(Change::Create, rel, {}, inode));
    return inode;
}

// Data changes carry an inode and no path, so they still belong to the right file after a rename.
// Takes the mutex again when openFile() calls it with the lock held, which is why the mutex is
// recursive.
void FaultEnv::noteData(Trace::Op::Kind kind, int inode, qint64 offset, const QByteArray& bytes, qint64 length)
{
    const std::lock_guard lock(mutex_);
    if (inode < 0 || root_.isEmpty())
        return;
    Trace::Op op = change(kind, {}, {}, inode);
    op.offset = offset;
    op.length = length;
    op.bytes = bytes;
    trace_.ops.push_back(op);
}

void FaultEnv::opened(FaultFile* file)
{
    const std::lock_guard lock(mutex_);
    open_.insert(file);
}

void FaultEnv::closed(FaultFile* file)
{
    const std::lock_guard lock(mutex_);
    open_.erase(file);
}

std::unique_ptr<File> FaultEnv::wrap(std::unique_ptr<File> file, const QString& path, int inode)
{
    return std::make_unique<FaultFile>(this, std::move(file), path, inode);
}

// ---- Calls ----

Status FaultEnv::writeAllowed(const QString& path) const
{
    if (!readOnlyMedium_)
        return Status::ok();
    return Status::system(Status::Op::Write, path, EROFS);
}

Status FaultEnv::canCreateIn(const QString& folder)
{
    if (readOnlyMedium_)
        return Status::system(Status::Op::MakeFolder, folder, EROFS);
    return base_->canCreateIn(folder);
}

Status FaultEnv::openFile(const QString& path, Open mode, std::unique_ptr<File>* result)
{
    Status s = step("open");
    // The step is counted before the medium is checked, so a refused open still uses up a number,
    // and an injected failure comes ahead of the read-only one.
    if (s.isOk() && mode != Open::ReadOnly)
        s = writeAllowed(path);
    if (!s.isOk())
        return s;
    std::unique_ptr<File> file;
    s = base_->openFile(path, mode, &file);
    if (!s.isOk())
        return s;
    const std::lock_guard lock(mutex_);
    const QString rel = recorded(path);
    const bool existed = names_.count(rel) > 0;
    // Opening for writing may have just made the file, so an unknown name gets a new inode and a
    // Create; a read-only open of an unknown name gets -1.
    const int inode = inodeAt(rel, mode != Open::ReadOnly);
    // Only a file that already had a name had contents to lose; a new one is covered by its Create
    // alone.
    if (existed && mode == Open::ReadWriteTruncate)
        noteData(Change::Truncate, inode, 0);
    *result = wrap(std::move(file), path, inode);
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
    // The name is known only once base_ has chosen it, so the inode is looked up from *made and
    // not from near.
    if (s.isOk()) {
        const std::lock_guard lock(mutex_);
        *result = wrap(std::move(file), *made, inodeAt(recorded(*made), true));
    }
    return s;
}

Status FaultEnv::openStream(const QString& path, std::unique_ptr<File>* result)
{
    Status s = step("open");
    std::unique_ptr<File> file;
    if (s.isOk())
        s = base_->openStream(path, &file);
    // A stream gets no path and inode -1: its calls are counted and can fail, but its data never
    // enters the trace.
    if (s.isOk())
        *result = wrap(std::move(file), QString(), -1);
    return s;
}

Status FaultEnv::rename(const QString& from, const QString& to)
{
    Status s = step("rename");
    if (s.isOk())
        s = writeAllowed(from);
    if (s.isOk())
        s = base_->rename(from, to);
    const std::lock_guard lock(mutex_);
    const QString a = recorded(from), b = recorded(to);
    if (s.isOk() && !a.isNull() && !b.isNull() && names_.count(a)) {
        // An existing target loses its name here, as its entry now holds the source's inode.
        // Handles still open on the replaced file keep their old number, so writes through them
        // are not taken for writes to the new one.
        names_[b] = names_[a];
        names_.erase(a);
        trace_.ops.push_back(change(Change::Rename, a, b));
    }
    return s;
}

Status FaultEnv::remove(const QString& path)
{
    Status s = step("remove");
    if (s.isOk())
        s = writeAllowed(path);
    if (s.isOk())
        s = base_->remove(path);
    const std::lock_guard lock(mutex_);
    const QString rel = recorded(path);
    // Only the name goes; an open handle keeps its inode, and its later writes are still recorded
    // under it. A name the recording does not know adds nothing.
    if (s.isOk() && names_.erase(rel) > 0)
        trace_.ops.push_back(change(Change::Remove, rel));
    return s;
}

Status FaultEnv::makeDir(const QString& path)
{
    Status s = step("mkdir");
    if (s.isOk())
        s = writeAllowed(path);
    if (s.isOk())
        s = base_->makeDir(path);
    const std::lock_guard lock(mutex_);
    if (const QString rel = recorded(path); s.isOk() && !rel.isNull())
        trace_.ops.push_back(change(Change::MakeDir, rel));
    return s;
}

Status FaultEnv::removeDir(const QString& path)
{
    Status s = step("rmdir");
    if (s.isOk())
        s = writeAllowed(path);
    if (s.isOk())
        s = base_->removeDir(path);
    const std::lock_guard lock(mutex_);
    if (const QString rel = recorded(path); s.isOk() && !rel.isNull())
        trace_.ops.push_back(change(Change::RemoveDir, rel));
    return s;
}

Status FaultEnv::syncDir(const QString& path)
{
    Status s = step("syncdir");
    // No read-only check here, since a flush changes no name or contents.
    if (s.isOk())
        s = base_->syncDir(path);
    const std::lock_guard lock(mutex_);
    if (const QString rel = recorded(path); s.isOk() && !rel.isNull())
        trace_.ops.push_back(change(Change::SyncDir, rel));
    return s;
}

Status FaultEnv::listDir(const QString& path, QStringList* names)
{
    Status s = step("list");
    return s.isOk() ? base_->listDir(path, names) : s;
}

Status FaultEnv::copyPermissions(const QString& from, const QString& to)
{
    Status s = step("chmod");
    // Judged by the target alone, as the source is only read.
    if (s.isOk())
        s = writeAllowed(to);
    return s.isOk() ? base_->copyPermissions(from, to) : s;
}

// ---- Child processes ----

ChildResult inChild(const std::function<int(QByteArray* said)>& body)
{
    int pipeFds[2];
    // Without a pipe no child is started, and the result keeps its defaults: code -1, signal 0 and
    // nothing said.
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        QByteArray said;
        // What the body says is sent only after it returns, so a child ended inside it by Crash or
        // Kill hands back nothing. The child then leaves by _exit, so that it does not run the
        // parent's exit handlers or flush its copy of the parent's buffers.
        const int code = body(&said);
        (void)!::write(pipeFds[1], said.constData(), static_cast<size_t>(said.size()));
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    ChildResult r;
    char buffer[4096];
    // Reads to the end before waiting: a child with more to say than the pipe holds would block in
    // write while the parent blocked in waitpid. The end comes only because the parent has closed
    // its own write end.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        r.said.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The status is decoded into one field or the other: a Crash gives code 86 and signal 0, a
    // Kill gives code -1 and signal SIGKILL.
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}
