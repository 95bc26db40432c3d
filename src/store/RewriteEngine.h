#pragma once
// Every change the store makes to category files, as one commit: whole
// categories replaced through their temporary files, and writes into
// category files in place (an entry added or changed), all or nothing, even
// when the process is killed or the power fails at any instant.
//
// A commit:
//   1. writes what is left of each staged category into its temporary file
//      and flushes it;
//   2. when it changes more than one file, or writes in place, writes and
//      flushes the commit record (Journal.h) and flushes its folder;
//   3. makes the writes in place, each flushed (what was there is kept, so a
//      failed write can be put back);
//   4. renames each temporary file over its category file, in tab order;
//   5. flushes the folders of the files it renamed or made;
//   6. removes the commit record and flushes its folder.
// A failure before the first change (a write in place, a rename) undoes the
// commit: nothing changed, the temporary files and the record are gone. A
// failure after it goes forward: a failed rename is tried once more; what is
// still missing then is left, with the record, for the next open to
// complete (Recovery.h), and the result says so (Unconfirmed). A commit of
// one replaced file needs no record: its rename is atomic.
//
// The staging path takes records in large blocks and writes each temporary
// file front to back; its checksum is that of exactly the bytes written.
// Each block written starts its write-back, so the disk works while the
// caller stages more and step 1's flushes find little left to do. Records
// staged past the first block of a commit are written behind the caller, on
// a writer thread (WriteBehind.h), while the caller makes the next ones: it
// waits only when the writer's few buffers are all in flight; a failed
// write is said by the next stage call or by the commit, and nothing is
// renamed after one. Copying a category's present records (begin()) goes
// the same way when it is more than a block and changes nothing: each block
// is read straight into a writer's buffer and written while the next is
// read (the caller may look at each block on the way, Options::copied). A
// copy that changes records (one left out, tags renumbered) stays on the
// caller's thread, block after block.
#include "CategoryFiles.h"
#include "FileReplacement.h"
#include "Journal.h"
#include "Record.h"
#include "WriteBehind.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class RewriteEngine {
public:
    struct Options {
        bool renumberTags = false;     // each record's tag set to its position
        bool keepPartialTail = false;  // a partial record at the end is kept (then nothing can be added)
        long long dropRecord = -1;     // this record (from 0) is left out
        // Shown each block of whole records as it is read from the file
        // (count records, the first numbered `first` from 0), before any
        // change, so that a caller who wants to know what the category holds
        // needs no second reading.
        std::function<void(long long first, const char* records, qint64 count)> copied = {};
    };

    // `env` and `files` must outlive the engine.
    RewriteEngine(Env* env, const CategoryFiles* files) : env_(env), files_(files) {}
    ~RewriteEngine() { abandon(); }
    RewriteEngine(const RewriteEngine&) = delete;
    RewriteEngine& operator=(const RewriteEngine&) = delete;

    // Empties the category's temporary file `temp` and copies the whole
    // records of its file `target` into it (a missing category file is an
    // empty category and is not made); both as CategoryFiles::rewritePaths()
    // gives them. Invalid when the category is staged already.
    Status begin(int cat, const QString& target, const QString& temp, const Options& options);
    // Whole records of the category's layout, after those already staged.
    // TooLarge when the category would hold more than kMaxRecords.
    Status stageRecords(int cat, const QByteArray& records);
    // One record, encoded straight into the staged bytes.
    Status stageRecord(int cat, const Record& record);
    // Says the category's last records are staged: its temporary file is
    // flushed from now on, behind the caller, while the caller does other
    // work (or by the commit, when the commit writes on the caller's thread).
    // Records for it are refused from then on.
    Status finishStaging(int cat);
    // The records the category will hold once committed (0 when not begun).
    long long stagedRecords(int cat) const;
    bool staging() const { return !staged_.empty(); }

    // A write of `bytes` at `offset` into the category's file `target`, open
    // as `file` (not owned; it must stay open until commit() returns).
    void addWrite(int cat, const QString& target, File* file, qint64 offset, const QByteArray& bytes);

    // What a commit changed, also when it failed part way.
    struct Changes {
        std::vector<int> written;                         // categories written in place
        std::vector<std::pair<int, long long>> replaced;  // categories replaced, with the records they hold
    };
    // `op` names the operation in the commit record, for the notice of a
    // recovery. Everything staged and added is committed, or abandoned on a
    // failure before the first change.
    Status commit(const Journal::Operation& op, Changes* changes);
    // Drops what was staged and added: temporary files removed, nothing changed.
    void abandon();

    // Whether a commit of this run left its record in the folder: it must be
    // settled before another commit may write one.
    bool recordLeft() const { return left_ != Left::None; }
    // Ok when no record is left; when the record left names only changes
    // that have all been made, it is removed now. Otherwise the refusal
    // (CommitUnsettled).
    Status settleLeftRecord();

private:
    struct Staged {
        std::unique_ptr<FileReplacement> file;
        long long records = 0;  // whole records written, or handed to the writer, so far
        QByteArray pending;     // staged records not yet written
        bool keepTail = false;
        bool finished = false;  // its last records are staged
        bool flushed = false;   // its flush is queued after its last write
    };
    struct InPlace {
        int cat = -1;
        File* file = nullptr;
        qint64 offset = 0;
        QByteArray bytes;
        QString target;
        bool make = false;
        bool done = false;  // written and flushed
        // What the file held there, to put back should the commit be undone.
        bool applied = false;
        QByteArray old;
        qint64 oldSize = 0;
    };
    // The staged category if it can take `records` more (negative: a byte
    // count that is no whole number of records).
    Status stagedWithRoom(int cat, qsizetype records, Staged** staged);
    // Writes the staged bytes once they fill a block, or all of them.
    Status writePending(int cat, Staged& st, bool all);
    // Staged bytes for the end of the category's temporary file: written at
    // once while the commit has staged no more than a block, handed to the
    // writer from then on (the writer's failure so far, if any).
    Status put(Staged& st, const char* data, qint64 n);
    // Copies the first `total` records of src into the staged file, leaving
    // out options.dropRecord, tags renumbered when asked.
    Status copyRecords(int cat, File* src, long long total, const Options& options, Staged* st);
    // The same for a copy of more than a block that changes nothing: the
    // writer writes each block while the next is read.
    Status copyBehind(int cat, File* src, long long total, const Options& options, Staged* st);

    Status writeRecord(const Journal::Operation& op);
    Status applyWrites();
    // Puts back what the applied writes replaced; false when a step failed.
    bool putBackWrites();
    // A commit that failed before any change stays made: nothing changed.
    Status undo(bool journaled, const Status& why);
    // The renames, in order, from the first not yet made.
    Status renameFrom(std::vector<FileReplacement*>& files, size_t* done);
    Status removeRecord();
    // The failure said by a commit whose record stays for the next open.
    Status leftForNextOpen(const Status& why);

    Env* env_;
    const CategoryFiles* files_;
    std::map<int, Staged> staged_;  // by category, renamed in tab order
    std::vector<InPlace> writes_;
    qint64 straight_ = 0;                  // staged bytes this commit wrote on the caller's thread
    std::unique_ptr<WriteBehind> behind_;  // once the commit stages more than a block
    enum class Left { None, Done, Unfinished };
    Left left_ = Left::None;
};
