#pragma once
// The category files and everything kept about them while the program runs:
// the numbered file slots, each category's RecordCount and record buffer, and
// the TransferRecord of copy and move.
//
// Slot 1 holds the file of the category that is shown; slot 50 the file the
// search across all categories is scanning. (Slot 2 is the temporary file's
// number; a compaction now writes it through the staged rewrite below.) Nothing is cached between commands: every
// command reads what it needs from the files again.
//
// Every write the store reports as done has been flushed to the disk. A failed
// write leaves the file as it was (whole records only) and says why.
#include "CategoryTable.h"
#include "Env.h"
#include "Record.h"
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
    static constexpr int kShownSlot = 1;
    static constexpr int kTempSlot = 2;
    static constexpr int kSearchSlot = 50;

    // `env` must outlive the catalogue. The data folder is "zibaldon" inside
    // baseDir, found without regard to letter case.
    explicit Catalogue(Env* env = Env::standard(), QString baseDir = QStringLiteral("."));
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Start-up: makes the data folder when it is missing, locks it against a
    // second copy of the program (Busy), opens Review in slot 1 and counts it.
    // Read-only: a missing data folder is NotFound and nothing is made.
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
    // file, as every write the catalogue refuses and the window tell it.
    Status refuseWrite(int cat = -1) const;

    Status OpenCategoryFile(int cat, int slot);
    Status CountRecords(int cat, int slot);
    // OpenCategoryFile, then CountRecords: how a command starts on a category.
    Status openAndCount(int cat, int slot);
    Status ReadRecord(int slot, long long n, Record* out);
    Status WriteRecord(int slot, long long n, const Record& record);
    // Writes record RecordCount + 1 of slot 1 and counts it. Refused (TooLarge)
    // when the category already holds the most records its counter can number.
    Status AppendRecord(int cat, const Record& record);
    void CloseFile(int slot);
    void CloseAllFiles();

    // Rewrites the category (its file in slot 1) without record `recordNumber`,
    // whose TitleField must equal `titleField`; when it does not (the file was
    // changed meanwhile), the first record with that TitleField goes instead.
    // The remaining tags are renumbered and a partial record at the end is
    // dropped. It is the staged rewrite below with one record left out: on a
    // failure before the rename the old file stays as it was and slot 1 holds
    // it; Unconfirmed when the file was replaced but the folder flush failed.
    Status CompactCategory(int cat, const QByteArray& titleField, long long recordNumber);

    // ---- Replacing whole categories, one or several at once ----
    //
    // beginRewrite() empties the category's temporary file (its name in the
    // category table) and copies the category's whole records into it;
    // stageRecords() adds records after them; commitRewrites() writes what
    // is left, flushes every temporary file to the disk and only then renames
    // each over its category file, then flushes the folder. Until the first
    // rename every category file is as it was: a failure before it removes
    // the temporary files and changes nothing, as does abandonRewrites() (and
    // the destructor). Refused (ReadOnly) in read-only mode. Records are
    // flushed once per file, never one by one.
    //
    // Several categories are replaced all or nothing, even when the process
    // is killed at any instant: before the first rename a commit record
    // (Journal.h) is written and flushed in the data folder, and it is
    // removed after the last rename has been flushed. The next startUp()
    // completes or undoes what a kill interrupted (see recovery()). A failed
    // rename after others is tried once more; if it fails again the record
    // stays for the next start-up to complete, and the message says so.
    // Once every category is replaced, a failed flush of the folder is
    // Unconfirmed: the new contents are in place, the disk did not confirm.
    struct RewriteOptions {
        bool renumberTags = false;     // each record's tag set to its position
        bool keepPartialTail = false;  // a partial record at the end is kept (then nothing can be added)
        long long dropRecord = -1;     // this record (from 0) is left out
    };
    Status beginRewrite(int cat, RewriteOptions options);
    // Whole records of the category's layout, after those already staged.
    // TooLarge when the category would hold more than kMaxRecords. Written
    // to the temporary file at once, as one write, unless records staged one
    // by one wait before them: a caller that hands over large blocks gets
    // large writes and keeps no copy in memory.
    Status stageRecords(int cat, const QByteArray& records);
    // One record, encoded straight into the staged bytes.
    Status stageRecord(int cat, const Record& record);
    // The records the category will hold once committed (0 when not begun).
    long long stagedRecords(int cat) const;
    // `what` names the operation in the commit record, for the message of a
    // recovery ("importazione di 5 righe da nuovi.csv").
    Status commitRewrites(const QString& what = QString());
    void abandonRewrites();

    // What startUp() found of an interrupted write and what it did about it:
    // a commit record completed or undone, temporary files left behind by a
    // killed rewrite removed. Acted upon whenever the data folder can be
    // written, read-only mode or not; otherwise only reported.
    struct Recovery {
        enum class Outcome {
            None,       // no commit record
            Completed,  // every category of the interrupted commit holds its new content
            Undone,     // the commit record was incomplete: no category changed
            Pending,    // a record was found and could not be acted upon (read-only folder, failure)
        };
        Outcome outcome = Outcome::None;
        QString what;            // the interrupted operation, when its record names it
        QStringList categories;  // the categories the record names
        QStringList leftovers;   // temporary files found, as named on disk
        qint64 leftoverBytes = 0;
        bool leftoversRemoved = false;
        Status failure;  // what went wrong while recovering

        bool found() const { return outcome != Outcome::None || !leftovers.isEmpty(); }
        // One notice for the user, empty when nothing was found.
        QString text() const;
    };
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
    // That refusal (Code::TooLarge), as AppendRecord and the window tell it.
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
    // The same a block at a time: fn gets `records` whole records, one after
    // the other, the first of them record `first` (from 0).
    using BlockVisitor = std::function<void(long long first, const char* records, qint64 count)>;
    Status scanRecordBlocks(int slot, long long count, const BlockVisitor& fn);
    // The length in bytes of the file in the slot, a partial record included.
    Status fileSize(int slot, qint64* bytes);

    // The whole records of a category's file and its length in bytes, read
    // without a slot and without creating the file (a missing one holds none).
    Status measureCategory(int cat, long long* records, qint64* bytes = nullptr);

    // The search across all categories for one category: opens its file in
    // slot 50 (creating it when missing), counts it, counts the titles that
    // contain `needle` (case-insensitive), closes slot 50.
    Status countMatches(int cat, const QString& needle, int* matches);

    QString dataDir() const { return dataDir_; }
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
    Status resolve(const QString& name, QString* path) const;
    Status openPath(int slot, int cat, const QString& path, Env::Open mode);
    // Keeps the records the file holds, and RecordCount as the signed 16-bit
    // counter numbers them: a file of more counts as full.
    void setFileRecords(int cat, long long records);
    // Copies the first `total` records of src to dst from its start, leaving
    // out record index `drop` (-1: none), tags renumbered when asked.
    Status copyRecords(int cat, File* src, long long total, long long drop, bool renumber, File* dst,
                       long long* written);
    Status findRecordToDrop(int cat, File* src, long long total, const QByteArray& titleField, long long recordNumber,
                            long long* drop);
    // The renames of a commit, in order, from the first not yet made;
    // *done counts those made so far.
    Status renameFrom(const std::vector<std::pair<QString, QString>>& moves, int* done);
    // Flushes the folders that hold the given paths.
    Status syncFolders(const QStringList& paths);
    Status writeJournal(const QString& what, const std::vector<int>& cats);
    // A commit that failed before its first rename: nothing changed.
    Status undoCommit(const QStringList& temps, bool journaled, const Status& why);
    QString journalPath() const;
    // startUp's part: the commit record and the temporary files left behind.
    void recover();
    void completeOrUndo(bool canWrite);
    void clearLeftovers(bool canWrite);

    // The file a rewrite of the category replaces and its temporary file.
    Status rewritePaths(int cat, QString* target, QString* temp) const;

    Env* env_;
    bool readOnly_ = false;
    bool createFiles_ = true;
    bool madeDataFolder_ = false;
    Recovery recovery_;
    QString baseDir_;
    QString dataDir_;
    std::unique_ptr<Env::Lock> lock_;
    std::map<int, Slot> slots_;
    struct Staged {
        QString temp, target;
        std::unique_ptr<File> file;  // the temporary file
        qint64 bytes = 0;            // written to it so far
        long long records = 0;       // whole records written so far
        QByteArray pending;          // staged records not yet written
        bool keepTail = false;
    };
    std::map<int, Staged> staged_;  // by category, renamed in tab order
    // The staged category if it can take `records` more (negative: a byte
    // count that is no whole number of records).
    Status makeRoom(int cat, qsizetype records, Staged** staged);
    // Writes the staged bytes once they fill a block, or all of them.
    Status writePending(int cat, Staged& st, bool all);
    std::array<bool, kCategoryCount> fileReadOnly_{};
    std::array<qint16, kCategoryCount> recordCount_{};
    std::array<long long, kCategoryCount> fileRecords_{};
    std::array<Record, kCategoryCount> buffers_{};
    Record transfer_;
};
