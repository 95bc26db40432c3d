// The real file system, through POSIX calls (Qt's file classes hide short
// writes and cannot flush a directory).
#include "Env.h"
#include "PosixIo.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

// Writes all n bytes or returns the errno that stopped it; 0 means done. A negative offset selects
// write() at the descriptor's own position, any other pwrite(). A short write is continued: if 6
// of 10 bytes go out, the next call starts at data + 6 with 4 left, at offset + 6. After an error,
// part of the data may already be in the file.
int writeAll(int fd, const char* data, qint64 n, qint64 offset)
{
    qint64 done = 0;
    while (done < n) {
        const size_t left = static_cast<size_t>(n - done);
        const ssize_t w = offset < 0 ? ::write(fd, data + done, left) : ::pwrite(fd, data + done, left, offset + done);
        // A signal arrived before anything was written, so the same piece is tried again.
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        // No progress and no errno: reported as a full disk, since trying again could loop for
        // ever.
        if (w == 0)
            return ENOSPC;
        done += w;
    }
    return 0;
}

namespace {

// System calls take bytes, so each path passes through here on its way to one; QFile::decodeName()
// is the way back.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// An open regular file that owns its descriptor. Reads and writes name their offset, so no file
// position is shared between calls. The path serves only to name the file in a failure.
class PosixFile final : public File {
public:
    PosixFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override { ::close(fd_); }

    // Reads until n bytes are in or the file ends. The end is no failure: asking for 100 bytes
    // with 30 left gives Ok and *got = 30, so callers must look at *got. On a failure *got is not
    // set.
    Status readAt(qint64 offset, char* buffer, qint64 n, qint64* got) override
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return Status::system(Status::Op::Read, path_, errno);
            }
            if (r == 0)
                break;
            done += r;
        }
        *got = done;
        return Status::ok();
    }

    // The offset must not be negative, or writeAll() would take it as the sign to use write().
    Status writeAt(qint64 offset, const char* data, qint64 n) override
    {
        if (const int err = writeAll(fd_, data, n, offset))
            return Status::system(Status::Op::Write, path_, err);
        return Status::ok();
    }

    Status size(qint64* bytes) override
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return Status::system(Status::Op::Measure, path_, errno);
        *bytes = st.st_size;
        return Status::ok();
    }

    // Also lengthens: when bytes lies past the end, the gap reads as zeros.
    Status truncate(qint64 bytes) override
    {
        if (::ftruncate(fd_, bytes) != 0)
            return Status::system(Status::Op::Truncate, path_, errno);
        return Status::ok();
    }

    // Waits until the file's content is handed to the disk. A new or renamed name is a matter of
    // its folder, which syncDir() flushes.
    Status sync() override
    {
        if (::fsync(fd_) != 0)
            return Status::system(Status::Op::Flush, path_, errno);
        return Status::ok();
    }

    // Only queues the range's dirty pages and neither waits for them nor writes the file's
    // metadata, so sync() is still needed afterwards.
    Status startWriteBack(qint64 offset, qint64 n) override
    {
        if (n <= 0)
            return Status::ok();  // to sync_file_range, 0 bytes would be the rest of the file
#ifdef __linux__
        // Errors that only say the file system cannot start it early leave
        // the whole work to sync().
        if (::sync_file_range(fd_, offset, n, SYNC_FILE_RANGE_WRITE) != 0 && errno != EINVAL && errno != ESPIPE &&
            errno != ENOSYS && errno != EOPNOTSUPP)
            return Status::system(Status::Op::Flush, path_, errno);
#else
        (void)offset;
        (void)n;
#endif
        return Status::ok();
    }

private:
    int fd_;
    QString path_;
};

// A device, pipe or terminal written as it is: in order, with write().
class StreamFile final : public File {
public:
    StreamFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    ~StreamFile() override { ::close(fd_); }

    // Nothing can be read back: it looks like an empty file, with 0 bytes got and no failure.
    Status readAt(qint64, char*, qint64, qint64* got) override
    {
        *got = 0;
        return Status::ok();
    }
    // The offset is ignored and bytes go out in the order of the calls, so a caller must write
    // front to back.
    Status writeAt(qint64, const char* data, qint64 n) override
    {
        if (const int err = writeAll(fd_, data, n))
            return Status::system(Status::Op::Write, path_, err);
        return Status::ok();
    }
    Status size(qint64* bytes) override
    {
        *bytes = 0;
        return Status::ok();
    }
    // Succeeds without doing anything, so that code written for a regular file can run on a stream
    // too.
    Status truncate(qint64) override { return Status::ok(); }
    Status sync() override
    {
        // Pipes, terminals and many devices cannot be flushed: nothing waits.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            return Status::system(Status::Op::Flush, path_, errno);
        return Status::ok();
    }

private:
    int fd_;
    QString path_;
};

// Takes over the descriptor lockDir() has locked, so the folder stays locked exactly as long as
// this object lives.
class FdLock final : public Env::Lock {
public:
    explicit FdLock(int fd) : fd_(fd) {}
    ~FdLock() override { ::close(fd_); }  // closing the descriptor drops the lock

private:
    int fd_;
};

// What a path that is not a regular file is: "Is a directory" would be
// wrong for a pipe.
Status::Node nodeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return Status::Node::Folder;
    if (S_ISFIFO(mode))
        return Status::Node::Fifo;
    if (S_ISSOCK(mode))
        return Status::Node::Socket;
    if (S_ISCHR(mode))
        return Status::Node::CharDevice;
    if (S_ISBLK(mode))
        return Status::Node::BlockDevice;
    return Status::Node::Other;
}

// Built from the mode and not from errno, because no system call has failed when a path turns out
// to be the wrong kind.
Status notRegular(const QString& path, mode_t mode)
{
    return Status::failure(Status::Code::Invalid, Status::Kind::NotAFile, {.path = path, .node = nodeOf(mode)});
}

// Whether the path is a symbolic link (which stat() could not follow).
bool isLink(const QByteArray& name)
{
    // lstat() looks at the link itself where stat() would follow it. A path that cannot be
    // examined counts as no link.
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ELOOP means the links run in a circle or are too many; otherwise the end of the chain is not
// there.
Status leadsNowhere(const QString& path, int err)
{
    return Status::failure(Status::Code::Invalid, err == ELOOP ? Status::Kind::LinkLoop : Status::Kind::DanglingLink,
                           {.path = path});
}

// The target of one symbolic link, relative ones taken from the link's folder.
QString linkTarget(const QString& link)
{
    const QByteArray name = native(link);
    // readlink() adds no terminating zero and cuts a long target without saying so. A result that
    // fills the whole buffer may therefore be cut, and is given up as an empty string.
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0 || n >= target.size())
        return QString();
    const QString to = QFile::decodeName(target.left(n));
    if (to.startsWith(QLatin1Char('/')))
        return to;
    // The link /a/b with target c gives /a/c; a bare link b gives just c.
    const qsizetype slash = link.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? to : link.left(slash + 1) + to;
}

// Holds no state of its own: descriptors live in the File and Lock objects it hands out, and
// failures come back as a Status carrying the call's errno and the path.
class PosixEnv final : public Env {
public:
    // Opens regular files only, in three steps: stat() refuses other kinds, open() does the work,
    // and fstat() checks what was really opened. *result is set only on success.
    Status openFile(const QString& path, Open mode, std::unique_ptr<File>* result) override
    {
        const QByteArray name = native(path);
        // Looked at before opening: opening a pipe or a device can block or act.
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            // The error is copied at once, because the lstat() inside isLink() may change errno. A
            // link whose end is missing is refused here even in the creating modes, so O_CREAT
            // never makes a file through it.
            if (!S_ISREG(st.st_mode))
                return notRegular(path, st.st_mode);
        } else if (const int err = errno; (err == ENOENT || err == ELOOP) && isLink(name)) {
            return leadsNowhere(path, err);
        } else if (err != ENOENT || mode == Open::ReadOnly) {
            // A path that does not exist passes on to open() only in the two modes that create it.
            return Status::system(Status::Op::Open, path, err);
        }
        int flags = O_CLOEXEC;
        switch (mode) {
        case Open::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
        case Open::ReadWriteTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Open::ReadOnly: flags |= O_RDONLY | O_NONBLOCK; break;  // no wait should a pipe replace it meanwhile
        }
        // 0666 is cut down by the process's umask.
        const int fd = ::open(name.constData(), flags, 0666);
        if (fd < 0)
            return Status::system(Status::Op::Open, path, errno);
        // The path may have come to name something else between stat() and open(), so the
        // descriptor itself is checked.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return notRegular(path, st.st_mode);
        }
        // O_NONBLOCK was wanted only for the open; the other status flags are read and kept.
        if (mode == Open::ReadOnly)
            (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        *result = std::make_unique<PosixFile>(fd, path);
        return Status::ok();
    }

    // O_EXCL makes the test for a free name and the creation one step, so two processes can never
    // get the same file. A taken name leads to a new suffix; any other error ends the search at
    // once.
    Status createUnique(const QString& near, QString* made, std::unique_ptr<File>* result) override
    {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString suffix;
            // kLetters holds 26 + 26 + 10 = 62 characters, and bounded(62) gives 0 to 61, so the
            // terminating zero is never picked.
            for (int i = 0; i < 6; ++i)
                suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
            // Built on near's full path, so the file lies in the same folder and can later be
            // renamed over it.
            const QString path = near + QLatin1Char('.') + suffix + QStringLiteral(".part");
            const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return Status::system(Status::Op::Create, path, errno);
            *made = path;
            *result = std::make_unique<PosixFile>(fd, path);
            return Status::ok();
        }
        // Reached only after 100 names in a row were taken; the failure names near, as no single
        // attempt is to blame.
        return Status::system(Status::Op::CreateBeside, near, EEXIST);
    }

    Status openStream(const QString& path, std::unique_ptr<File>* result) override
    {
        // No O_CREAT, no O_TRUNC: the thing is written as it is.
        const int fd = ::open(native(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Status::system(Status::Op::Open, path, errno);
        *result = std::make_unique<StreamFile>(fd, path);
        return Status::ok();
    }

    // Replaces an existing file at to in one step, so other processes see the old or the new one.
    // Both paths must lie on the same file system.
    Status rename(const QString& from, const QString& to) override
    {
        if (::rename(native(from).constData(), native(to).constData()) != 0)
            return Status::system(Status::Op::Rename, from, errno);
        return Status::ok();
    }

    // A file already gone counts as removed, so a cleanup can be repeated.
    Status remove(const QString& path) override
    {
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
            return Status::system(Status::Op::Remove, path, errno);
        return Status::ok();
    }

    // Makes one level only: a missing parent is a failure, a name that already exists is not.
    Status makeDir(const QString& path) override
    {
        if (::mkdir(native(path).constData(), 0777) != 0 && errno != EEXIST)
            return Status::system(Status::Op::MakeFolder, path, errno);
        return Status::ok();
    }

    // rmdir() takes only an empty folder, so the files in it must be removed first.
    Status removeDir(const QString& path) override
    {
        if (::rmdir(native(path).constData()) != 0 && errno != ENOENT)
            return Status::system(Status::Op::RemoveFolder, path, errno);
        return Status::ok();
    }

    // Makes creations, renames and removals in the folder last through a power cut. Folders can be
    // opened only for reading, which is enough for fsync().
    Status syncDir(const QString& path) override
    {
        const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Status::system(Status::Op::OpenFolder, path, errno);
        const int rc = ::fsync(fd);
        // Saved before close(), which may change errno.
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            return Status::system(Status::Op::FlushFolder, path, err);
        return Status::ok();
    }

    // Gives bare names, hidden ones included, in whatever order the file system yields them;
    // leftovers() sorts for that reason. The list is emptied even when opening the folder fails.
    Status listDir(const QString& path, QStringList* names) override
    {
        names->clear();
        DIR* d = ::opendir(native(path).constData());
        if (!d)
            return Status::system(Status::Op::ListFolder, path, errno);
        while (const dirent* e = ::readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names->append(name);
        }
        ::closedir(d);
        return Status::ok();
    }

    // Follows links, so a link to a regular file is a File.
    Kind kind(const QString& path) override
    {
        struct stat st {};
        // When stat() fails but lstat() finds something, as with a link to nowhere, the name is
        // taken: Other, not Missing.
        if (::stat(native(path).constData(), &st) != 0)
            return ::lstat(native(path).constData(), &st) == 0 ? Kind::Other : Kind::Missing;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return Kind::Other;
    }

    bool canWrite(const QString& path) override { return ::access(native(path).constData(), W_OK) == 0; }

    // Making an entry in a folder needs both write and search permission on it, hence W_OK and
    // X_OK together.
    Status canCreateIn(const QString& folder) override
    {
        if (::access(native(folder).constData(), W_OK | X_OK) == 0)
            return Status::ok();
        return Status::system(Status::Op::MakeFolder, folder, errno);
    }

    // Only a path that is itself a link is resolved; links among the folders above it leave the
    // path as given. When the end cannot be found, the path comes back unchanged.
    QString resolveLinks(const QString& path) override
    {
        if (!isLink(native(path)))
            return path;
        // Succeeds only if the whole chain exists. Given a null buffer, realpath() allocates the
        // result, which must go back through free().
        if (char* real = ::realpath(native(path).constData(), nullptr)) {
            const QString resolved = QFile::decodeName(real);
            ::free(real);
            return resolved;
        }
        // A link to a file not there yet: followed by hand to its end.
        QString at = path;
        // With a leading to b and b to a missing c, at becomes b, then c, and the loop stops
        // there. The limit of 40 ends a circle of links.
        for (int hops = 0; hops < 40 && isLink(native(at)); ++hops) {
            at = linkTarget(at);
            if (at.isEmpty())
                return path;
        }
        return isLink(native(at)) ? path : at;
    }

    // Device and inode number as "device:inode", the form version 1 of the commit record keeps.
    // stat() follows links, so a link has the identity of its end.
    Status fileIdentity(const QString& path, QString* id) override
    {
        struct stat st {};
        if (::stat(native(path).constData(), &st) != 0)
            return Status::system(Status::Op::Examine, path, errno);
        *id = QStringLiteral("%1:%2").arg(static_cast<qulonglong>(st.st_dev)).arg(static_cast<qulonglong>(st.st_ino));
        return Status::ok();
    }

    Status copyPermissions(const QString& from, const QString& to) override
    {
        struct stat st {};
        if (::stat(native(from).constData(), &st) != 0)
            return Status::system(Status::Op::ReadPermissions, from, errno);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
        // becomes 0644. Unlike open(), chmod() is not cut down by the umask.
        if (::chmod(native(to).constData(), st.st_mode & 07777) != 0)
            return Status::system(Status::Op::SetPermissions, to, errno);
        return Status::ok();
    }

    // The lock is advisory: it holds off only those who also ask for it. It belongs to this one
    // opening of the folder, so a second call in the same process is refused too while the first
    // lock lives.
    Status lockDir(const QString& path, std::unique_ptr<Lock>* lock) override
    {
        const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Status::system(Status::Op::OpenFolder, path, errno);
        // LOCK_NB returns at once instead of waiting; EWOULDBLOCK then means another holder and
        // becomes Busy, not a system failure.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Status::failure(Status::Code::Busy, Status::Kind::CatalogueBusy, {.path = path});
            return Status::system(Status::Op::LockFolder, path, err);
        }
        *lock = std::make_unique<FdLock>(fd);
        return Status::ok();
    }
};

}  // namespace

Env* Env::standard()
{
    // Runs once, at the first call. With SIGXFSZ ignored, a write past the file size limit fails
    // with EFBIG and comes back as a Status instead of ending the process. The setting holds for
    // the whole process.
    static PosixEnv env = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return PosixEnv();
    }();
    return &env;
}
