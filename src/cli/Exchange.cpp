#include "Exchange.h"

#include "Csv.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <array>
#include <cstring>

namespace Exchange {

namespace {

const char* const kColumnNames[kColumnCount] = {"category", "title", "number", "vote", "publisher", "note", "flag"};

constexpr char16_t kCrSymbol = 0x240D, kLfSymbol = 0x240A, kNulSymbol = 0x2400;

// The UTF-8 bytes of every byte's character: 1 to 3 bytes, then their count.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const QByteArray u = QString(QChar(Codepage::toUnicode(static_cast<unsigned char>(b)))).toUtf8();
            std::memcpy(bytes[b].data(), u.constData(), static_cast<size_t>(u.size()));
            bytes[b][3] = static_cast<char>(u.size());
        }
    }
};

const Utf8Table& utf8()
{
    static const Utf8Table table;
    return table;
}

void appendNumber(QByteArray& out, qint16 v)
{
    out.append(QByteArray::number(v));
}

qint16 int16At(const char* p)
{
    return static_cast<qint16>(static_cast<quint16>(static_cast<unsigned char>(p[0]) |
                                                     (static_cast<unsigned char>(p[1]) << 8)));
}

}  // namespace

const char* columnName(int column)
{
    return kColumnNames[column];
}

QByteArray headerRow()
{
    QByteArray out;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0)
            out.append(',');
        out.append(kColumnNames[c]);
    }
    return out + "\r\n";
}

bool hasColumn(Layout layout, int column)
{
    const LayoutInfo& li = layoutInfo(layout);
    switch (column) {
    case kVote: return li.hasVote();
    case kPublisher: return li.hasPublisher();
    case kFlag: return li.hasFlag();
    default: return true;
    }
}

int categoryByName(QStringView name)
{
    for (const Category& c : CategoryTable())
        if (name.compare(c.name(), Qt::CaseInsensitive) == 0)
            return c.panelIndex;
    return -1;
}

QString categoryNames()
{
    QStringList names;
    for (const Category& c : CategoryTable())
        names << c.name();
    return names.join(QStringLiteral(", "));
}

void appendStoredText(QByteArray& out, const char* bytes, qsizetype n)
{
    while (n > 0 && bytes[n - 1] == ' ')
        --n;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    bool quote = n > 0 && p[0] == ' ';
    for (qsizetype i = 0; i < n && !quote; ++i)
        quote = p[i] == ',' || p[i] == '"' || (p[i] < 0x20 && p[i] != 0 && p[i] != '\r' && p[i] != '\n') ||
                p[i] == 0x7F || (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n');
    const auto& table = utf8().bytes;
    if (quote)
        out.append('"');
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
            out.append("\r\n", 2);
            ++i;
        } else if (b == '\r' || b == '\n' || b == 0) {
            out.append(QString(QChar(b == '\r' ? kCrSymbol : b == '\n' ? kLfSymbol : kNulSymbol)).toUtf8());
        } else if (b == '"') {
            out.append("\"\"", 2);
        } else {
            out.append(table[b].data(), table[b][3]);
        }
    }
    if (quote)
        out.append('"');
}

void appendRow(QByteArray& out, int cat, const char* record)
{
    const Category& c = category(cat);
    const LayoutInfo& li = c.info();
    Csv::appendField(out, QByteArray(c.categoryName));
    out.append(',');
    appendStoredText(out, record, kTitleWidth);
    out.append(',');
    appendNumber(out, int16At(record + li.number));
    out.append(',');
    if (li.hasVote())
        appendNumber(out, int16At(record + li.vote));
    out.append(',');
    if (li.hasPublisher())
        appendStoredText(out, record + li.publisher, kPublisherWidth);
    out.append(',');
    appendStoredText(out, record + li.note, kNoteWidth);
    out.append(',');
    if (li.hasFlag())
        out.append(flagCell(int16At(record + li.flag)));
    out.append("\r\n", 2);
}

QString storedFromCell(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char16_t u = cell[i].unicode();
        if (u == u'\r' || u == u'\n') {
            if (u == u'\r' && i + 1 < cell.size() && cell[i + 1] == u'\n')
                ++i;
            out.append(QStringLiteral("\r\n"));
        } else if (u == kCrSymbol) {
            out.append(QLatin1Char('\r'));
        } else if (u == kLfSymbol) {
            out.append(QLatin1Char('\n'));
        } else if (u == kNulSymbol) {
            out.append(QChar(0));
        } else {
            out.append(cell[i]);
        }
    }
    return out;
}

QByteArray flagCell(qint16 flag)
{
    if (flag == -1)
        return QByteArray("s\xC3\xAC");  // sì
    if (flag == 0)
        return QByteArray("no");
    return "&H" + QByteArray::number(static_cast<quint16>(flag), 16).toUpper().rightJustified(4, '0');
}

std::optional<qint16> flagFromCell(QStringView cell)
{
    const QString t = cell.trimmed().toString().toLower();
    for (const char* yes : {"sì", "si", "vero", "true", "x", "1", "-1"})
        if (t == QString::fromUtf8(yes))
            return qint16(-1);
    for (const char* no : {"no", "falso", "false", "0", ""})
        if (t == QLatin1String(no))
            return qint16(0);
    if (t.size() >= 3 && t.size() <= 6 && t.startsWith(QLatin1String("&h"))) {
        bool ok = false;
        const uint v = t.mid(2).toUInt(&ok, 16);
        if (ok && !t.mid(2).startsWith(u'+') && !t.mid(2).startsWith(u'-'))
            return static_cast<qint16>(static_cast<quint16>(v));
    }
    return std::nullopt;
}

bool isNumberText(QStringView cell)
{
    QString s;
    for (QChar c : cell)
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);
    if (s.isEmpty())
        return true;
    auto isDigitIn = [](QChar c, int base) {
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                    : c.toUpper() >= u'A' && c.toUpper() <= u'F' ? c.toUpper().unicode() - u'A' + 10
                                                                 : 99;
        return d < base;
    };
    if (s.startsWith(u'&')) {
        const QChar kind = s.size() > 1 ? s.at(1).toUpper() : QChar();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base == 0 || s.size() < 3)
            return false;
        for (qsizetype i = 2; i < s.size(); ++i)
            if (!isDigitIn(s.at(i), base))
                return false;
        return true;
    }
    qsizetype i = 0;
    if (s.at(0) == u'+' || s.at(0) == u'-')
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (isDigitIn(s.at(i), 10))
            digits = true;
        else if (s.at(i) == u'.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i == s.size())
        return true;
    const QChar e = s.at(i).toUpper();
    if (e != u'E' && e != u'D')
        return false;
    ++i;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!isDigitIn(s.at(i), 10))
            return false;
    return true;
}

}  // namespace Exchange
