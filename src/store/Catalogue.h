#pragma once
// The category files and everything kept about them while the program runs:
// the numbered file slots, each category's RecordCount and record buffer, and
// the TransferRecord of copy and move.
//
// Slot 1 holds the file of the category that is shown; slot 50 the file the
// search across all categories is scanning. Nothing is cached between
// commands: every command reads what it needs from the files again.
//
// Every write the store reports as done has been flushed to the disk, and
// survives a kill or a power cut at any instant: each one is a commit of the
// rewrite engine (RewriteEngine.h), all or nothing, settled by the next open
// (Recovery.h) when it was cut short. A failed write leaves the files as
// they were and says why.
#include "CategoryFiles.h"
#include "CategoryTable.h"
#include "Env.h"
#include "Journal.h"
#include "Record.h"
#include "Recovery.h"
#include "RewriteEngine.h"
#include "Status.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Catalogue {
public:
    using Recovery = ::Recovery;
    using RewriteOptions = RewriteEngine::Options;
    using Operation = Journal::Operation;

    static constexpr int kShownSlot = 1;
    static constexpr int kSearchSlot = 50;
    // Slots kCategorySlots + panel index: one for each category, for a
    // command that reads several categories at once on several threads.
    static constexpr int kCategorySlots = 100;

    // `env` must outlive the catalogue. The data folder is "zibaldon" inside
    // baseDir, found without regard to letter case.
    explicit Catalogue(Env* env = Env::standard(), QString baseDir = QStringLiteral("."));
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Start-up: makes the data folder when it is missing, locks it against a
    // second copy of the program (CatalogueBusy), opens the first category
    // shown (kFirstShown) in slot 1 and counts it.
    // Read-only: a missing data folder is NoCatalogue and nothing is made.
    Status startUp();

    // Read-only mode, chosen before startUp: the same folder lock is taken,
    // files are opened read-only and never created (a missing category file
    // is an empty category), and every write (WriteRecord, AppendRecord,
    // CompactCategory) is refused with Code::ReadOnly, touching nothing.
    // startUp() chooses it by itself when the data folder cannot be written
    // (a read-only medium, no permission).
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    // Whether the category may be changed: the catalogue is not read-only and
    // its file, when last opened, could be opened for writing (a file this
    // user may only read is opened read-only, and its writes are refused).
    bool writable(int cat) const { return !readOnly_ && !fileReadOnly_[cat]; }
    // The refusal of a write to a read-only catalogue (cat < 0) or category
    // file, as every write the catalogue refuses: CatalogueReadOnly or
    // CategoryReadOnly.
    Status refuseWrite(int cat = -1) const;

    Status OpenCategoryFile(int cat, int slot);
    Status CountRecords(int cat, int slot);
    // OpenCategoryFile, then CountRecords: how a command starts on a category.
    Status openAndCount(int cat, int slot);
    Status ReadRecord(int slot, long long n, Record* out);
    // Writes record n of the file in the slot in place. `op` names the
    // operation for the notice of a recovery, should the write be cut short.
    // Unconfirmed: written, but the last flush failed.
    Status WriteRecord(int slot, long long n, const Record& record, const Operation& op = {});
    // Writes record RecordCount + 1 of slot 1 and counts it. Refused
    // (CategoryFull) when the category already holds the most records its
    // counter can number.
    Status AppendRecord(int cat, const Record& record, const Operation& op = {});
    void CloseFile(int slot);
    void CloseAllFiles();

    // Rewrites the category (its file in slot 1) without record `recordNumber`,
    // whose TitleField must equal `titleField`; when it does not (the file was
    // changed meanwhile), the first record with that TitleField goes instead.
    // The remaining tags are renumbered and a partial record at the end is
    // dropped. It is the staged rewrite below with one record left out: on a
    // failure before the rename the old file stays as it was and slot 1 holds
    // it; Unconfirmed when the file was replaced but the folder flush failed.
    Status CompactCategory(int cat, const QByteArray& titleField, long long recordNumber, const Operation& op = {});

    // A move as one commit: `record` appended to category `to`, whose file is
    // in slot 1 and counted (as for AppendRecord), and category `from`
    // rewritten without its record `recordNumber` (found as CompactCategory
    // finds it). Both land or neither: a failure leaves both files as they
    // were; Unconfirmed when the entry moved but the disk did not confirm it
    // (or the next open is to finish the source's rewrite: PartlyReplaced).
    // `to` must differ from `from`.
    Status MoveRecord(int from, const QByteArray& titleField, long long recordNumber, int to, const Record& record,
                      const Operation& op);

    // ---- Replacing whole categories, one or several at once ----
    //
    // beginRewrite() empties the category's temporary file (its name in the
    // category table) and copies the category's whole records into it;
    // stageRecords() adds records after them; commitRewrites() replaces every
    // category begun, all or nothing (RewriteEngine.h), even when the process
    // is killed or the power fails at any instant. Until the first rename
    // every category file is as it was: a failure before it removes the
    // temporary files and changes nothing, as does abandonRewrites() (and
    // the destructor). Refused (ReadOnly) in read-only mode. Records are
    // flushed once per file, never one by one.
    //
    // A failed rename after others is tried once more; if it fails again the
    // commit record stays for the next open to complete (PartlyReplaced).
    // Once every category is replaced, a failed flush of the folder is
    // Unconfirmed: the new contents are in place, the disk did not confirm.
    Status beginRewrite(int cat, RewriteOptions options);
    // Whole records of the category's layout, after those already staged.
    // TooLarge when the category would hold more than kMaxRecords. Written
    // to the temporary file at once, as one write, unless records staged one
    // by one wait before them: a caller that hands over large blocks gets
    // large writes and keeps no copy in memory.
    Status stageRecords(int cat, const QByteArray& records);
    // One record, encoded straight into the staged bytes.
    Status stageRecord(int cat, const Record& record);
    // Says the category's last records are staged, so its temporary file
    // can be flushed while the caller goes on; it takes no more records.
    Status finishStaging(int cat) { return engine_.finishStaging(cat); }
    // The records the category will hold once committed (0 when not begun).
    long long stagedRecords(int cat) const { return engine_.stagedRecords(cat); }
    // `op` names the operation in the commit record, for the notice of a
    // recovery.
    Status commitRewrites(const Operation& op = {});
    void abandonRewrites() { engine_.abandon(); }

    // What startUp() found of an interrupted write and what it did about it
    // (Recovery.h). Acted upon whenever the data folder can be written,
    // read-only mode or not; otherwise only reported.
    const Recovery& recovery() const { return recovery_; }

    // When false, no category file is ever created by opening it: a missing
    // one opens as an empty category that cannot be written, as in read-only
    // mode (rewrites still create what they commit). For commands that must
    // leave no file behind when they write nothing. Chosen before startUp.
    void setCreateCategoryFiles(bool create) { createFiles_ = create; }

    // The record (from 1) of the file in the slot that holds titleField: the
    // one its tag names when it does, else the first that does (a file whose
    // tags lost step with their positions). NotFound when none does.
    Status locate(int slot, const QByteArray& titleField, long long* recordNumber);

    // The number of whole records, as a signed 16-bit counter. A file of more
    // records than the counter can hold counts as full (see overLimit).
    qint16 RecordCount(int cat) const { return recordCount_[cat]; }
    // The records the file really holds when last counted.
    long long fileRecords(int cat) const { return fileRecords_[cat]; }
    bool overLimit(int cat) const { return fileRecords_[cat] > kMaxRecords; }
    // No record can be appended: AppendRecord refuses with refuseFull.
    bool full(int cat) const { return fileRecords_[cat] >= kMaxRecords; }
    // That refusal (CategoryFull), as AppendRecord and the window give it.
    Status refuseFull(int cat) const;

    Record& buffer(int cat) { return buffers_[cat]; }
    Record& transfer() { return transfer_; }

    // Which category's file a slot holds, -1 when the slot is closed.
    int slotCategory(int slot) const;
    // Whether the slot holds, in place of a category file that does not
    // exist, the empty category that opening gives without creating it.
    bool slotFileMissing(int slot) const;

    // Calls fn(index, titleField) for the first `count` records of the file in
    // the slot, in file order, reading large blocks and looking at the titles only.
    using TitleVisitor = std::function<void(long long index, const char* titleField)>;
    Status scanTitles(int slot, long long count, const TitleVisitor& fn);
    // The same for whole records: fn gets the record's recordLength bytes.
    using RecordVisitor = std::function<void(long long index, const char* record)>;
    Status scanRecords(int slot, long long count, const RecordVisitor& fn);
    // The same a block at a time, for the records from `from` up to
    // `count`: fn gets `records` whole records, one after the other, the
    // first of them record `first` (from 0). Several threads may scan at
    // once, one slot or several (a scan only reads), while no slot is opened
    // or closed.
    using BlockVisitor = std::function<void(long long first, const char* records, qint64 count)>;
    Status scanRecordBlocks(int slot, long long count, const BlockVisitor& fn, long long from = 0);
    // The length in bytes of the file in the slot, a partial record included.
    Status fileSize(int slot, qint64* bytes);

    // The whole records of a category's file and its length in bytes, read
    // without a slot and without creating the file (a missing one holds none).
    Status measureCategory(int cat, long long* records, qint64* bytes = nullptr);

    // The search across all categories for one category: opens its file in
    // slot 50 (creating it when missing), counts it, counts the titles that
    // contain `needle` (case-insensitive), closes slot 50.
    Status countMatches(int cat, const QString& needle, int* matches);

    QString dataDir() const { return files_.dataDir(); }
    // Whether startUp() made the data folder (it was missing).
    bool madeDataFolder() const { return madeDataFolder_; }
    // The category file as named on disk (an existing name that differs only
    // in letter case is the same file).
    Status filePath(int cat, QString* path) const;

private:
    struct Slot {
        int cat = -1;
        std::unique_ptr<File> file;
        bool missing = false;  // file stands in for a category file that does not exist
    };
    Slot* slot(int n);
    Status openPath(int slot, int cat, const QString& path, Env::Open mode);
    // Keeps the records the file holds, and RecordCount as the signed 16-bit
    // counter numbers them: a file of more counts as full.
    void setFileRecords(int cat, long long records);
    Status findRecordToDrop(int cat, File* src, long long total, const QByteArray& titleField, long long recordNumber,
                            long long* drop);
    // Whether a commit may start: nothing is read-only, no commit record of
    // an interrupted write is left unsettled.
    Status mayCommit(int cat);
    // The rewrite of `cat` begun in the engine, its paths checked.
    Status beginIn(int cat, const RewriteOptions& options);
    // Commits what the engine holds; counts follow the categories changed
    // (`appendedTo` gains a record when its write lands), and slots on a
    // replaced category read its new file.
    Status commit(const Operation& op, int appendedTo = -1);

    Env* env_;
    bool readOnly_ = false;
    bool createFiles_ = true;
    bool madeDataFolder_ = false;
    Recovery recovery_;
    QString baseDir_;
    CategoryFiles files_;
    RewriteEngine engine_{env_, &files_};
    std::unique_ptr<Env::Lock> lock_;
    std::map<int, Slot> slots_;
    std::array<bool, kCategoryCount> fileReadOnly_{};
    std::array<qint16, kCategoryCount> recordCount_{};
    std::array<long long, kCategoryCount> fileRecords_{};
    std::array<Record, kCategoryCount> buffers_{};
    Record transfer_;
};
