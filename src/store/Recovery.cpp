#include "Recovery.h"

#include "CategoryTable.h"
#include "ContentHash.h"
#include "FileReplacement.h"
#include "Journal.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Whether the file at `path` holds exactly `bytes` bytes whose checksum is
// `checksum`. A file that cannot be read holds nothing known.
bool holds(Env* env, const QString& path, qint64 bytes, quint64 checksum)
{
    std::unique_ptr<File> file;
    qint64 size = -1;
    if (!env->openFile(path, Env::Open::ReadOnly, &file).isOk() || !file->size(&size).isOk() || size != bytes)
        return false;
    ContentHash hash;
    QByteArray block(static_cast<qsizetype>(std::min<qint64>(bytes, 4 << 20)), Qt::Uninitialized);
    for (qint64 at = 0; at < bytes;) {
        qint64 got = 0;
        if (!file->readAt(at, block.data(), std::min<qint64>(block.size(), bytes - at), &got).isOk() || got == 0)
            return false;
        hash.add(block.constData(), got);
        at += got;
    }
    return hash.value() == checksum;
}

// Whether the file holds `bytes` at `offset`.
bool holdsAt(Env* env, const QString& path, qint64 offset, const QByteArray& bytes)
{
    std::unique_ptr<File> file;
    QByteArray now(bytes.size(), Qt::Uninitialized);
    qint64 got = 0;
    return env->openFile(path, Env::Open::ReadOnly, &file).isOk() &&
           file->readAt(offset, now.data(), now.size(), &got).isOk() && got == bytes.size() && now == bytes;
}

// The length of a file, read without creating it.
Status lengthOf(Env* env, const QString& path, qint64* bytes)
{
    std::unique_ptr<File> file;
    Status s = env->openFile(path, Env::Open::ReadOnly, &file);
    return s.isOk() ? file->size(bytes) : s;
}

// What the record asks and what the files hold, decided before anything is
// touched.
struct Plan {
    struct Rename {
        QString temp, target;
    };
    struct Redo {
        QString target;
        qint64 offset = 0;
        QByteArray bytes;
    };
    bool whole = false;   // the record is whole and every file in it matches
    bool anyNew = false;  // some category already holds its new content
    std::vector<Rename> renames;
    std::vector<Redo> redos;
    QStringList targets;  // the files the record changes, to flush their folders
};

// Version 2: by content.
Plan planByContent(Env* env, const CategoryFiles& files, const Journal::Commit& record, bool recordWhole)
{
    Plan p;
    p.whole = recordWhole;
    for (const Journal::Entry& e : record.entries) {
        QString target, temp;
        if (!files.rewritePaths(e.cat, &target, &temp).isOk() || files.recordName(target) != e.target ||
            files.recordName(temp) != e.temp) {
            p.whole = false;
        } else if (holds(env, target, e.bytes, e.checksum)) {
            p.anyNew = true;
            p.targets << target;
        } else if (holds(env, temp, e.bytes, e.checksum)) {
            p.renames.push_back({temp, target});
            p.targets << target;
        } else {
            p.whole = false;
        }
    }
    // A record that is not whole names no write made yet: they are dropped,
    // and what a file holds where one would go says nothing.
    if (!recordWhole)
        return p;
    for (const Journal::Write& w : record.writes) {
        QString target, temp;
        if (!files.rewritePaths(w.cat, &target, &temp).isOk() || files.recordName(target) != w.target ||
            (!w.make && env->kind(target) != Env::Kind::File)) {
            p.whole = false;
            continue;
        }
        p.anyNew = p.anyNew || holdsAt(env, target, w.offset, w.bytes);
        p.redos.push_back({target, w.offset, w.bytes});
        p.targets << target;
    }
    return p;
}

// Version 1: by device and inode, as the writing run recorded them.
Plan planByIdentity(Env* env, const CategoryFiles& files, const Journal::Commit& record, bool recordWhole)
{
    Plan p;
    p.whole = recordWhole;
    for (const Journal::Entry& e : record.entries) {
        QString target, temp, tempId, targetId;
        qint64 bytesNow = -1;
        if (!files.rewritePaths(e.cat, &target, &temp).isOk() || target != e.target || temp != e.temp) {
            p.whole = false;
        } else if (env->fileIdentity(target, &targetId).isOk() && targetId == e.identity) {
            p.anyNew = true;
            p.targets << target;
        } else if (env->fileIdentity(temp, &tempId).isOk() && tempId == e.identity &&
                   lengthOf(env, temp, &bytesNow).isOk() && bytesNow == e.bytes) {
            p.renames.push_back({temp, target});
            p.targets << target;
        } else {
            p.whole = false;
        }
    }
    return p;
}

// Redoes the writes and makes the renames, then flushes what they changed.
Status complete(Env* env, const Plan& p)
{
    Status s;
    for (const Plan::Redo& r : p.redos) {
        std::unique_ptr<File> file;
        s = env->openFile(r.target, Env::Open::ReadWriteCreate, &file);
        if (s.isOk())
            s = file->writeAt(r.offset, r.bytes.constData(), r.bytes.size());
        if (s.isOk())
            s = file->sync();
        if (!s.isOk())
            return s;
    }
    for (const Plan::Rename& r : p.renames)
        if (s = env->rename(r.temp, r.target); !s.isOk())
            return s;
    return FileReplacement::flushFolders(env, p.targets);
}

}  // namespace

Recovery Recovery::run(Env* env, const CategoryFiles& files, bool canWrite)
{
    Recovery r;
    r.settleRecord(env, files, canWrite);
    r.clearLeftovers(env, files, canWrite && !r.unresolved());
    return r;
}

void Recovery::settleRecord(Env* env, const CategoryFiles& files, bool canWrite)
{
    const QString path = files.journalPath();
    if (env->kind(path) == Env::Kind::Missing)
        return;
    outcome = Outcome::Pending;
    std::unique_ptr<File> file;
    qint64 size = 0, got = 0;
    QByteArray bytes;
    failure = env->openFile(path, Env::Open::ReadOnly, &file);
    if (failure.isOk())
        failure = file->size(&size);
    if (failure.isOk()) {
        bytes.resize(std::min<qint64>(size, 64 << 20));
        failure = file->readAt(0, bytes.data(), bytes.size(), &got);
        bytes.truncate(got);
    }
    file.reset();
    if (!failure.isOk())
        return;
    Journal::Commit record;
    const bool recordWhole = Journal::decode(bytes, &record);
    operation = record.operation;
    for (const Journal::Entry& e : record.entries)
        categories.push_back(e.cat);
    for (const Journal::Write& w : record.writes)
        if (std::find(categories.begin(), categories.end(), w.cat) == categories.end())
            categories.push_back(w.cat);
    const Plan plan = record.version == 1 ? planByIdentity(env, files, record, recordWhole)
                                          : planByContent(env, files, record, recordWhole);
    if (!plan.whole && plan.anyNew) {
        outcome = Outcome::Corrupt;
        failure = Status::failure(Status::Code::Corrupt, Status::Kind::RecordMismatch,
                                  {.path = QLatin1String(Journal::kFileName)});
        return;
    }
    if (!canWrite) {
        failure = Status::failure(Status::Code::Denied, Status::Kind::DataFolderNotWritable);
        return;
    }
    // Undone: the temporary files go with the other leftovers.
    failure = plan.whole ? complete(env, plan) : Status::ok();
    if (failure.isOk())
        failure = env->remove(path);
    if (failure.isOk())
        failure = env->syncDir(files.dataDir());
    if (failure.isOk())
        outcome = plan.whole ? Outcome::Completed : Outcome::Undone;
}

void Recovery::clearLeftovers(Env* env, const CategoryFiles& files, bool canWrite)
{
    bool removed = true;
    QStringList changed;
    for (const Category& c : CategoryTable()) {
        QString target, temp;
        if (!files.rewritePaths(c.panelIndex, &target, &temp).isOk() || env->kind(temp) != Env::Kind::File)
            continue;
        qint64 bytes = 0;
        (void)lengthOf(env, temp, &bytes);
        leftovers << files.recordName(temp);
        leftoverBytes += bytes;
        const Status s = canWrite ? env->remove(temp) : Status::ok();
        removed = removed && canWrite && s.isOk();
        if (!s.isOk() && failure.isOk())
            failure = s;
        if (canWrite && s.isOk())
            changed << temp;
    }
    // Flushed, so a power cut cannot bring them back to be reported again.
    if (const Status s = FileReplacement::flushFolders(env, changed); !s.isOk() && failure.isOk())
        failure = s;
    leftoversRemoved = removed && !leftovers.isEmpty();
}
