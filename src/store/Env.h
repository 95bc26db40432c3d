#pragma once
// The file system as the store sees it: a small interface so tests can put a
// failing or crashing implementation underneath every store operation.
//
// Paths are plain local paths. Every call that can fail returns a Status; a
// refusal of the system is Kind::System with the call, the path and errno.
#include "Status.h"

#include <QString>
#include <QStringList>
#include <memory>

class File {
public:
    virtual ~File() = default;
    // Reads up to n bytes at offset; *got tells how many (fewer only at end of file).
    virtual Status readAt(qint64 offset, char* buffer, qint64 n, qint64* got) = 0;
    // Writes all n bytes at offset, or fails.
    virtual Status writeAt(qint64 offset, const char* data, qint64 n) = 0;
    virtual Status size(qint64* bytes) = 0;
    virtual Status truncate(qint64 bytes) = 0;
    // Flushes written data to the disk.
    virtual Status sync() = 0;
    // Starts writing the n bytes written at offset to the disk and returns
    // without waiting for it, so a later sync() has less to wait for. It
    // promises nothing: until sync() succeeds, a power cut may lose them. Ok
    // without doing anything when n is 0, or where the system or the file
    // cannot do it.
    virtual Status startWriteBack(qint64 offset, qint64 n)
    {
        (void)offset;
        (void)n;
        return Status::ok();
    }
};

class Env {
public:
    virtual ~Env() = default;

    // ReadOnly opens an existing file and never creates one: NotFound when it
    // is missing; its writes, truncations and flushes fail. Every mode refuses
    // a path that is not a regular file (NotAFile, with what it is: a folder,
    // a pipe, a device) without opening it, and a symbolic link that leads
    // nowhere (LinkLoop, DanglingLink): no mode creates a file at the end of
    // such a link.
    enum class Open { ReadWriteCreate, ReadWriteTruncate, ReadOnly };
    virtual Status openFile(const QString& path, Open mode, std::unique_ptr<File>* result) = 0;
    // Makes a new, empty file beside `near` (in its folder) whose name is
    // near's name, a dot, six characters no other file there has, and
    // ".part", as mkstemp does; its permission bits are those a new file
    // gets (0666 less the umask). *made gets its path.
    virtual Status createUnique(const QString& near, QString* made, std::unique_ptr<File>* result) = 0;
    // Opens for writing, as it is, a path that is no regular file: a device,
    // a pipe, a terminal. Writes go out in order (the offset is ignored); a
    // flush the target cannot do (a pipe, a terminal) succeeds.
    virtual Status openStream(const QString& path, std::unique_ptr<File>* result) = 0;
    virtual Status rename(const QString& from, const QString& to) = 0;  // atomic replace
    virtual Status remove(const QString& path) = 0;
    virtual Status makeDir(const QString& path) = 0;
    // Removes an empty folder (a missing one is no failure).
    virtual Status removeDir(const QString& path) = 0;
    virtual Status syncDir(const QString& path) = 0;
    // Names in a folder (NotFound when the folder does not exist).
    virtual Status listDir(const QString& path, QStringList* names) = 0;
    // Missing: nothing has that name. A symbolic link that leads nowhere (to
    // nothing, or round in a loop) is Other, never Missing.
    enum class Kind { Missing, File, Directory, Other };
    virtual Kind kind(const QString& path) = 0;
    // Whether this process may write the file or folder (false on a read-only
    // medium, or without permission).
    virtual bool canWrite(const QString& path) = 0;
    // Whether this process may make a file or folder in `folder` (it may
    // write in it and pass through it); when not, the system's refusal of
    // making a folder there, with its errno.
    virtual Status canCreateIn(const QString& folder) = 0;
    // The file a symbolic link leads to, followed to its end, which need not
    // exist; the path itself when it is no symbolic link or the links go
    // round in a loop.
    virtual QString resolveLinks(const QString& path) = 0;
    // What tells a file apart from every other one on the system while it
    // exists (device and inode): it stays the same through a rename, but not
    // through a copy or a remount. Only version 1 commit records rely on it.
    virtual Status fileIdentity(const QString& path, QString* id) = 0;
    // Gives `to` the permission bits of `from`.
    virtual Status copyPermissions(const QString& from, const QString& to) = 0;
    // Takes an advisory lock on a folder, held until *lock is destroyed, so a
    // second copy of the program can tell the catalogue is in use.
    // CatalogueBusy, with the folder as its path, when someone else holds it.
    class Lock {
    public:
        virtual ~Lock() = default;
    };
    virtual Status lockDir(const QString& path, std::unique_ptr<Lock>* lock) = 0;

    // The real file system. Using it makes a file-size limit (RLIMIT_FSIZE)
    // fail the write that passes it (EFBIG, reported like a full disk) instead
    // of ending the process half-way through: SIGXFSZ is ignored from then on.
    static Env* standard();
};
