/*
 * Builds short message fragments: numbers with an agreeing noun, and quoted text that is shortened
 * when long.
 */
#include "Wording.h"

namespace Wording {

QString counted(long long n, const char* singular, const char* plural)
{
    return QString::number(n) + QLatin1Char(' ') + agreeing(n, singular, plural);
}

QString agreeing(long long n, const char* singular, const char* plural)
{
    // Zero and negative counts take the plural.
    return QString::fromUtf8(n == 1 ? singular : plural);
}

QString quoted(QStringView text)
{
    if (text.size() <= kQuotedChars)
        return QLatin1Char('"') + text.toString() + QLatin1Char('"');
    // Never cut a surrogate pair in two.
    qsizetype cut = kQuotedChars;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    // The single two-argument arg() keeps a "%2" inside the text literal; the count covers the
    // whole text in UTF-16 units.
    return QStringLiteral("\"%1…\" (%2)").arg(text.first(cut), counted(text.size(), "carattere", "caratteri"));
}

}  // namespace Wording
