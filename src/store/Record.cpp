#include "Record.h"

#include "Codepage.h"

#include <cmath>
#include <cstring>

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
    QByteArray out = bytes.left(width);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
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
    // Blanks, tabs and line feeds do not count anywhere, even between digits.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);

    qsizetype i = 0;
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) { return k < n ? s.at(k).unicode() : char16_t(0); };

    if (at(0) == u'&') {
        const char16_t kind = QChar(at(1)).toUpper().unicode();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base == 0)
            return 0;
        double value = 0;
        for (i = 2; i < n; ++i) {
            const int d = QChar(at(i)).isDigit() ? at(i) - u'0'
                        : (base == 16 && QChar(at(i)).toUpper() >= u'A' && QChar(at(i)).toUpper() <= u'F')
                              ? QChar(at(i)).toUpper().unicode() - u'A' + 10
                              : -1;
            if (d < 0 || d >= base)
                break;
            value = value * base + d;
        }
        return value;
    }

    // Collect the longest prefix that forms a number, then let strtod read it.
    QByteArray num;
    if (at(i) == u'+' || at(i) == u'-')
        num.append(static_cast<char>(at(i++)));
    bool digits = false, point = false;
    while (i < n) {
        const char16_t c = at(i);
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        num.append(static_cast<char>(c));
        ++i;
    }
    if (!digits)
        return 0;
    const char16_t e = at(i);
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        qsizetype j = i + 1;
        QByteArray exp = "e";
        if (at(j) == u'+' || at(j) == u'-')
            exp.append(static_cast<char>(at(j++)));
        bool expDigits = false;
        while (at(j) >= u'0' && at(j) <= u'9') {
            exp.append(static_cast<char>(at(j++)));
            expDigits = true;
        }
        if (expDigits)
            num.append(exp);
    }
    return std::strtod(num.constData(), nullptr);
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
