#pragma once
// Where each category's files are in a data folder: the category file (an
// existing name that differs only in letter case is the same file), the file
// a rewrite replaces (a symbolic link followed to its end) and its temporary
// file, and the commit record. Shared by the catalogue, the rewrite engine
// and the recovery, so all three name the same paths.
#include "Env.h"
#include "Status.h"

#include <QString>
#include <memory>

class CategoryFiles {
public:
    // `env` must outlive this object.
    CategoryFiles(Env* env, QString dataDir) : env_(env), dataDir_(std::move(dataDir)) {}

    const QString& dataDir() const { return dataDir_; }
    QString journalPath() const;

    // A name in the data folder as it is on disk, found without regard to
    // letter case; `name` itself when nothing there has it.
    Status resolve(const QString& name, QString* path) const;
    // The category file as named on disk.
    Status filePath(int cat, QString* path) const;
    // The file a rewrite of the category replaces, links followed, and its
    // temporary file beside it (a rename stays within one file system).
    // Invalid when the category file is no file (a link that leads nowhere,
    // a pipe, a device): such a thing is never replaced.
    Status rewritePaths(int cat, QString* target, QString* temp) const;

    // Opens a category file to read it, never making it. A missing file is an
    // empty category: Ok, and *file stays empty.
    static Status openIfPresent(Env* env, const QString& path, std::unique_ptr<File>* file);

    // How the commit record names a path: relative to the data folder when it
    // lies in it (so a copy of the folder names the same files), whole otherwise.
    QString recordName(const QString& path) const;

private:
    Env* env_;
    QString dataDir_;
};
