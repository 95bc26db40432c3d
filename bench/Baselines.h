#pragma once
// What the program's operations are compared with, measured on the same files
// in the same run: the plain tools a user could run instead, and the plain way
// of filling a sorted list widget.
#include <QString>
#include <QStringList>

namespace Baselines {

// Runs a command with its output written to `output` and returns the
// milliseconds it took, start of the process included. `env` entries
// (NAME=value) are added to the environment. Negative when it cannot be
// started or fails. (The output goes to a real file: grep stops at its first
// match when it sees its output is /dev/null.) `peakKb`, when given, gets
// the command's peak resident memory in kB (its VmHWM, read every 2 ms
// while it runs; -1 when none could be read).
double runCommand(const QStringList& argv, const QString& output, const QStringList& env = {},
                  long long* peakKb = nullptr);

// Fills a shown QListWidget, sorting on, item by item with the TitleFields of
// a category file decoded from windows-1252, then paints it. Milliseconds;
// `items` gets how many were listed.
double plainFill(const QString& path, int recordLength, int* items);

}  // namespace Baselines
