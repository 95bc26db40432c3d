#pragma once
// The commit record, "~commit.jnl" in the data folder: what a write that
// changes category files is about to do, written and flushed before it
// changes any of them, and removed (the folder flushed) once every change is
// on the disk. Recovery.h decides from it, at the next open, what a kill or a
// power cut left half done.
//
// UTF-8 text, one item a line, LF at each end. Version 2, the one written:
//
//   discario commit 2
//   op <operation> <its subjects, each percent-encoded>
//   file <category 0-16> <bytes> <checksum> <temporary file> <category file>
//   write <category 0-16> <offset> <make 0|1> <category file> <bytes, base64>
//   end <number of file and write lines> <checksum of every byte before this line>
//
// A "file" line replaces a category file with its temporary file, whose
// length and ContentHash (16 hex digits) it gives: a category file or a
// temporary file holding exactly those is the new content, wherever it lives
// and whatever its inode. A "write" line puts the bytes at the offset of the
// category file (a redo entry: written again whole, the same bytes at the
// same place, it changes nothing more); make 1 when the write may be the one
// that makes the file. The writes are made before the renames. Paths are
// percent-encoded, relative to the data folder when they lie in it, so the
// record means the same after the folder is copied or mounted elsewhere.
//
// The "op" line names what the commit does, for the notice of a recovery, by
// a code and its subjects (a category by its name, an entry by its title):
//
//   op add <category> <title>            op import <rows> <file>
//   op modify <category> <title>         op renumber
//   op copy <category> <title>           op remove <category> <title>
//   op move <from> <to> <title>
//
// and is left out when the commit names no operation.
//
// Version 1, still read so a record of an older run is completed or undone:
//
//   discario commit 1
//   what <the operation in the user's words, percent-encoded>
//   file <category 0-16> <bytes> <device:inode> <temporary file> <category file>
//   end <number of file lines> <CRC-32 of every byte before this line, 8 hex digits>
//
// with the temporary file's device and inode, which a rename keeps, and paths
// as the writing run named them.
//
// A record without its "end" line, or whose checksum differs, is not whole.
#include <QByteArray>
#include <QString>
#include <vector>

namespace Journal {

inline constexpr char kFileName[] = "~commit.jnl";

// One category file replaced by its temporary file.
struct Entry {
    int cat = -1;
    qint64 bytes = 0;      // the temporary file's length, as flushed
    quint64 checksum = 0;  // version 2: its ContentHash
    QString identity;      // version 1: its device and inode
    QString temp;          // the temporary file
    QString target;        // the category file it replaces

    friend bool operator==(const Entry&, const Entry&) = default;
};

// One write into a category file, redone whole at the next open.
struct Write {
    int cat = -1;
    qint64 offset = 0;
    bool make = false;  // the file may not exist yet: the write makes it
    QString target;     // the category file
    QByteArray bytes;

    friend bool operator==(const Write&, const Write&) = default;
};

// What a commit does, as a code and its subjects.
struct Operation {
    enum class Code { None, Add, Modify, Copy, Move, Remove, Import, Renumber };
    Code code = Code::None;
    int cat = -1;         // Add, Modify, Copy, Remove: the category; Move: the one it leaves
    int to = -1;          // Move: the category it goes to
    long long count = 0;  // Import: the rows imported
    QString subject{};    // the entry's title; Import: the file, as the user named it
    QString phrase{};     // version 1 only: the operation as its run worded it, shown as it is

    bool isNone() const { return code == Code::None && phrase.isEmpty(); }
    friend bool operator==(const Operation&, const Operation&) = default;
};

struct Commit {
    int version = 2;
    Operation operation;
    std::vector<Entry> entries;
    std::vector<Write> writes;  // version 2 only

    friend bool operator==(const Commit&, const Commit&) = default;
};

QByteArray encode(const Commit& record);

// False when the bytes are no whole record (a commit killed while writing
// it, a power cut that kept part of it); *record then holds what could be
// read of it: the operation and the entries whose lines were complete.
bool decode(const QByteArray& bytes, Commit* record);

}  // namespace Journal
