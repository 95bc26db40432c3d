#include "Record.h"

#include "Codepage.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

qint16 readInt16(const char* p)
{
    const auto lo = static_cast<unsigned char>(p[0]);
    const auto hi = static_cast<unsigned char>(p[1]);
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

void writeInt16(char* p, qint16 v)
{
    const auto u = static_cast<quint16>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

void writeText(char* p, const QByteArray& text, int width)
{
    const int n = std::min<int>(width, static_cast<int>(text.size()));
    std::memcpy(p, text.constData(), static_cast<size_t>(n));
    std::memset(p + n, ' ', static_cast<size_t>(width - n));
}

}  // namespace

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
    return fitField(NumberText(position), kTagWidth);
}

QByteArray TitleField(const QByteArray& title, long long position)
{
    return fitField(title, kTitleWidth) + TagBuffer(position);
}

QByteArray DisplayTitleBytes(const QByteArray& titleField)
{
    QByteArray t = titleField.left(kTitleWidth);
    qsizetype end = t.size();
    while (end > 0 && t.at(end - 1) == ' ')
        --end;
    t.truncate(end);
    return t;
}

QString DisplayTitle(const QByteArray& titleField)
{
    return Codepage::decode(DisplayTitleBytes(titleField));
}

QString trimmedText(const QByteArray& field)
{
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1) == ' ')
        --end;
    return Codepage::decode(field.constData(), end);
}

double NumericValue(QStringView text)
{
    // Blanks, tabs and line feeds do not count anywhere, even between digits:
    // `at` reads the text as if they were not there.
    qsizetype pos = 0;
    auto skip = [&] {
        while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\n'))
            ++pos;
    };
    auto at = [&]() -> char16_t {
        skip();
        return pos < text.size() ? text[pos].unicode() : char16_t(0);
    };
    auto upper = [](char16_t c) { return QChar(c).toUpper().unicode(); };

    if (at() == u'&') {
        ++pos;
        const char16_t kind = upper(at());
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base == 0)
            return 0;
        ++pos;
        double value = 0;
        for (char16_t c = at(); c != 0; ++pos, c = at()) {
            const int d = QChar(c).isDigit() ? c - u'0'
                        : (base == 16 && upper(c) >= u'A' && upper(c) <= u'F') ? upper(c) - u'A' + 10
                                                                                : -1;
            if (d < 0 || d >= base)
                break;
            value = value * base + d;
        }
        return value;
    }

    // Collect the longest prefix that forms a number, then let strtod read it.
    std::string num;
    if (at() == u'+' || at() == u'-')
        num.push_back(static_cast<char>(text[pos++].unicode()));
    bool digits = false, point = false;
    for (char16_t c = at(); c != 0; c = at()) {
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        num.push_back(static_cast<char>(c));
        ++pos;
    }
    if (!digits)
        return 0;
    const char16_t e = at();
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        ++pos;
        std::string exp = "e";
        if (at() == u'+' || at() == u'-')
            exp.push_back(static_cast<char>(text[pos++].unicode()));
        bool expDigits = false;
        for (char16_t c = at(); c >= u'0' && c <= u'9'; c = at()) {
            exp.push_back(static_cast<char>(c));
            ++pos;
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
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
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(r);
}

long long recordNumberOf(const QByteArray& titleField)
{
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
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}
