#pragma once
// What an open of the catalogue does about a write that a kill or a power
// cut interrupted: it reads the commit record (Journal.h), if there is one,
// decides from what the files hold, acts, and keeps what it found and did,
// for the program to tell once (the wording module words it).
//
// Version 2 records decide by content alone: a category file, or a
// temporary file, whose length and checksum are the ones the record gives
// holds the new content. (Where the same content is old and new, either
// answer is right.)
//
//   | Record    | What the files hold                              | Outcome   | What is done                      |
//   |-----------|--------------------------------------------------|-----------|-----------------------------------|
//   | none      | -                                                | None      | -                                 |
//   | whole     | every category file new, or its temporary file   | Completed | writes made again, temporary      |
//   |           | new (and every file a write goes to there, or to |           | files renamed, folders flushed,   |
//   |           | be made by it)                                   |           | record removed, folder flushed    |
//   | whole     | a file matches neither, no category is new yet   | Undone    | record removed, folder flushed    |
//   | whole     | a file matches neither, some category is new     | Corrupt   | nothing: record and files kept    |
//   | not whole | no category file is new                          | Undone    | record removed, folder flushed    |
//   | not whole | some category file is new                        | Corrupt   | nothing: record and files kept    |
//   | any       | the folder cannot be written, or a step fails    | Pending   | nothing more                      |
//
// "New", for a write in place, is the file holding the write's bytes at its
// offset. A record that is not whole names no change made yet: its writes
// are dropped. A version 1 record decides by the temporary files' device
// and inode instead, which a rename keeps: a category file with the inode
// is renamed, a temporary file with it and its length is to be renamed.
// Only the paths a rewrite of each category uses now are ever touched,
// whatever the record says. Then the temporary files that no record needs
// (left by a kill before its record was whole) are removed, unless the
// outcome is Pending or Corrupt; each removal is flushed.
//
// While the outcome is Pending or Corrupt the record stays, and the
// catalogue refuses every write: a new commit would write over it.
#include "CategoryFiles.h"
#include "Env.h"
#include "Journal.h"
#include "Status.h"

#include <QStringList>
#include <vector>

class Recovery {
public:
    enum class Outcome {
        None,       // no commit record
        Completed,  // every category the record names holds its new content
        Undone,     // nothing had changed yet: every category is as it was
        Pending,    // a record was found and could not be acted upon (read-only folder, a failure)
        Corrupt,    // the record does not match the files it names, and some already changed
    };
    Outcome outcome = Outcome::None;
    Journal::Operation operation;  // the interrupted operation, when its record names it
    std::vector<int> categories;   // the categories the record names, in its order
    QStringList leftovers;         // temporary files found, as named on disk
    qint64 leftoverBytes = 0;
    bool leftoversRemoved = false;
    // What went wrong while recovering (Pending: DataFolderNotWritable when
    // the folder cannot be written), or why the record does not match
    // (Corrupt: RecordMismatch).
    Status failure;

    bool found() const { return outcome != Outcome::None || !leftovers.isEmpty(); }
    // The record is still there and names changes not settled: no write may
    // be made until it is.
    bool unresolved() const { return outcome == Outcome::Pending || outcome == Outcome::Corrupt; }

    // The whole procedure, run by the open that holds the folder's lock, so
    // no commit of another process is running. With canWrite false nothing
    // is changed: what was found is only reported.
    static Recovery run(Env* env, const CategoryFiles& files, bool canWrite);

private:
    void settleRecord(Env* env, const CategoryFiles& files, bool canWrite);
    void clearLeftovers(Env* env, const CategoryFiles& files, bool canWrite);
};
