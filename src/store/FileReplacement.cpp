/*
 * Builds a file's new content in a temporary neighbour and renames it over the target. beside() or
 * at() makes the object, write() appends to the temporary file and to the running hash, and
 * commit() flushes, renames and flushes the folder, in that order. A caller with several files
 * takes those steps itself and ends with flushFolders(). temp_ doubles as the claim on the
 * temporary file: once it is cleared, the destructor's discard() removes nothing.
 */
#include "FileReplacement.h"

#include <QRegularExpression>
#include <utility>

FileReplacement::FileReplacement(Env* env, QString target, QString temp, std::unique_ptr<File> file)
    : env_(env), target_(std::move(target)), temp_(std::move(temp)), file_(std::move(file))
{
}

namespace {

// The temporary file made, with the permission bits of the file it replaces
// when that exists; nothing is left behind when either step fails.
Status made(Env* env, const QString& target, const QString& temp, Status s, std::unique_ptr<File>* file)
{
    if (s.isOk() && env->kind(target) == Env::Kind::File)
        s = env->copyPermissions(target, temp);
    if (!s.isOk()) {
        file->reset();
        if (!temp.isEmpty())
            (void)env->remove(temp);
    }
    return s;
}

}  // namespace

Status FileReplacement::beside(Env* env, const QString& path, std::unique_ptr<FileReplacement>* result)
{
    const QString target = env->resolveLinks(path);
    QString temp;
    std::unique_ptr<File> file;
    // made() takes temp by reference, so it sees the name createUnique() stores there while the
    // arguments are evaluated.
    Status s = made(env, target, temp, env->createUnique(target, &temp, &file), &file);
    if (s.isOk())
        result->reset(new FileReplacement(env, target, temp, std::move(file)));
    return s;
}

Status FileReplacement::at(Env* env, const QString& target, const QString& temp,
                           std::unique_ptr<FileReplacement>* result)
{
    std::unique_ptr<File> file;
    Status s = env->openFile(temp, Env::Open::ReadWriteTruncate, &file);
    // When the open failed, made() gets an empty name and so leaves whatever lies at temp alone.
    s = made(env, target, s.isOk() ? temp : QString(), s, &file);
    if (s.isOk())
        result->reset(new FileReplacement(env, target, temp, std::move(file)));
    return s;
}

Status FileReplacement::write(const char* data, qint64 n)
{
    // The hashed length is also the append position. It moves only after a successful write: with
    // 4096 bytes in, a failed write leaves the next one at 4096 still.
    Status s = file_->writeAt(hash_.length(), data, n);
    if (s.isOk())
        hash_.add(data, n);
    return s;
}

Status FileReplacement::startFlush()
{
    // With 100 bytes already started and 250 written, this passes offset 100 and length 150, and
    // moves the mark to 250.
    const qint64 from = std::exchange(writtenBack_, size());
    return file_->startWriteBack(from, writtenBack_ - from);
}

Status FileReplacement::writeAndStartFlush(const char* data, qint64 n)
{
    Status s = write(data, n);
    return s.isOk() ? startFlush() : s;
}

Status FileReplacement::flush()
{
    return file_->sync();
}

Status FileReplacement::swapIn()
{
    file_.reset();
    Status s = env_->rename(temp_, target_);
    swappedIn_ = s.isOk();
    return s;
}

Status FileReplacement::commit()
{
    Status s = flush();
    if (s.isOk())
        s = swapIn();
    if (!s.isOk()) {
        (void)discard();
        return s;
    }
    s = env_->syncDir(folderOf(target_));
    return s.isOk() ? s : Status::failure(Status::Code::Unconfirmed, Status::Kind::NotConfirmed, {}, s);
}

Status FileReplacement::discard()
{
    file_.reset();
    // After the rename the temporary name is no longer this object's to remove.
    const Status s = !swappedIn_ && !temp_.isEmpty() ? env_->remove(temp_) : Status::ok();
    temp_.clear();
    return s;
}

void FileReplacement::leave()
{
    file_.reset();
    temp_.clear();
}

QString FileReplacement::folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

Status FileReplacement::flushFolders(Env* env, const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths)
        if (const QString folder = folderOf(path); !folders.contains(folder))
            folders << folder;
    Status s;
    // syncDir() sits in the if's initializer, so it runs for each folder even after a failure,
    // while s keeps the first one.
    for (const QString& folder : folders)
        if (const Status synced = env->syncDir(folder); s.isOk())
            s = synced;
    return s;
}

QStringList FileReplacement::leftovers(Env* env, const QString& path)
{
    const QString target = env->resolveLinks(path);
    const QString folder = folderOf(target);
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    // Matches the names createUnique() makes, so the two must change together. The escape keeps a
    // dot in the file's name literal.
    const QRegularExpression shape(
        QStringLiteral("\\A%1\\.[A-Za-z0-9]{6}\\.part\\z").arg(QRegularExpression::escape(name)));
    QStringList names, found;
    if (!env->listDir(folder, &names).isOk())
        return found;
    for (const QString& n : names)
        if (shape.match(n).hasMatch())
            found << (target.contains(QLatin1Char('/')) ? folder + QLatin1Char('/') + n : n);
    found.sort();
    return found;
}
