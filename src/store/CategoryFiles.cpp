#include "CategoryFiles.h"

#include "CategoryTable.h"
#include "Journal.h"

QString CategoryFiles::journalPath() const
{
    return dataDir_ + QLatin1Char('/') + QLatin1String(Journal::kFileName);
}

Status CategoryFiles::resolve(const QString& name, QString* path) const
{
    // File names compare without regard to letter case, as on the system the
    // catalogue comes from: "REVIEW.dat" is the Review file, never shadowed.
    QStringList names;
    Status s = env_->listDir(dataDir_, &names);
    if (!s.isOk())
        return s;
    *path = dataDir_ + QLatin1Char('/') + name;
    if (names.contains(name))
        return Status::ok();
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            *path = dataDir_ + QLatin1Char('/') + n;
    return Status::ok();
}

Status CategoryFiles::filePath(int cat, QString* path) const
{
    return resolve(QString::fromLatin1(category(cat).fileName), path);
}

Status CategoryFiles::rewritePaths(int cat, QString* target, QString* temp) const
{
    QString named;
    Status s = filePath(cat, &named);
    if (!s.isOk())
        return s;
    // A category file that is a symbolic link is replaced where it leads, so
    // the link stays and its file changes.
    if (env_->kind(named) == Env::Kind::Other) {
        // Opening it says what it is.
        std::unique_ptr<File> file;
        s = env_->openFile(named, Env::Open::ReadOnly, &file);
        return s.isOk() ? Status::failure(Status::Code::Invalid, Status::Kind::NotAFile, {.path = named}) : s;
    }
    *target = env_->resolveLinks(named);
    if (*target == named)
        return resolve(QString::fromLatin1(category(cat).tempFileName), temp);
    *temp = target->left(target->lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(category(cat).tempFileName);
    return Status::ok();
}

QString CategoryFiles::recordName(const QString& path) const
{
    const QString prefix = dataDir_ + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

Status CategoryFiles::openIfPresent(Env* env, const QString& path, std::unique_ptr<File>* file)
{
    const Status s = env->openFile(path, Env::Open::ReadOnly, file);
    if (s.code() == Status::Code::NotFound && env->kind(path) == Env::Kind::Missing)
        return Status::ok();
    return s;
}
