#pragma once
// A file replaced whole or not at all: the one way the store and the
// companion's outputs replace a file. The new content goes into a temporary
// file beside the file replaced (a symbolic link followed to its end, so the
// link stays and the rename stays within one file system), which is flushed,
// given the old file's permission bits and renamed over it; then the folder
// is flushed. Until the rename the old file is as it was; a replacement
// dropped before its rename removes its temporary file.
//
// The checksum of everything written is kept as it is written (ContentHash),
// for the commit record of a rewrite of several files.
#include "ContentHash.h"
#include "Env.h"
#include "Status.h"

#include <QString>
#include <QStringList>
#include <memory>

class FileReplacement {
public:
    // A new temporary file "NAME.XXXXXX.part" (a name no other file has)
    // beside the file `path` leads to.
    static Status beside(Env* env, const QString& path, std::unique_ptr<FileReplacement>* result);
    // The named temporary file `temp`, emptied of whatever it held, to
    // replace `target` (a path with no link to follow).
    static Status at(Env* env, const QString& target, const QString& temp, std::unique_ptr<FileReplacement>* result);
    ~FileReplacement() { (void)discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Adds n bytes at the end of the temporary file.
    Status write(const char* data, qint64 n);
    qint64 size() const { return hash_.length(); }
    quint64 checksum() const { return hash_.value(); }
    const QString& target() const { return target_; }
    const QString& temp() const { return temp_; }

    // Starts writing to the disk what write() added since the last call,
    // without waiting for it (File::startWriteBack): the flush then has less
    // to wait for. It promises nothing; only flush() does.
    Status startFlush();
    // write(), then startFlush(): a block of a large file.
    Status writeAndStartFlush(const char* data, qint64 n);

    // The steps of commit(), for a caller that replaces several files at
    // once: flush() each, then swapIn() each, then flush their folders.
    Status flush();
    Status swapIn();  // closes the temporary file and renames it over the target
    bool swappedIn() const { return swappedIn_; }

    // flush(), swapIn(), then the folder flushed: Unconfirmed when only that
    // last flush failed (the file is replaced, the disk did not confirm it).
    // On any other failure the target is as it was and the temporary file gone.
    Status commit();
    // Removes the temporary file, unless it has become the target.
    Status discard();
    // Closes the temporary file and leaves it where it is, for whoever
    // completes the replacement later (the next open, from a commit record).
    void leave();

    // The folder that holds a path ("." for a bare name).
    static QString folderOf(const QString& path);
    // Flushes each folder that holds one of the paths, once; the first
    // failure, after trying them all.
    static Status flushFolders(Env* env, const QStringList& paths);
    // What replacements of `path` that never finished (a kill, a power cut)
    // left beside the file it leads to: names "NAME.XXXXXX.part", in that
    // exact shape, as paths.
    static QStringList leftovers(Env* env, const QString& path);

private:
    FileReplacement(Env* env, QString target, QString temp, std::unique_ptr<File> file);

    Env* env_;
    QString target_;
    QString temp_;
    std::unique_ptr<File> file_;
    ContentHash hash_;
    qint64 writtenBack_ = 0;  // the bytes whose write-back has been started
    bool swappedIn_ = false;
};
