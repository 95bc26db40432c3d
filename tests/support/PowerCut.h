#pragma once
// Power cuts played back. From the Trace of a run (FaultEnv::record), every
// state the disk may hold if the power fails after any of its calls, on a
// file system that keeps what fsync() of a file or a folder flushed, makes a
// rename atomic and keeps changes to folders in the order they were made
// (as a journaling file system in ordered mode does), and nothing else:
//
//   - data written to a file and not flushed is lost, or kept, or cut at a
//     4 KiB boundary of its last write (the first part kept, or the last);
//     each file on its own (one lost while the others are kept, and the
//     other way round);
//   - folder changes (a file made, renamed or removed, a folder made) not
//     flushed in their folder are lost, the first of them kept in order, or
//     all kept; independently of data, so a rename may survive while the
//     unflushed data of the file renamed is lost.
//
// Each state is materialised into a fresh folder, so every file has another
// inode and, in effect, the device differs from the run's.
#include "FaultEnv.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace PowerCut {

// What a folder holds: relative paths with their bytes; a folder is its
// path and a slash, with no bytes.
using Files = std::map<QString, QByteArray>;

struct State {
    size_t calls = 0;  // the recorded changes made before the cut
    std::string how;   // which of them the cut lost, for a failure's message
    Files files;
};

// The distinct states for every prefix of the trace (the whole run included).
std::vector<State> states(const Trace& trace);
// The state after the whole run when everything it left unflushed is lost.
Files durableEnd(const Trace& trace);
// Writes `files` into the empty folder `root`.
void materialise(const Files& files, const QString& root);
// What the folder holds.
Files read(const QString& root);

// The catalogue under trace.root, checked after every power cut of the run
// that `trace` recorded: opened (startUp) in a fresh folder, every category
// file holds what it held before or every one what `after` (the folder at
// the end of the run) holds, never a mix, as the recovery's outcome says; the
// data folder holds nothing but category files; and an open after that
// open, once its own unflushed changes are lost, finds nothing to recover and
// changes nothing. With `reported` the run said its write was done: losing
// everything unflushed at its end loses none of it. Failures are gtest
// failures naming `what` and the state; returns the number of states.
int expectAllOrNothing(const Trace& trace, const Files& after, bool reported, const std::string& what);

}  // namespace PowerCut
