#include "Catalogue.h"

#include "DataFolder.h"
#include "Journal.h"
#include "TitleMatcher.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kBlockBytes = 4 << 20;  // rewrites move this much at a time
// Scans read smaller blocks: one that stays in the processor's cache between
// being copied from the file and being looked at makes a search across all
// categories a third faster than one of kBlockBytes.
constexpr qint64 kScanBytes = 256 << 10;

qint64 recordsPerBlock(int recordLength)
{
    return std::max<qint64>(1, kBlockBytes / recordLength);
}

// What a read-only catalogue holds for a category file that does not exist:
// an empty file that cannot be written.
class EmptyFile final : public File {
public:
    Status readAt(qint64, char*, qint64, qint64* got) override
    {
        *got = 0;
        return Status::ok();
    }
    Status writeAt(qint64, const char*, qint64) override { return refused(); }
    Status size(qint64* bytes) override
    {
        *bytes = 0;
        return Status::ok();
    }
    Status truncate(qint64) override { return refused(); }
    Status sync() override { return Status::ok(); }

private:
    static Status refused() { return Status::error(Status::Code::ReadOnly, QStringLiteral("Il file non esiste.")); }
};

// Opens a category file to read it, never making it. A missing file is an
// empty category: Ok, and *file stays empty.
Status openIfPresent(Env* env, const QString& path, std::unique_ptr<File>* file)
{
    const Status s = env->openFile(path, Env::Open::ReadOnly, file);
    if (s.code() == Status::Code::NotFound && env->kind(path) == Env::Kind::Missing)
        return Status::ok();
    return s;
}

// The whole records in `bytes` of a category's file; a partial record at the
// end is none.
long long wholeRecords(int cat, qint64 bytes)
{
    return bytes / category(cat).recordLength;
}

}  // namespace

Catalogue::Catalogue(Env* env, QString baseDir) : env_(env), baseDir_(std::move(baseDir))
{
    dataDir_ = baseDir_ + QLatin1Char('/') + QLatin1String(DataFolder::kName);
}

Catalogue::~Catalogue()
{
    abandonRewrites();
    CloseAllFiles();
}

Catalogue::Slot* Catalogue::slot(int n)
{
    auto it = slots_.find(n);
    return it != slots_.end() && it->second.file ? &it->second : nullptr;
}

int Catalogue::slotCategory(int n) const
{
    auto it = slots_.find(n);
    return it != slots_.end() && it->second.file ? it->second.cat : -1;
}

Status Catalogue::resolve(const QString& name, QString* path) const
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

Status Catalogue::filePath(int cat, QString* path) const
{
    return resolve(QString::fromLatin1(category(cat).fileName), path);
}

Status Catalogue::startUp()
{
    QString found;
    Status s = DataFolder::find(env_, baseDir_, &found);
    if (!s.isOk())
        return s;
    if (found.isEmpty() && readOnly_)
        return Status::error(
            Status::Code::NotFound,
            QStringLiteral("La cartella dei dati \"%1\" non esiste: non c'è nessun catalogo da leggere.")
                .arg(dataDir_));
    if (found.isEmpty()) {
        found = QLatin1String(DataFolder::kName);
        s = env_->makeDir(baseDir_ + QLatin1Char('/') + found);
        if (s.isOk())
            s = env_->syncDir(baseDir_);
        if (!s.isOk())
            return s;
        madeDataFolder_ = true;
    }
    dataDir_ = baseDir_ + QLatin1Char('/') + found;
    if (env_->kind(dataDir_) != Env::Kind::Directory)
        return Status::error(Status::Code::Invalid, QStringLiteral("\"%1\" non è una cartella.").arg(dataDir_));
    s = env_->lockDir(dataDir_, &lock_);
    if (!s.isOk())
        return s;
    // A catalogue on a read-only medium, or in a folder this user may not
    // write, is still there to be read.
    if (!readOnly_ && !env_->canWrite(dataDir_))
        readOnly_ = true;
    recover();
    return openAndCount(0, kShownSlot);
}

Status Catalogue::openPath(int n, int cat, const QString& path, Env::Open mode)
{
    CloseFile(n);
    std::unique_ptr<File> file;
    Status s = env_->openFile(path, mode, &file);
    if (!s.isOk())
        return s;
    Slot& sl = slots_[n];
    sl.cat = cat;
    sl.file = std::move(file);
    return Status::ok();
}

Status Catalogue::OpenCategoryFile(int cat, int n)
{
    if (env_->kind(dataDir_) != Env::Kind::Directory) {
        CloseFile(n);
        return Status::error(Status::Code::NotFound,
                             QStringLiteral("La cartella dei dati \"%1\" non esiste più.").arg(dataDir_));
    }
    QString path;
    Status s = filePath(cat, &path);
    if (!s.isOk()) {
        CloseFile(n);
        return s;
    }
    fileReadOnly_[cat] = false;
    if (!readOnly_ && (createFiles_ || env_->kind(path) != Env::Kind::Missing)) {
        s = openPath(n, cat, path, Env::Open::ReadWriteCreate);
        if (s.code() != Status::Code::Denied)
            return s;
        // A file this user may read but not write: it is shown, never changed.
        if (!openPath(n, cat, path, Env::Open::ReadOnly).isOk())
            return s;
        fileReadOnly_[cat] = true;
        return Status::ok();
    }
    CloseFile(n);
    std::unique_ptr<File> file;
    s = openIfPresent(env_, path, &file);
    if (!s.isOk())
        return s;
    Slot& sl = slots_[n];
    sl.cat = cat;
    sl.missing = !file;
    sl.file = file ? std::move(file) : std::make_unique<EmptyFile>();
    return Status::ok();
}

Status Catalogue::openAndCount(int cat, int n)
{
    Status s = OpenCategoryFile(cat, n);
    if (s.isOk())
        s = CountRecords(cat, n);
    return s;
}

bool Catalogue::slotFileMissing(int n) const
{
    auto it = slots_.find(n);
    return it != slots_.end() && it->second.file && it->second.missing;
}

Status Catalogue::refuseWrite(int cat) const
{
    if (readOnly_ || cat < 0)
        return Status::error(Status::Code::ReadOnly,
                             QStringLiteral("Il catalogo è in sola lettura: non si può modificare."));
    return Status::error(
        Status::Code::ReadOnly,
        QStringLiteral("Il file della sezione %1 è in sola lettura: non si può modificare.").arg(category(cat).name()));
}

Status Catalogue::refuseFull(int cat) const
{
    return Status::error(Status::Code::TooLarge,
                         QStringLiteral("La sezione %1 contiene già %2 elementi, il massimo possibile: "
                                        "per aggiungerne altri occorre prima rimuoverne qualcuno.")
                             .arg(category(cat).name())
                             .arg(fileRecords_[cat]));
}

Status Catalogue::CountRecords(int cat, int n)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    qint64 bytes = 0;
    Status s = sl->file->size(&bytes);
    if (!s.isOk())
        return s;
    setFileRecords(cat, wholeRecords(cat, bytes));
    return Status::ok();
}

void Catalogue::setFileRecords(int cat, long long records)
{
    fileRecords_[cat] = records;
    recordCount_[cat] = static_cast<qint16>(std::min<long long>(records, kMaxRecords));
}

Status Catalogue::ReadRecord(int n, long long record, Record* out)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const Category& c = category(sl->cat);
    QByteArray bytes(c.recordLength, Qt::Uninitialized);
    qint64 got = 0;
    Status s = record >= 1 ? sl->file->readAt((record - 1) * c.recordLength, bytes.data(), c.recordLength, &got)
                           : Status::ok();
    if (!s.isOk())
        return s;
    if (got != c.recordLength)
        return Status::error(Status::Code::NotFound, QStringLiteral("L'elemento %1 non è più nel file.").arg(record));
    *out = Record::decode(c.layout, bytes.constData());
    return Status::ok();
}

Status Catalogue::WriteRecord(int n, long long record, const Record& rec)
{
    Slot* sl = slot(n);
    if (!sl || record < 1)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    if (!writable(sl->cat))
        return refuseWrite(sl->cat);
    const Category& c = category(sl->cat);
    const qint64 offset = (record - 1) * c.recordLength;
    const QByteArray bytes = rec.encoded(c.layout);

    // Keep what is there, so a failed write can be undone.
    QByteArray old(c.recordLength, Qt::Uninitialized);
    qint64 got = 0;
    Status s = sl->file->readAt(offset, old.data(), c.recordLength, &got);
    if (!s.isOk())
        return s;
    old.truncate(got);

    s = sl->file->writeAt(offset, bytes.constData(), bytes.size());
    if (s.isOk())
        s = sl->file->sync();
    if (!s.isOk()) {
        if (got == c.recordLength)
            (void)sl->file->writeAt(offset, old.constData(), old.size());
        else
            (void)sl->file->truncate(offset);
        (void)sl->file->sync();
    }
    return s;
}

Status Catalogue::AppendRecord(int cat, const Record& rec)
{
    if (!writable(cat))
        return refuseWrite(cat);
    Slot* sl = slot(kShownSlot);
    if (!sl || sl->cat != cat)
        return Status::ioError(QStringLiteral("Il file della sezione non è aperto."));
    if (full(cat))
        return refuseFull(cat);
    const Category& c = category(cat);
    const qint64 offset = fileRecords_[cat] * c.recordLength;
    const QByteArray bytes = rec.encoded(c.layout);
    Status s = sl->file->writeAt(offset, bytes.constData(), bytes.size());
    if (s.isOk())
        s = sl->file->sync();
    if (!s.isOk()) {
        // Leave no partial record behind.
        (void)sl->file->truncate(offset);
        (void)sl->file->sync();
        return s;
    }
    setFileRecords(cat, fileRecords_[cat] + 1);
    return Status::ok();
}

void Catalogue::CloseFile(int n)
{
    slots_.erase(n);
}

void Catalogue::CloseAllFiles()
{
    slots_.clear();
}

Status Catalogue::scanTitles(int n, long long count, const TitleVisitor& fn)
{
    return scanRecords(n, count, fn);
}

Status Catalogue::fileSize(int n, qint64* bytes)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    return sl->file->size(bytes);
}

Status Catalogue::scanRecords(int n, long long count, const RecordVisitor& fn)
{
    const int cat = slotCategory(n);
    const int len = cat >= 0 ? category(cat).recordLength : 0;
    return scanRecordBlocks(n, count, [&](long long first, const char* records, qint64 whole) {
        for (qint64 i = 0; i < whole; ++i)
            fn(first + i, records + i * len);
    });
}

Status Catalogue::scanRecordBlocks(int n, long long count, const BlockVisitor& fn)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const int len = category(sl->cat).recordLength;
    const qint64 per = std::max<qint64>(1, kScanBytes / len);
    // On a cache line of its own start, so that neither the copy into it
    // nor the reads from it straddle lines more than they must.
    // Not cleared first: every byte looked at was read from the file.
    constexpr size_t kLine = 64;
    const size_t size = static_cast<size_t>(std::min<qint64>(per, std::max<long long>(count, 1)) * len) + kLine;
    const std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(size);
    char* const block = bytes.get() + (kLine - reinterpret_cast<uintptr_t>(bytes.get()) % kLine) % kLine;
    for (long long first = 0; first < count; first += per) {
        const qint64 want = std::min<qint64>(per, count - first);
        qint64 got = 0;
        Status s = sl->file->readAt(first * len, block, want * len, &got);
        if (!s.isOk())
            return s;
        const qint64 whole = got / len;
        if (whole > 0)
            fn(first, block, whole);
        if (whole < want)
            break;  // the file is shorter than counted
    }
    return Status::ok();
}

Status Catalogue::locate(int n, const QByteArray& titleField, long long* recordNumber)
{
    const int cat = slotCategory(n);
    if (cat < 0)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const QByteArray key = fitField(titleField, kTitleFieldWidth);
    const long long hint = recordNumberOf(key);
    Record r;
    if (hint >= 1 && hint <= fileRecords_[cat] && ReadRecord(n, hint, &r).isOk() && r.title == key) {
        *recordNumber = hint;
        return Status::ok();
    }
    long long found = 0;
    Status s = scanTitles(n, fileRecords_[cat], [&](long long i, const char* title) {
        if (found == 0 && std::memcmp(title, key.constData(), kTitleFieldWidth) == 0)
            found = i + 1;
    });
    if (!s.isOk())
        return s;
    if (found == 0)
        return Status::error(Status::Code::NotFound, QStringLiteral("L'elemento non è più nel file."));
    *recordNumber = found;
    return Status::ok();
}

Status Catalogue::countMatches(int cat, const QString& needle, int* matches)
{
    *matches = 0;
    Status s = openAndCount(cat, kSearchSlot);
    if (s.isOk()) {
        const TitleMatcher matcher(needle);
        int found = 0;
        if (!matcher.impossible())
            s = scanTitles(kSearchSlot, fileRecords_[cat], [&](long long, const char* title) {
                if (matcher.matches(title))
                    ++found;
            });
        *matches = found;
    }
    CloseFile(kSearchSlot);
    return s;
}

Status Catalogue::copyRecords(int cat, File* src, long long total, long long drop, bool renumber, File* dst,
                              long long* written)
{
    const int len = category(cat).recordLength;
    const qint64 per = recordsPerBlock(len);
    // Not cleared first: every byte written was read from the file. A
    // second buffer only where records change on the way.
    const auto size = static_cast<size_t>(std::min<qint64>(per, std::max<long long>(total, 1)) * len);
    const auto in = std::make_unique_for_overwrite<char[]>(size);
    const auto out = std::make_unique_for_overwrite<char[]>(drop >= 0 || renumber ? size : 0);
    long long pos = 0;
    for (long long first = 0; first < total; first += per) {
        const qint64 want = std::min<qint64>(per, total - first);
        qint64 got = 0;
        Status s = src->readAt(first * len, in.get(), want * len, &got);
        if (!s.isOk())
            return s;
        if (got != want * len)
            return Status::error(Status::Code::Corrupt, QStringLiteral("Il file si è accorciato durante la lettura."));
        if (drop < 0 && !renumber) {
            s = dst->writeAt(pos * len, in.get(), got);
            if (!s.isOk())
                return s;
            pos += want;
            continue;
        }
        qint64 kept = 0;
        for (qint64 i = 0; i < want; ++i) {
            if (first + i == drop)
                continue;
            char* rec = out.get() + kept * len;
            std::memcpy(rec, in.get() + i * len, static_cast<size_t>(len));
            if (renumber) {
                const QByteArray tag = TagBuffer(pos + kept);
                std::memcpy(rec + kTitleWidth, tag.constData(), kTagWidth);
            }
            ++kept;
        }
        s = dst->writeAt(pos * len, out.get(), kept * len);
        if (!s.isOk())
            return s;
        pos += kept;
    }
    *written = pos;
    return Status::ok();
}

Status Catalogue::findRecordToDrop(int cat, File* src, long long total, const QByteArray& titleField,
                                   long long recordNumber, long long* drop)
{
    // Which record goes: the one named, if it still holds that title; else the
    // first that does. Two records with the same TitleField lose only one.
    const int len = category(cat).recordLength;
    auto sameTitle = [&](const char* rec) { return std::memcmp(rec, titleField.constData(), kTitleFieldWidth) == 0; };
    *drop = -1;
    if (recordNumber >= 1 && recordNumber <= total) {
        QByteArray rec(kTitleFieldWidth, Qt::Uninitialized);
        qint64 got = 0;
        Status s = src->readAt((recordNumber - 1) * len, rec.data(), kTitleFieldWidth, &got);
        if (!s.isOk())
            return s;
        if (got == kTitleFieldWidth && sameTitle(rec.constData())) {
            *drop = recordNumber - 1;
            return Status::ok();
        }
    }
    const qint64 per = recordsPerBlock(len);
    std::vector<char> in(static_cast<size_t>(per * len));
    for (long long first = 0; first < total && *drop < 0; first += per) {
        const qint64 want = std::min<qint64>(per, total - first);
        qint64 got = 0;
        Status s = src->readAt(first * len, in.data(), want * len, &got);
        if (!s.isOk())
            return s;
        for (qint64 i = 0; i < got / len && *drop < 0; ++i)
            if (sameTitle(in.data() + i * len))
                *drop = first + i;
    }
    if (*drop < 0)
        return Status::error(Status::Code::NotFound, QStringLiteral("L'elemento da rimuovere non è più nel file."));
    return Status::ok();
}

Status Catalogue::renameFrom(const std::vector<std::pair<QString, QString>>& moves, int* done)
{
    // Back to back, nothing in between.
    for (size_t i = static_cast<size_t>(*done); i < moves.size(); ++i) {
        Status s = env_->rename(moves[i].first, moves[i].second);
        if (!s.isOk())
            return s;
        ++*done;
    }
    return Status::ok();
}

Status Catalogue::syncFolders(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (!folders.contains(folder))
            folders << folder;
    }
    Status s;
    for (const QString& folder : folders)
        if (const Status synced = env_->syncDir(folder); s.isOk())
            s = synced;
    return s;
}

Status Catalogue::rewritePaths(int cat, QString* target, QString* temp) const
{
    QString named;
    Status s = filePath(cat, &named);
    if (!s.isOk())
        return s;
    // A category file that is a symbolic link is replaced where it leads, so
    // the link stays and its file changes; the temporary file is made beside
    // that file, as a rename must stay within one file system.
    if (env_->kind(named) == Env::Kind::Other) {
        // A link that leads nowhere, a pipe, a device: never replaced by a
        // file. Opening it says what it is.
        std::unique_ptr<File> file;
        s = env_->openFile(named, Env::Open::ReadOnly, &file);
        return s.isOk() ? Status::error(Status::Code::Invalid, QStringLiteral("\"%1\" non è un file.").arg(named)) : s;
    }
    *target = env_->resolveLinks(named);
    if (*target == named)
        return resolve(QString::fromLatin1(category(cat).tempFileName), temp);
    *temp = target->left(target->lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(category(cat).tempFileName);
    return Status::ok();
}

Status Catalogue::CompactCategory(int cat, const QByteArray& titleField, long long recordNumber)
{
    if (!writable(cat))
        return refuseWrite(cat);
    Slot* shown = slot(kShownSlot);
    if (!shown || shown->cat != cat)
        return Status::ioError(QStringLiteral("Il file della sezione non è aperto."));
    qint64 bytes = 0;
    RewriteOptions drop;
    drop.renumberTags = true;
    Status s = shown->file->size(&bytes);
    if (s.isOk())
        s = findRecordToDrop(cat, shown->file.get(), wholeRecords(cat, bytes), fitField(titleField, kTitleFieldWidth),
                             recordNumber, &drop.dropRecord);
    if (s.isOk())
        s = beginRewrite(cat, drop);
    return s.isOk() ? commitRewrites() : s;
}

Status Catalogue::measureCategory(int cat, long long* records, qint64* bytes)
{
    QString path;
    Status s = filePath(cat, &path);
    std::unique_ptr<File> file;
    if (s.isOk())
        s = openIfPresent(env_, path, &file);
    qint64 size = 0;
    if (s.isOk() && file)
        s = file->size(&size);
    if (!s.isOk())
        return s;
    *records = wholeRecords(cat, size);
    if (bytes)
        *bytes = size;
    return Status::ok();
}

Status Catalogue::beginRewrite(int cat, RewriteOptions options)
{
    if (readOnly_)
        return refuseWrite();
    if (recovery_.outcome == Recovery::Outcome::Pending)
        return Status::error(Status::Code::Invalid,
                             QStringLiteral("Un'operazione interrotta non è ancora stata completata: %1")
                                 .arg(recovery_.failure.message()));
    if (staged_.count(cat))
        return Status::error(Status::Code::Invalid,
                             QStringLiteral("La sezione %1 è già in riscrittura.").arg(category(cat).name()));
    const Category& c = category(cat);
    Staged st;
    st.keepTail = options.keepPartialTail;
    Status s = rewritePaths(cat, &st.target, &st.temp);
    if (!s.isOk())
        return s;
    if (env_->kind(st.target) != Env::Kind::Missing && !env_->canWrite(st.target))
        return refuseWrite(cat);

    // The category as it is now, read through a file of its own; a missing
    // file is an empty category and is not created.
    std::unique_ptr<File> src;
    qint64 bytes = 0;
    s = openIfPresent(env_, st.target, &src);
    if (s.isOk() && src)
        s = src->size(&bytes);
    if (!s.isOk())
        return s;

    // The temporary file starts empty, whatever an interrupted run left there.
    s = env_->openFile(st.temp, Env::Open::ReadWriteTruncate, &st.file);
    if (!s.isOk())
        return s;
    if (src)
        s = env_->copyPermissions(st.target, st.temp);
    const long long total = wholeRecords(cat, bytes);
    if (src && s.isOk())
        s = copyRecords(cat, src.get(), total, options.dropRecord, options.renumberTags, st.file.get(), &st.records);
    st.bytes = st.records * c.recordLength;
    const qint64 tail = bytes - total * c.recordLength;
    if (s.isOk() && options.keepPartialTail && tail > 0) {
        QByteArray rest(tail, Qt::Uninitialized);
        qint64 got = 0;
        s = src->readAt(total * c.recordLength, rest.data(), tail, &got);
        if (s.isOk())
            s = st.file->writeAt(st.bytes, rest.constData(), got);
        st.bytes += got;
    }
    if (!s.isOk()) {
        st.file.reset();
        (void)env_->remove(st.temp);
        return s;
    }
    staged_.emplace(cat, std::move(st));
    return Status::ok();
}

long long Catalogue::stagedRecords(int cat) const
{
    auto it = staged_.find(cat);
    return it == staged_.end() ? 0 : it->second.records + it->second.pending.size() / category(cat).recordLength;
}

Status Catalogue::stageRecords(int cat, const QByteArray& records)
{
    const int len = category(cat).recordLength;
    Staged* st = nullptr;
    Status s = makeRoom(cat, records.size() % len == 0 ? records.size() / len : -1, &st);
    if (!s.isOk())
        return s;
    if (!st->pending.isEmpty()) {
        st->pending += records;
        return writePending(cat, *st, false);
    }
    // Nothing waits before them: written as they are, without a copy.
    s = st->file->writeAt(st->bytes, records.constData(), records.size());
    if (s.isOk()) {
        st->bytes += records.size();
        st->records += records.size() / len;
    }
    return s;
}

Status Catalogue::stageRecord(int cat, const Record& record)
{
    Staged* st = nullptr;
    Status s = makeRoom(cat, 1, &st);
    if (!s.isOk())
        return s;
    const qsizetype at = st->pending.size();
    st->pending.resize(at + category(cat).recordLength);
    record.encode(category(cat).layout, st->pending.data() + at);
    return writePending(cat, *st, false);
}

Status Catalogue::makeRoom(int cat, qsizetype records, Staged** staged)
{
    auto it = staged_.find(cat);
    if (it == staged_.end() || it->second.keepTail || records < 0)
        return Status::error(
            Status::Code::Invalid,
            QStringLiteral("Elementi non accettati dalla riscrittura della sezione %1.").arg(category(cat).name()));
    const long long after = stagedRecords(cat) + records;
    if (after > kMaxRecords)
        return Status::error(Status::Code::TooLarge,
                             QStringLiteral("La sezione %1 conterrebbe %2 elementi, oltre il massimo possibile (%3).")
                                 .arg(category(cat).name())
                                 .arg(after)
                                 .arg(kMaxRecords));
    *staged = &it->second;
    return Status::ok();
}

Status Catalogue::writePending(int cat, Staged& st, bool all)
{
    if (st.pending.isEmpty() || (!all && st.pending.size() < kBlockBytes))
        return Status::ok();
    Status s = st.file->writeAt(st.bytes, st.pending.constData(), st.pending.size());
    if (s.isOk()) {
        st.bytes += st.pending.size();
        st.records += st.pending.size() / category(cat).recordLength;
        st.pending.truncate(0);
    }
    return s;
}

Status Catalogue::commitRewrites(const QString& what)
{
    // Every temporary file complete and on the disk before the first rename.
    Status s;
    for (auto& [cat, st] : staged_) {
        s = writePending(cat, st, true);
        if (s.isOk())
            s = st.file->sync();
        if (!s.isOk()) {
            abandonRewrites();
            return s;
        }
    }
    std::vector<std::pair<QString, QString>> moves;
    std::vector<int> cats;
    QStringList temps, targets;
    for (auto& [cat, st] : staged_) {
        st.file.reset();
        moves.emplace_back(st.temp, st.target);
        cats.push_back(cat);
        temps << st.temp;
        targets << st.target;
    }
    // One rename replaces one category atomically; more need the record.
    const bool journaled = moves.size() > 1;
    if (journaled)
        s = writeJournal(what, cats);
    const std::map<int, Staged> done = std::move(staged_);
    staged_.clear();

    int renamed = 0;
    if (s.isOk())
        s = renameFrom(moves, &renamed);
    if (!s.isOk() && renamed == 0)
        return undoCommit(temps, journaled, s);
    if (!s.isOk()) {
        // Some categories are new already: the rest must follow.
        const Status again = renameFrom(moves, &renamed);
        if (again.isOk())
            s = Status::ok();
    }
    const bool all = renamed == static_cast<int>(moves.size());
    Status flushed = all ? syncFolders(targets) : Status::ok();

    std::vector<std::pair<int, int>> reopen;  // slot, category
    for (int i = 0; i < renamed; ++i) {
        const int cat = cats[static_cast<size_t>(i)];
        setFileRecords(cat, done.at(cat).records);
        for (const auto& [n, sl] : slots_)
            if (sl.cat == cat && sl.file)
                reopen.emplace_back(n, cat);
    }
    // A slot on a replaced category still reads the old file: open the new one.
    Status opened;
    for (const auto& [n, cat] : reopen)
        if (const Status o = OpenCategoryFile(cat, n); opened.isOk())
            opened = o;
    if (all) {
        // The record goes last of all, once the renames are on the disk: a
        // kill at any step before leaves it for the next start-up to see the
        // commit through and say so. (Its removal needs no flush: should a
        // power cut bring it back, it names renames already made.)
        if (flushed.isOk() && journaled)
            flushed = env_->remove(journalPath());
        if (!flushed.isOk())
            s = Status::error(Status::Code::Unconfirmed, flushed.message());
    }
    if (s.isOk())
        s = opened;
    if (!all) {
        QStringList replaced, kept;
        for (size_t i = 0; i < cats.size(); ++i)
            (static_cast<int>(i) < renamed ? replaced : kept) << category(cats[i]).name();
        return Status::error(
            Status::Code::Unconfirmed,
            QStringLiteral("%1 Sezioni già sostituite: %2; sezioni non ancora sostituite: %3. "
                           "Alla prossima apertura il catalogo completerà l'operazione.")
                .arg(s.message(), replaced.join(QStringLiteral(", ")), kept.join(QStringLiteral(", "))));
    }
    return s;
}

Status Catalogue::undoCommit(const QStringList& temps, bool journaled, const Status& why)
{
    // Reported as failed, so no start-up may complete it: the record goes
    // first and must be gone for good; then the temporary files. Should the
    // record stay, removing the temporary files makes it name nothing whole,
    // which a start-up undoes.
    Status gone = journaled ? env_->remove(journalPath()) : Status::ok();
    if (gone.isOk() && journaled)
        gone = env_->syncDir(dataDir_);
    bool tempsGone = true;
    for (const QString& temp : temps)
        tempsGone = env_->remove(temp).isOk() && tempsGone;
    if (gone.isOk() || tempsGone)
        return why;
    return Status::error(why.code(), QStringLiteral("%1 Non è stato possibile annullare del tutto l'operazione: alla "
                                                    "prossima apertura il catalogo la completerà o la annullerà, "
                                                    "e lo dirà.")
                                         .arg(why.message()));
}

QString Catalogue::journalPath() const
{
    return dataDir_ + QLatin1Char('/') + QLatin1String(Journal::kFileName);
}

Status Catalogue::writeJournal(const QString& what, const std::vector<int>& cats)
{
    Journal::Commit record;
    record.what = what;
    QStringList folders{journalPath()};
    Status s;
    for (const int cat : cats) {
        const Staged& st = staged_.at(cat);
        QString id;
        if (s.isOk())
            s = env_->fileIdentity(st.temp, &id);
        record.entries.push_back({cat, st.bytes, id, st.temp, st.target});
        folders << st.temp;
    }
    const QByteArray bytes = Journal::encode(record);
    std::unique_ptr<File> file;
    if (s.isOk())
        s = env_->openFile(journalPath(), Env::Open::ReadWriteTruncate, &file);
    if (s.isOk())
        s = file->writeAt(0, bytes.constData(), bytes.size());
    if (s.isOk())
        s = file->sync();
    // The names of the record and of the temporary files on the disk too.
    if (s.isOk())
        s = syncFolders(folders);
    return s;
}

void Catalogue::abandonRewrites()
{
    for (auto& [cat, st] : staged_) {
        st.file.reset();
        (void)env_->remove(st.temp);
    }
    staged_.clear();
}

// ---- Recovery at start-up ----
//
// The folder lock is held: no other commit can be running, so a commit
// record or a temporary file found now was left by one that was killed.

void Catalogue::recover()
{
    recovery_ = Recovery();
    const bool canWrite = env_->canWrite(dataDir_);
    completeOrUndo(canWrite);
    clearLeftovers(canWrite && recovery_.outcome != Recovery::Outcome::Pending);
}

namespace {

// The length of a file, read without creating it.
Status lengthOf(Env* env, const QString& path, qint64* bytes)
{
    std::unique_ptr<File> file;
    Status s = env->openFile(path, Env::Open::ReadOnly, &file);
    return s.isOk() ? file->size(bytes) : s;
}

}  // namespace

void Catalogue::completeOrUndo(bool canWrite)
{
    if (env_->kind(journalPath()) == Env::Kind::Missing)
        return;
    Recovery& r = recovery_;
    r.outcome = Recovery::Outcome::Pending;
    std::unique_ptr<File> file;
    qint64 size = 0, got = 0;
    QByteArray bytes;
    r.failure = env_->openFile(journalPath(), Env::Open::ReadOnly, &file);
    if (r.failure.isOk())
        r.failure = file->size(&size);
    if (r.failure.isOk()) {
        bytes.resize(std::min<qint64>(size, 1 << 20));
        r.failure = file->readAt(0, bytes.data(), bytes.size(), &got);
        bytes.truncate(got);
    }
    file.reset();
    if (!r.failure.isOk())
        return;
    Journal::Commit record;
    bool whole = Journal::decode(bytes, &record);
    r.what = record.what;
    for (const Journal::Entry& e : record.entries)
        r.categories << category(e.cat).name();

    // Whether each rename is still to be made (its temporary file whole) or
    // made already (the category file has the new length). Only the paths a
    // rewrite of that category uses now are ever touched, whatever the
    // record says.
    std::vector<std::pair<QString, QString>> moves;
    bool anyRenamed = false;
    for (const Journal::Entry& e : record.entries) {
        QString target, temp, tempId, targetId;
        qint64 bytesNow = -1;
        if (!rewritePaths(e.cat, &target, &temp).isOk() || target != e.target || temp != e.temp) {
            whole = false;
        } else if (env_->fileIdentity(target, &targetId).isOk() && targetId == e.identity) {
            anyRenamed = true;
        } else if (env_->fileIdentity(temp, &tempId).isOk() && tempId == e.identity &&
                   lengthOf(env_, temp, &bytesNow).isOk() && bytesNow == e.bytes) {
            moves.emplace_back(temp, target);
        } else {
            whole = false;
        }
    }
    if (!canWrite) {
        r.failure = Status::error(Status::Code::Denied, QStringLiteral("la cartella dei dati non si può scrivere"));
        return;
    }
    if (!whole && anyRenamed) {
        r.failure = Status::error(
            Status::Code::Corrupt,
            QStringLiteral("il file \"%1\" non corrisponde ai file che nomina").arg(QLatin1String(Journal::kFileName)));
        return;
    }
    QStringList targets;
    for (const auto& move : moves)
        targets << move.second;
    int done = 0;
    r.failure = whole ? renameFrom(moves, &done) : Status::ok();
    if (r.failure.isOk() && whole)
        r.failure = syncFolders(targets);
    // Undone: the temporary files go with the other leftovers.
    if (r.failure.isOk())
        r.failure = env_->remove(journalPath());
    if (r.failure.isOk())
        r.outcome = whole ? Recovery::Outcome::Completed : Recovery::Outcome::Undone;
}

void Catalogue::clearLeftovers(bool canWrite)
{
    Recovery& r = recovery_;
    bool removed = true;
    for (const Category& c : CategoryTable()) {
        QString target, temp;
        if (!rewritePaths(c.panelIndex, &target, &temp).isOk() || env_->kind(temp) != Env::Kind::File)
            continue;
        qint64 bytes = 0;
        (void)lengthOf(env_, temp, &bytes);
        r.leftovers << (temp.startsWith(dataDir_ + QLatin1Char('/')) ? temp.mid(dataDir_.size() + 1) : temp);
        r.leftoverBytes += bytes;
        const Status s = canWrite ? env_->remove(temp) : Status::ok();
        removed = removed && canWrite && s.isOk();
        if (!s.isOk() && r.failure.isOk())
            r.failure = s;
    }
    r.leftoversRemoved = removed && !r.leftovers.isEmpty();
}

QString Catalogue::Recovery::text() const
{
    const QString op = what.isEmpty() ? QStringLiteral("Un'operazione interrotta")
                                      : QStringLiteral("Un'operazione interrotta (%1)").arg(what);
    QStringList lines;
    switch (outcome) {
    case Outcome::None: break;
    case Outcome::Completed:
        lines << QStringLiteral(
                     "%1 è stata completata ora: le sezioni %2 hanno tutte il contenuto nuovo. "
                     "Non va ripetuta.")
                     .arg(op, categories.join(QStringLiteral(", ")));
        break;
    case Outcome::Undone:
        lines << QStringLiteral("%1 è stata annullata: nessuna sezione è cambiata, la si può ripetere.").arg(op);
        break;
    case Outcome::Pending:
        lines << QStringLiteral(
                     "%1 sulle sezioni %2 non si è potuta né completare né annullare (%3): quelle "
                     "sezioni possono avere in parte il contenuto vecchio e in parte il nuovo. "
                     "Riaprire il catalogo dove si può scrivere per completarla.")
                     .arg(op, categories.join(QStringLiteral(", ")), failure.message());
        break;
    }
    if (!leftovers.isEmpty()) {
        const QString size = leftoverBytes >= 1000000
                                 ? QStringLiteral("%1 MB").arg(double(leftoverBytes) / 1e6, 0, 'f', 1)
                                 : QStringLiteral("%1 byte").arg(leftoverBytes);
        const QString files = QStringLiteral("%1 (%2)").arg(leftovers.join(QStringLiteral(", ")), size);
        if (leftoversRemoved)
            lines << (outcome == Outcome::None
                          ? QStringLiteral("Rimossi i file temporanei lasciati da un'operazione interrotta prima "
                                           "che cambiasse qualcosa: %1. Nessuna sezione è cambiata.")
                                .arg(files)
                          : QStringLiteral("Rimossi i file temporanei: %1.").arg(files));
        else
            lines << QStringLiteral("File temporanei lasciati da un'operazione interrotta, rimasti al loro posto: %1.")
                         .arg(files);
    }
    if (outcome != Outcome::Pending && !failure.isOk())
        lines << failure.message();
    return lines.join(QLatin1Char('\n'));
}
