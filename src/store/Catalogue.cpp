/*
 * Keeps each category as a file of fixed-length records, read through numbered slots and changed
 * only through commits of engine_. startUp has to succeed first: it finds or makes the data
 * folder, locks it, runs the recovery and opens the first category in the shown slot. A change
 * then takes one path: mayCommit decides whether it is allowed, engine_ is given the writes or
 * rewrites, and commit carries them out, corrects the counts and reopens the slots whose file was
 * replaced. Record numbers start at 1, while scans and the index of a record to drop start at 0.
 */
#include "Catalogue.h"

#include "DataFolder.h"
#include "TitleMatcher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Scans read blocks that stay in the processor's cache between being copied
// from the file and being looked at: that makes a search across all
// categories a third faster than blocks of 4 MB.
constexpr qint64 kScanBytes = 256 << 10;

// What a read-only catalogue holds for a category file that does not exist:
// an empty file that cannot be written.
class EmptyFile final : public File {
public:
    // Zero bytes with success is what a read past the end gives, so a scan just stops and
    // ReadRecord answers EntryGone instead of an I/O error.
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
    static Status refused() { return Status::failure(Status::Code::ReadOnly, Status::Kind::FileMissing); }
};

// The whole records in `bytes` of a category's file; a partial record at the
// end is none.
long long wholeRecords(int cat, qint64 bytes)
{
    // The division drops the tail: at 100 bytes a record, 250 bytes hold 2 records, and the next
    // append starts at byte 200, over the partial one.
    return bytes / category(cat).recordLength;
}

}  // namespace

// files_ is built from the member baseDir_, since the parameter has already been moved from. The
// folder name is provisional until startUp knows the one on disk.
Catalogue::Catalogue(Env* env, QString baseDir)
    : env_(env),
      baseDir_(std::move(baseDir)),
      files_(env, baseDir_ + QLatin1Char('/') + QLatin1String(DataFolder::kName))
{
}

Catalogue::~Catalogue()
{
    // Comes before the slots close, because addWrite was given plain pointers to their files.
    abandonRewrites();
    CloseAllFiles();
}

// Null both for a number never used and for a slot without a file, so callers need one check. The
// pointer dies with the slot: CloseFile on the same number, and so any reopening, invalidates it.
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

Status Catalogue::filePath(int cat, QString* path) const
{
    return files_.filePath(cat, path);
}

Status Catalogue::startUp()
{
    QString found;
    Status s = DataFolder::find(env_, baseDir_, &found);
    if (!s.isOk())
        return s;
    // A read-only catalogue must not create anything, so a missing folder is an error here, where
    // a writable one makes it.
    if (found.isEmpty() && readOnly_)
        return Status::failure(Status::Code::NotFound, Status::Kind::NoCatalogue, {.path = dataDir()});
    if (found.isEmpty()) {
        found = QLatin1String(DataFolder::kName);
        s = env_->makeDir(baseDir_ + QLatin1Char('/') + found);
        if (s.isOk())
            s = env_->syncDir(baseDir_);
        if (!s.isOk())
            return s;
        madeDataFolder_ = true;
    }
    // From here on the paths use the name that was found or just made, no longer the one the
    // constructor assumed.
    files_ = CategoryFiles(env_, baseDir_ + QLatin1Char('/') + found);
    if (env_->kind(dataDir()) != Env::Kind::Directory)
        return Status::failure(Status::Code::Invalid, Status::Kind::DataFolderNotAFolder, {.path = dataDir()});
    s = env_->lockDir(dataDir(), &lock_);
    if (!s.isOk())
        return s;
    // A catalogue on a read-only medium, or in a folder this user may not
    // write, is still there to be read.
    const bool canWrite = env_->canWrite(dataDir());
    if (!readOnly_ && !canWrite)
        readOnly_ = true;
    // The folder lock is held: no other commit can be running, so a commit
    // record or a temporary file found now was left by one cut short.
    recovery_ = Recovery::run(env_, files_, canWrite);
    // A recovery that could not settle does not stop the start: its result stays in recovery_,
    // reading goes on, and mayCommit refuses changes while it is unresolved.
    return openAndCount(kFirstShown, kShownSlot);
}

// The old file is closed first, so a failed open leaves slot n empty instead of still showing the
// previous category. As the slot was erased, slots_[n] makes a fresh one and nothing of the old
// state carries over.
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

// Puts the category's file in slot n: writable if possible, read-only if writing is denied, or an
// EmptyFile if there is none and none may be created. Every failure leaves the slot empty.
Status Catalogue::OpenCategoryFile(int cat, int n)
{
    if (env_->kind(dataDir()) != Env::Kind::Directory) {
        CloseFile(n);
        return Status::failure(Status::Code::NotFound, Status::Kind::DataFolderGone, {.path = dataDir()});
    }
    QString path;
    Status s = filePath(cat, &path);
    if (!s.isOk()) {
        CloseFile(n);
        return s;
    }
    // Permissions may have changed since the last opening, so the mark is cleared and has to be
    // earned again below.
    fileReadOnly_[cat] = false;
    if (!readOnly_ && (createFiles_ || env_->kind(path) != Env::Kind::Missing)) {
        s = openPath(n, cat, path, Env::Open::ReadWriteCreate);
        // Only a denial leads to the read-only attempt; success and other errors are final. If
        // that attempt fails too, the denial is returned, not the second error.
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
    s = CategoryFiles::openIfPresent(env_, path, &file);
    if (!s.isOk())
        return s;
    Slot& sl = slots_[n];
    sl.cat = cat;
    // Has to be read before the next line moves the file away; afterwards the pointer is null and
    // every file would count as missing.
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

// A negative category stands for the catalogue as a whole, as beginRewrite asks about it.
Status Catalogue::refuseWrite(int cat) const
{
    if (readOnly_ || cat < 0)
        return Status::failure(Status::Code::ReadOnly, Status::Kind::CatalogueReadOnly);
    return Status::failure(Status::Code::ReadOnly, Status::Kind::CategoryReadOnly, {.category = cat});
}

// The number reported is the one the refused record would have had: with 500 in the file, 501.
Status Catalogue::refuseFull(int cat) const
{
    return Status::failure(Status::Code::TooLarge, Status::Kind::CategoryFull,
                           {.category = cat, .count = fileRecords_[cat], .number = fileRecords_[cat] + 1});
}

// The category must be the one slot n holds, because its record length divides the size of that
// slot's file.
Status Catalogue::CountRecords(int cat, int n)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    qint64 bytes = 0;
    Status s = sl->file->size(&bytes);
    if (!s.isOk())
        return s;
    setFileRecords(cat, wholeRecords(cat, bytes));
    return Status::ok();
}

// Keeps two counts: the true one, from which append positions are worked out, and a qint16 capped
// at kMaxRecords. Without the cap a large count would wrap in the cast: 40000 would become -25536.
void Catalogue::setFileRecords(int cat, long long records)
{
    fileRecords_[cat] = records;
    recordCount_[cat] = static_cast<qint16>(std::min<long long>(records, kMaxRecords));
}

// Record 1 lies at offset 0. A number below 1 skips the read, so nothing is got and it ends in the
// same EntryGone as a number past the end.
Status Catalogue::ReadRecord(int n, long long record, Record* out)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    const Category& c = category(sl->cat);
    QByteArray bytes(c.recordLength, Qt::Uninitialized);
    qint64 got = 0;
    Status s = record >= 1 ? sl->file->readAt((record - 1) * c.recordLength, bytes.data(), c.recordLength, &got)
                           : Status::ok();
    if (!s.isOk())
        return s;
    // The buffer was not initialised, so a short read must not reach the decoding.
    if (got != c.recordLength)
        return Status::failure(Status::Code::NotFound, Status::Kind::EntryGone, {.number = record});
    *out = Record::decode(c.layout, bytes.constData());
    return Status::ok();
}

// Overwrites one record in place, so the count stays as it is. Record 3 of 100-byte records is
// written at byte 200.
Status Catalogue::WriteRecord(int n, long long record, const Record& rec, const Operation& op)
{
    Slot* sl = slot(n);
    if (!sl || record < 1)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    const int cat = sl->cat;
    QString target, temp;
    Status s = mayCommit(cat);
    if (s.isOk())
        s = files_.rewritePaths(cat, &target, &temp);
    if (!s.isOk())
        return s;
    const Category& c = category(cat);
    engine_.addWrite(cat, target, sl->file.get(), (record - 1) * c.recordLength, rec.encoded(c.layout));
    return commit(op);
}

Status Catalogue::AppendRecord(int cat, const Record& rec, const Operation& op)
{
    Slot* sl = slot(kShownSlot);
    // The slot is checked only for a writable category, so that a read-only one gets its proper
    // refusal from mayCommit below. That refusal also keeps a null slot from being used further
    // down.
    if (writable(cat) && (!sl || sl->cat != cat))
        return Status::failure(Status::Code::IOError, Status::Kind::CategoryNotOpen);
    QString target, temp;
    Status s = mayCommit(cat);
    if (s.isOk() && full(cat))
        s = refuseFull(cat);
    if (s.isOk())
        s = files_.rewritePaths(cat, &target, &temp);
    if (!s.isOk())
        return s;
    const Category& c = category(cat);
    // The new record goes right behind the last whole one: with 3 records, at 3 times the record
    // length. Naming the category to commit is what raises its count.
    engine_.addWrite(cat, target, sl->file.get(), fileRecords_[cat] * c.recordLength, rec.encoded(c.layout));
    return commit(op, cat);
}

void Catalogue::CloseFile(int n)
{
    slots_.erase(n);
}

void Catalogue::CloseAllFiles()
{
    slots_.clear();
}

// A record begins with its title field, so the start of the record serves as the title.
Status Catalogue::scanTitles(int n, long long count, const TitleVisitor& fn)
{
    return scanRecords(n, count, fn);
}

Status Catalogue::fileSize(int n, qint64* bytes)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    return sl->file->size(bytes);
}

// Hands over each record with its index from 0, so record number 1 comes as 0. The pointer is good
// only during the call, as the next block overwrites the buffer. Without an open file the length
// is 0, but scanRecordBlocks fails before using it.
Status Catalogue::scanRecords(int n, long long count, const RecordVisitor& fn)
{
    const int cat = slotCategory(n);
    const int len = cat >= 0 ? category(cat).recordLength : 0;
    return scanRecordBlocks(n, count, [&](long long first, const char* records, qint64 whole) {
        for (qint64 i = 0; i < whole; ++i)
            fn(first + i, records + i * len);
    });
}

// Here count is the end index, not the number of records to visit: from 4 with count 10 gives
// indexes 4 to 9. A file shorter than count ends the scan early and still returns success.
Status Catalogue::scanRecordBlocks(int n, long long count, const BlockVisitor& fn, long long from)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    const int len = category(sl->cat).recordLength;
    // At least one record, or a record longer than a block would leave the loop without progress.
    const qint64 per = std::max<qint64>(1, kScanBytes / len);
    // On a cache line of its own start, so that neither the copy into it
    // nor the reads from it straddle lines more than they must.
    // Not cleared first: every byte looked at was read from the file.
    constexpr size_t kLine = 64;
    // A short scan gets a buffer no larger than it needs. The inner maximum keeps the size
    // positive when there is nothing to scan, and the extra line leaves room for the shift below.
    const size_t size = static_cast<size_t>(std::min<qint64>(per, std::max<long long>(count - from, 1)) * len) + kLine;
    const std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(size);
    // An address 16 bytes into a line moves up by 48; the outer remainder turns a shift of 64 into
    // 0 for one already aligned.
    char* const block = bytes.get() + (kLine - reinterpret_cast<uintptr_t>(bytes.get()) % kLine) % kLine;
    for (long long first = from; first < count; first += per) {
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

// Tries the number carried in the title field first and believes it only if the record there has
// the same title. Otherwise, or if that read fails, the whole category is scanned.
Status Catalogue::locate(int n, const QByteArray& titleField, long long* recordNumber)
{
    const int cat = slotCategory(n);
    if (cat < 0)
        return Status::failure(Status::Code::IOError, Status::Kind::NoFileOpen);
    const QByteArray key = fitField(titleField, kTitleFieldWidth);
    const long long hint = recordNumberOf(key);
    Record r;
    if (hint >= 1 && hint <= fileRecords_[cat] && ReadRecord(n, hint, &r).isOk() && r.title == key) {
        *recordNumber = hint;
        return Status::ok();
    }
    long long found = 0;
    // The visitor cannot stop the scan, so the test on found keeps the first of several equal
    // titles. Adding 1 turns the index into a record number and leaves 0 to mean none.
    Status s = scanTitles(n, fileRecords_[cat], [&](long long i, const char* title) {
        if (found == 0 && std::memcmp(title, key.constData(), kTitleFieldWidth) == 0)
            found = i + 1;
    });
    if (!s.isOk())
        return s;
    if (found == 0)
        return Status::failure(Status::Code::NotFound, Status::Kind::EntryGone);
    *recordNumber = found;
    return Status::ok();
}

// Works in a slot of its own, so the shown category stays open. A needle that cannot match gives 0
// without reading a record; a scan that fails part way leaves the matches counted so far beside
// the error.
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

// Sets drop to an index from 0, so record number 7 gives 6, or to -1 with an error. The title must
// already be kTitleFieldWidth bytes long, since that many are compared. It reads from a File and
// not a slot because MoveRecord's source is in none.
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
    const qint64 per = std::max<qint64>(1, kScanBytes / len);
    std::vector<char> in(static_cast<size_t>(per * len));
    // Both loops end at the first hit, so later records with the same title are left alone.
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
        return Status::failure(Status::Code::NotFound, Status::Kind::EntryToRemoveGone);
    return Status::ok();
}

// Removes a record by rewriting the category without it. Later records move up one place, so
// numbers a caller still holds for them are out of date afterwards.
Status Catalogue::CompactCategory(int cat, const QByteArray& titleField, long long recordNumber, const Operation& op)
{
    Slot* shown = slot(kShownSlot);
    if (writable(cat) && (!shown || shown->cat != cat))
        return Status::failure(Status::Code::IOError, Status::Kind::CategoryNotOpen);
    qint64 bytes = 0;
    RewriteOptions drop;
    drop.renumberTags = true;
    Status s = mayCommit(cat);
    if (s.isOk())
        s = shown->file->size(&bytes);
    if (s.isOk())
        s = findRecordToDrop(cat, shown->file.get(), wholeRecords(cat, bytes), fitField(titleField, kTitleFieldWidth),
                             recordNumber, &drop.dropRecord);
    if (s.isOk())
        s = beginIn(cat, drop);
    return s.isOk() ? commit(op) : s;
}

// The removal from one category and the append to the other are staged together and go into a
// single commit. Whatever can refuse the move is asked before the append is added.
Status Catalogue::MoveRecord(int from, const QByteArray& titleField, long long recordNumber, int to,
                             const Record& record, const Operation& op)
{
    Slot* dest = slot(kShownSlot);
    // As in AppendRecord, the slot matters only when both categories are writable; otherwise one
    // of the mayCommit calls below refuses. Moving within one category is refused too, as source
    // and destination would be the same file.
    if (writable(from) && writable(to) && (!dest || dest->cat != to || from == to))
        return Status::failure(Status::Code::IOError, Status::Kind::CategoryNotOpen);
    // The source is found in a file of its own: slot 1 holds the destination.
    QString source, temp, target;
    std::unique_ptr<File> src;
    qint64 bytes = 0;
    RewriteOptions drop;
    drop.renumberTags = true;
    Status s = mayCommit(from);
    if (s.isOk())
        s = mayCommit(to);
    if (s.isOk() && full(to))
        s = refuseFull(to);
    if (s.isOk())
        s = files_.rewritePaths(to, &target, &temp);
    if (s.isOk())
        s = files_.filePath(from, &source);
    if (s.isOk())
        s = env_->openFile(source, Env::Open::ReadOnly, &src);
    if (s.isOk())
        s = src->size(&bytes);
    if (s.isOk())
        s = findRecordToDrop(from, src.get(), wholeRecords(from, bytes), fitField(titleField, kTitleFieldWidth),
                             recordNumber, &drop.dropRecord);
    // The search is done, so the source is closed before its rewrite begins, and on failure as
    // well.
    src.reset();
    if (s.isOk())
        s = beginIn(from, drop);
    if (!s.isOk())
        return s;
    const Category& c = category(to);
    // dest cannot be null here: both categories passed mayCommit, so the check at the top applied.
    engine_.addWrite(to, target, dest->file.get(), fileRecords_[to] * c.recordLength, record.encoded(c.layout));
    return commit(op, to);
}

// Measures without touching slots or the stored counts. A missing file gives 0 records and 0 bytes
// with success; on failure the outputs keep their values, and bytes may be null.
Status Catalogue::measureCategory(int cat, long long* records, qint64* bytes)
{
    QString path;
    Status s = filePath(cat, &path);
    std::unique_ptr<File> file;
    if (s.isOk())
        s = CategoryFiles::openIfPresent(env_, path, &file);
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

// A category of -1 asks only about the catalogue as a whole.
Status Catalogue::mayCommit(int cat)
{
    if (readOnly_ || (cat >= 0 && !writable(cat)))
        return refuseWrite(cat);
    if (recovery_.unresolved())
        return Status::failure(Status::Code::Invalid, Status::Kind::RecoveryUnsettled, {}, recovery_.failure);
    // Once something is staged, settling is skipped: it already ran when the first change was let
    // in.
    return engine_.staging() ? Status::ok() : engine_.settleLeftRecord();
}

Status Catalogue::beginRewrite(int cat, RewriteOptions options)
{
    Status s = mayCommit(-1);
    return s.isOk() ? beginIn(cat, options) : s;
}

Status Catalogue::beginIn(int cat, const RewriteOptions& options)
{
    QString target, temp;
    Status s = files_.rewritePaths(cat, &target, &temp);
    if (!s.isOk())
        return s;
    // Asks the disk, because beginRewrite checks no single category and the read-only mark dates
    // from the last opening. A missing target passes, having no permission to refuse.
    if (env_->kind(target) != Env::Kind::Missing && !env_->canWrite(target))
        return refuseWrite(cat);
    return engine_.begin(cat, target, temp, options);
}

// Belongs between beginRewrite for the same category and commitRewrites.
Status Catalogue::stageRecords(int cat, const QByteArray& records)
{
    return engine_.stageRecords(cat, records);
}

Status Catalogue::stageRecord(int cat, const Record& record)
{
    return engine_.stageRecord(cat, record);
}

Status Catalogue::commitRewrites(const Operation& op)
{
    return commit(op);
}

// The changes listed are applied even when the commit reports an error, so that counts and slots
// follow what was done to the files. Of the categories written in place only appendedTo gains a
// record; an overwrite leaves the count alone.
Status Catalogue::commit(const Operation& op, int appendedTo)
{
    RewriteEngine::Changes changed;
    Status s = engine_.commit(op, &changed);
    for (const int cat : changed.written)
        if (cat == appendedTo)
            setFileRecords(cat, fileRecords_[cat] + 1);
    // Collected first and reopened afterwards: OpenCategoryFile erases and inserts in slots_,
    // which would upset a loop running over it.
    std::vector<std::pair<int, int>> reopen;  // slot, category
    for (const auto& [cat, records] : changed.replaced) {
        setFileRecords(cat, records);
        for (const auto& [n, sl] : slots_)
            if (sl.cat == cat && sl.file)
                reopen.emplace_back(n, cat);
    }
    // A slot on a replaced category still reads the old file: open the new one.
    Status opened;
    // Each slot is tried even after one fails, and the first failure is kept.
    for (const auto& [n, cat] : reopen)
        if (const Status o = OpenCategoryFile(cat, n); opened.isOk())
            opened = o;
    // An error of the commit itself outranks one from reopening.
    return s.isOk() ? opened : s;
}
