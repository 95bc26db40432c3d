#pragma once
// How the companion's messages say a count and quote what the user gave.
#include <QString>
#include <QStringView>

namespace Wording {

// The count and the noun that agrees with it: "1 riga", "3 righe". Every
// counted noun of the companion's messages goes through here.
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
