#pragma once
// Every sentence that tells the user a result of the store, in the
// program's Italian, for the window program and the companion alike: what a
// failed Status says (by its kind and subjects), what an open found of an
// interrupted write, the search report, and how counts and quoted texts are
// put. Qt Core only, on the store alone.
//
// The texts themselves are all in Wording.cpp, each with where it shows.
// The two programs say a problem the same way; where one of them adds what
// its own user can do next (the companion names its option), it is added
// here too, after the shared text.
#include "store/Journal.h"
#include "store/Recovery.h"
#include "store/SearchReport.h"
#include "store/Status.h"

#include <QString>
#include <QStringView>

namespace Wording {

// Which program shows the text: the window program, in a message box, or
// the companion, on its standard error after "discario-cli: ".
enum class Program { Window, Companion };

// What a failed Status says: its kind with its subjects, and what it stands
// on (a cause) where that matters to the user. Empty for an ok Status.
QString failure(const Status& status, Program program);

// The operation a commit record names, as the notice of a recovery shows
// it ("importazione di 5 righe da nuovi.csv"); a record of the first
// version has its phrase, shown as it is. Empty when none is named.
QString operation(const Journal::Operation& op);

// The one notice of what an open found of an interrupted write and did
// about it; empty when nothing was found.
QString recovery(const Recovery& found);

// The search report: for every category with matches, the count and the
// section's name on two lines, each ending in CR LF; "Nessun elemento
// trovato!" when none matched.
QString searchReport(const SearchReport& report);
// The sentence that names the categories the search could not read; empty
// when there are none.
QString searchUnread(const SearchReport& report);

// A category holding more entries than the program can handle, said when it
// is shown: its entries are listed, none may be added.
QString overLimit(int cat, long long count);

// What a write that landed but whose flush the disk did not confirm says,
// after what was done ("\"X\" è stato aggiunto alla sezione Y"); the caller
// ends the sentence (a full stop, or ": " and the flush's failure).
QString doneButUnconfirmed(const QString& done);

// The count and the noun that agrees with it: "1 riga", "3 righe". Every
// counted noun of the messages goes through here.
QString counted(long long n, const char* singular, const char* plural);
// The form alone, for the words of a sentence that agree with a count
// ("ha"/"hanno"): `singular` exactly when n is 1.
QString agreeing(long long n, const char* singular, const char* plural);

// At most this many characters of a text the user gave are quoted in a message.
constexpr qsizetype kQuotedChars = 60;

// The text in double quotes; a longer one is cut to its first kQuotedChars
// characters, followed by "…" and its length, so a cell of megabytes never
// lands in a message whole.
QString quoted(QStringView text);

}  // namespace Wording
