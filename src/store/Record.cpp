/*
 * Converts records between the fixed-width bytes of a category file and the Record struct, and
 * makes and reads the texts shown or typed for its fields. Decoding and encoding both take their
 * offsets from layoutInfo(), so the two stay mirror images for every layout. A list item's title
 * field carries its zero-based position in a tag at its end: writeTag() puts it there and
 * recordNumberOf() reads it back through NumericValue(), the parser for typed numbers too. The
 * functions keep no state between calls.
 */
#include "Record.h"

#include "Codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Fills exactly width bytes at p: longer text is cut, shorter text gets blanks. No terminator is
// written, so the next field can start right behind.
void writeText(char* p, const QByteArray& text, int width)
{
    const int n = std::min<int>(width, static_cast<int>(text.size()));
    std::memcpy(p, text.constData(), static_cast<size_t>(n));
    std::memset(p + n, ' ', static_cast<size_t>(width - n));
}

}  // namespace

// Texts are copied at full width, trailing blanks included, which lets encode() give back the same
// bytes. Fields the layout lacks keep the defaults of a new Record.
Record Record::decode(Layout layout, const char* bytes)
{
    const LayoutInfo& li = layoutInfo(layout);
    Record r;
    r.title = QByteArray(bytes, kTitleFieldWidth);
    r.number = readInt16(bytes + li.number);
    if (li.hasVote())
        r.vote = readInt16(bytes + li.vote);
    if (li.hasPublisher())
        r.publisher = QByteArray(bytes + li.publisher, kPublisherWidth);
    r.note = QByteArray(bytes + li.note, kNoteWidth);
    if (li.hasFlag())
        r.flag = readInt16(bytes + li.flag);
    return r;
}

void Record::encode(Layout layout, char* out) const
{
    const LayoutInfo& li = layoutInfo(layout);
    writeText(out, title, kTitleFieldWidth);
    writeInt16(out + li.number, number);
    if (li.hasVote())
        writeInt16(out + li.vote, vote);
    if (li.hasPublisher())
        writeText(out + li.publisher, publisher, kPublisherWidth);
    writeText(out + li.note, note, kNoteWidth);
    if (li.hasFlag())
        writeInt16(out + li.flag, flag);
}

QByteArray Record::encoded(Layout layout) const
{
    // The zeros do not survive: a layout's fields follow each other without gaps, so encode()
    // overwrites every byte.
    QByteArray out(layoutInfo(layout).recordLength, '\0');
    encode(layout, out.data());
    return out;
}

QByteArray fitField(const QByteArray& bytes, int width)
{
    if (bytes.size() == width)
        return bytes;
    QByteArray out(width, Qt::Uninitialized);
    const qsizetype n = std::min<qsizetype>(width, bytes.size());
    std::memcpy(out.data(), bytes.constData(), static_cast<size_t>(n));
    std::memset(out.data() + n, ' ', static_cast<size_t>(width - n));
    return out;
}

QByteArray NumberText(long long n)
{
    QByteArray digits = QByteArray::number(n);
    return n >= 0 ? ' ' + digits : digits;
}

QByteArray TagBuffer(long long position)
{
    QByteArray tag(kTagWidth, Qt::Uninitialized);
    writeTag(tag.data(), position);
    return tag;
}

void writeTag(char* out, long long position)
{
    // The longest text is 20 characters, a sign or blank with 19 digits, so to_chars cannot run
    // out of room.
    char text[24];
    char* end = text;
    if (position >= 0)
        *end++ = ' ';
    end = std::to_chars(end, text + sizeof text, position).ptr;
    // Behind the leading blank the tag has room for eight digits.
    const auto n = std::min<size_t>(static_cast<size_t>(end - text), kTagWidth);
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', kTagWidth - n);
}

QByteArray TitleField(const QByteArray& title, long long position)
{
    return fitField(title, kTitleWidth) + TagBuffer(position);
}

QByteArray DisplayTitleBytes(const QByteArray& titleField)
{
    // The limit keeps the tag out of the trimming; otherwise its digits would end the text and the
    // blanks before them would stay.
    return titleField.left(trimmedLength(titleField.constData(), std::min<qsizetype>(titleField.size(), kTitleWidth)));
}

QString DisplayTitle(const QByteArray& titleField)
{
    return Codepage::decode(DisplayTitleBytes(titleField));
}

QString trimmedText(const QByteArray& field)
{
    return Codepage::decode(field.constData(), trimmedLength(field.constData(), field.size()));
}

double NumericValue(QStringView text, bool* found, qsizetype* end)
{
    bool foundHere = false;
    qsizetype endHere = 0;
    // Absent outputs are pointed at locals, so the code below can write through both without
    // testing again.
    if (!found)
        found = &foundHere;
    if (!end)
        end = &endHere;
    *found = false;
    *end = 0;

    // Blanks, tabs and line feeds do not count anywhere, even between digits:
    // `at` reads the text as if they were not there. `take` moves past the
    // character `at` gave and counts it as part of the number.
    qsizetype pos = 0;
    auto at = [&]() -> char16_t {
        while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\n'))
            ++pos;
        // Zero stands for the end of the text and matches no digit, sign or letter tested below.
        return pos < text.size() ? text[pos].unicode() : char16_t(0);
    };
    auto take = [&] { *end = ++pos; };
    // The value of an ASCII digit in `base`, or -1; other scripts' digits end a number.
    auto digit = [](char16_t c, int base) {
        const int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                      : (c >= u'A' && c <= u'Z') ? c - u'A' + 10
                      : (c >= u'a' && c <= u'z') ? c - u'a' + 10
                                                 : -1;
        return d < base ? d : -1;
    };

    if (at() == u'&') {
        ++pos;
        // Setting bit 0x20 folds capital letters to small ones, so "&H" and "&h" read alike.
        const auto kind = static_cast<char16_t>(at() | 0x20);
        const int base = kind == u'h' ? 16 : kind == u'o' ? 8 : 0;
        if (base == 0) {
            *end = 0;
            return 0;
        }
        ++pos;
        double value = 0;
        // "&H1F" goes 1, then 1 * 16 + 15 = 31. The first character that is no digit of the base
        // ends the number.
        for (int d = digit(at(), base); d >= 0; d = digit(at(), base)) {
            value = value * base + d;
            *found = true;
            take();
        }
        if (!*found)
            *end = 0;
        return value;
    }

    // Collect the longest prefix that forms a number, then let strtod read it.
    std::string num;
    if (at() == u'+' || at() == u'-') {
        num.push_back(static_cast<char>(text[pos].unicode()));
        // The sign alone does not move *end; only a digit or point after it does.
        ++pos;
    }
    bool digits = false, point = false;
    // "1 234.5.6" collects "1234.5" and stops at the second point.
    for (char16_t c = at(); c != 0; c = at()) {
        if (digit(c, 10) >= 0) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        num.push_back(static_cast<char>(c));
        take();
    }
    // A lone point was taken and has moved *end, so it is set back to 0 here.
    if (!digits) {
        *end = 0;
        return 0;
    }
    *found = true;
    const auto e = static_cast<char16_t>(at() | 0x20);
    if (e == u'e' || e == u'd') {
        const qsizetype mantissaEnd = *end;
        ++pos;
        // strtod knows no D exponent, so either letter is passed on as "e": "1D3" gives 1000.
        std::string exp = "e";
        if (at() == u'+' || at() == u'-') {
            exp.push_back(static_cast<char>(text[pos].unicode()));
            ++pos;
        }
        bool expDigits = false;
        for (char16_t c = at(); digit(c, 10) >= 0; c = at()) {
            exp.push_back(static_cast<char>(c));
            take();
            expDigits = true;
        }
        if (expDigits)
            num += exp;
        else
            *end = mantissaEnd;  // a lone "e" is no exponent
    }
    // An exponent too large for a double gives infinity, which toInt16() and recordNumberOf() turn
    // away.
    return std::strtod(num.c_str(), nullptr);
}

double NumericValue(const QByteArray& latin1)
{
    return NumericValue(QString::fromLatin1(latin1));
}

std::optional<qint16> toInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value);  // the default rounding mode: ties to even
    // The range is tested after rounding and before the cast, which is undefined for values that
    // do not fit: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and is refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(r);
}

long long recordNumberOf(const QByteArray& titleField)
{
    // A tag of " 7" gives record 8. A blank tag reads as 0 and so gives record 1.
    const double v = NumericValue(titleField.right(kTagWidth));
    if (!std::isfinite(v) || v < 0 || v > 1e9)
        return 0;  // not a position: no record
    return static_cast<long long>(v) + 1;
}

QString noteForDisplay(const QString& stored)
{
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString noteForStorage(const QString& typed)
{
    QString s = typed;
    // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into
    // CR CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}
