#pragma once
// The commit record of a rewrite that replaces several categories at once.
//
// It exists only while such a commit runs. Written and flushed in the data
// folder after every temporary file is complete and flushed, and before the
// first rename; removed once the last rename has been flushed. Whoever opens
// the catalogue next and finds it completes the renames when the record is
// whole and every temporary file it names is whole (or already renamed), and
// otherwise removes the temporary files: the categories are then all new or
// all old.
//
// The file, "~commit.jnl", is UTF-8 text, one item a line, LF at each end:
//
//   discario commit 1
//   what <the operation, percent-encoded>
//   file <category index 0-16> <bytes> <identity> <temporary file> <category file>
//   ...  (one "file" line per category, in the order of the renames)
//   end <number of file lines> <CRC-32 of every byte before this line, 8 hex digits>
//
// The identity is the temporary file's device and inode (Env::fileIdentity),
// which its category file has once renamed: so a start-up tells a rename
// made from one not made even when both files have the same length. Paths
// are percent-encoded too, so blanks in them cannot split a line. A
// record without its "end" line, or whose checksum differs, is incomplete.
#include <QByteArray>
#include <QString>
#include <vector>

namespace Journal {

inline constexpr char kFileName[] = "~commit.jnl";

struct Entry {
    int cat = -1;
    qint64 bytes = 0;  // the temporary file's length, as flushed
    QString identity;  // the temporary file's, kept by the rename
    QString temp;      // the temporary file
    QString target;    // the category file it replaces
};

struct Commit {
    QString what;  // the operation, in words for the user ("importazione di ...")
    std::vector<Entry> entries;
};

QByteArray encode(const Commit& record);

// False when the bytes are no whole record (a commit killed while writing
// it); *record then holds what could be read of it, `what` at least when
// its line was complete.
bool decode(const QByteArray& bytes, Commit* record);

}  // namespace Journal
