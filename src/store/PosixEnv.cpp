// The real file system, through POSIX calls (Qt's file classes hide short
// writes and cannot flush a directory).
#include "Env.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Status errnoStatus(const QString& what, const QString& path, int err)
{
    const QString text = QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err)));
    if (err == ENOSPC || err == EFBIG || err == EDQUOT)
        return Status::error(Status::Code::DiskFull, text);
    if (err == ENOENT)
        return Status::error(Status::Code::NotFound, text);
    if (err == EACCES || err == EPERM || err == EROFS)
        return Status::error(Status::Code::Denied, text);
    return Status::ioError(text);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

class PosixFile final : public File {
public:
    PosixFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override { ::close(fd_); }

    Status readAt(qint64 offset, char* buffer, qint64 n, qint64* got) override
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return errnoStatus(QStringLiteral("Impossibile leggere"), path_, errno);
            }
            if (r == 0)
                break;
            done += r;
        }
        *got = done;
        return Status::ok();
    }

    Status writeAt(qint64 offset, const char* data, qint64 n) override
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(fd_, data + done, static_cast<size_t>(n - done), offset + done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errnoStatus(QStringLiteral("Impossibile scrivere"), path_, errno);
            }
            if (w == 0)
                return errnoStatus(QStringLiteral("Impossibile scrivere"), path_, ENOSPC);
            done += w;
        }
        return Status::ok();
    }

    Status size(qint64* bytes) override
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return errnoStatus(QStringLiteral("Impossibile misurare"), path_, errno);
        *bytes = st.st_size;
        return Status::ok();
    }

    Status truncate(qint64 bytes) override
    {
        if (::ftruncate(fd_, bytes) != 0)
            return errnoStatus(QStringLiteral("Impossibile accorciare"), path_, errno);
        return Status::ok();
    }

    Status sync() override
    {
        if (::fsync(fd_) != 0)
            return errnoStatus(QStringLiteral("Impossibile salvare su disco"), path_, errno);
        return Status::ok();
    }

private:
    int fd_;
    QString path_;
};

class FdLock final : public Env::Lock {
public:
    explicit FdLock(int fd) : fd_(fd) {}
    ~FdLock() override { ::close(fd_); }  // closing the descriptor drops the lock

private:
    int fd_;
};

// What a path that is not a regular file is, for the message that refuses it
// ("Is a directory" would be wrong for a pipe).
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("una cartella");
    if (S_ISFIFO(mode))
        return QStringLiteral("una pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("un socket");
    if (S_ISCHR(mode))
        return QStringLiteral("un dispositivo a caratteri");
    if (S_ISBLK(mode))
        return QStringLiteral("un dispositivo a blocchi");
    return QStringLiteral("un oggetto che non è un file");
}

Status notRegular(const QString& path, mode_t mode)
{
    return Status::error(Status::Code::Invalid,
                         QStringLiteral("Impossibile aprire \"%1\": non è un file normale ma %2.").arg(path, kindOf(mode)));
}

class PosixEnv final : public Env {
public:
    Status openFile(const QString& path, Open mode, std::unique_ptr<File>* result) override
    {
        const QByteArray name = native(path);
        // Looked at before opening: opening a pipe or a device can block or act.
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return notRegular(path, st.st_mode);
        } else if (errno != ENOENT || mode == Open::ReadOnly) {
            return errnoStatus(QStringLiteral("Impossibile aprire"), path, errno);
        }
        int flags = O_CLOEXEC;
        switch (mode) {
        case Open::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
        case Open::ReadWriteTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Open::ReadOnly: flags |= O_RDONLY | O_NONBLOCK; break;  // no wait should a pipe replace it meanwhile
        }
        const int fd = ::open(name.constData(), flags, 0666);
        if (fd < 0)
            return errnoStatus(QStringLiteral("Impossibile aprire"), path, errno);
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return notRegular(path, st.st_mode);
        }
        if (mode == Open::ReadOnly)
            (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        *result = std::make_unique<PosixFile>(fd, path);
        return Status::ok();
    }

    Status rename(const QString& from, const QString& to) override
    {
        if (::rename(native(from).constData(), native(to).constData()) != 0)
            return errnoStatus(QStringLiteral("Impossibile rinominare"), from, errno);
        return Status::ok();
    }

    Status remove(const QString& path) override
    {
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
            return errnoStatus(QStringLiteral("Impossibile eliminare"), path, errno);
        return Status::ok();
    }

    Status makeDir(const QString& path) override
    {
        if (::mkdir(native(path).constData(), 0777) != 0 && errno != EEXIST)
            return errnoStatus(QStringLiteral("Impossibile creare la cartella"), path, errno);
        return Status::ok();
    }

    Status syncDir(const QString& path) override
    {
        const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errnoStatus(QStringLiteral("Impossibile aprire la cartella"), path, errno);
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            return errnoStatus(QStringLiteral("Impossibile salvare su disco la cartella"), path, err);
        return Status::ok();
    }

    Status listDir(const QString& path, QStringList* names) override
    {
        names->clear();
        DIR* d = ::opendir(native(path).constData());
        if (!d)
            return errnoStatus(QStringLiteral("Impossibile leggere la cartella"), path, errno);
        while (const dirent* e = ::readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names->append(name);
        }
        ::closedir(d);
        return Status::ok();
    }

    Kind kind(const QString& path) override
    {
        struct stat st {};
        if (::stat(native(path).constData(), &st) != 0)
            return Kind::Missing;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return Kind::Other;
    }

    bool canWrite(const QString& path) override
    {
        return ::access(native(path).constData(), W_OK) == 0;
    }

    QString resolveLinks(const QString& path) override
    {
        struct stat st {};
        if (::lstat(native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char* real = ::realpath(native(path).constData(), nullptr);
        if (!real)
            return path;
        const QString resolved = QFile::decodeName(real);
        ::free(real);
        return resolved;
    }

    Status copyPermissions(const QString& from, const QString& to) override
    {
        struct stat st {};
        if (::stat(native(from).constData(), &st) != 0)
            return errnoStatus(QStringLiteral("Impossibile leggere i permessi di"), from, errno);
        if (::chmod(native(to).constData(), st.st_mode & 07777) != 0)
            return errnoStatus(QStringLiteral("Impossibile impostare i permessi di"), to, errno);
        return Status::ok();
    }

    Status lockDir(const QString& path, std::unique_ptr<Lock>* lock) override
    {
        const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errnoStatus(QStringLiteral("Impossibile aprire la cartella"), path, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Status::error(Status::Code::Busy, path);
            return errnoStatus(QStringLiteral("Impossibile bloccare la cartella"), path, err);
        }
        *lock = std::make_unique<FdLock>(fd);
        return Status::ok();
    }
};

}  // namespace

Env* Env::standard()
{
    static PosixEnv env = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return PosixEnv();
    }();
    return &env;
}
