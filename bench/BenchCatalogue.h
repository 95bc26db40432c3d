#pragma once
// The benchmark's catalogue: every category filled with made-up entries whose
// titles, publishers and notes read like the real thing (varied words, accented
// letters, sequels and editions). Each category file depends only on the starting value
// and the category, so one file can be written again on its own to undo what
// a remove or a move did to it.
#include <QString>

namespace BenchCatalogue {

constexpr unsigned kSeed = 19971031u;

// A word every category's titles hold a few hundred times, in varying case,
// and a text that occurs in none of them.
inline const char* const kCommonWord = "drago";
inline const char* const kMissingWord = "qxzwv";
// A word more than 300,000 of the catalogue's 557,039 entries hold somewhere
// in title, publisher or note.
inline const char* const kFrequentWord = "con";

// Writes `records` entries of category `cat` to `path` (replacing it through a
// temporary file and a rename, so a program holding the old file open keeps
// reading the old one). False when it cannot be written.
bool writeCategory(int cat, int records, const QString& path);

// Writes every category with `records` entries into <folder>/zibaldon.
bool writeAll(const QString& folder, int records);

}  // namespace BenchCatalogue
