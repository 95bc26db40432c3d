#include "Exchange.h"

#include "Csv.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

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
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int>(v)).ptr;
    out.append(digits, end - digits);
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

QString columnLabel(int column, Layout layout)
{
    switch (column) {
    case kCategory: return QStringLiteral("Sezione");
    case kTitle: return fieldLabel(Field::Title);
    case kNumber: return fieldLabel(Field::Number);
    case kVote: return fieldLabel(Field::Vote);
    case kPublisher: return fieldLabel(Field::Publisher);
    case kNote: return fieldLabel(Field::Note);
    default: break;
    }
    if (const char* caption = layoutInfo(layout).flagCaption)
        return QString::fromUtf8(caption);
    QStringList captions;
    for (int l = 0; l < kLayoutCount; ++l)
        if (const char* caption = layoutInfo(static_cast<Layout>(l)).flagCaption)
            captions << QString::fromUtf8(caption);
    return captions.join(QStringLiteral(" / "));
}

int columnByHeader(QStringView cell)
{
    static const auto names = [] {
        std::vector<std::pair<QString, int>> n;
        for (int c = 0; c < kColumnCount; ++c) {
            n.emplace_back(QString::fromLatin1(kColumnNames[c]), c);
            n.emplace_back(columnLabel(c).toLower(), c);
        }
        for (const Category& c : CategoryTable()) {
            n.emplace_back(QString::fromUtf8(c.numberLabel).toLower(), kNumber);
            n.emplace_back(QString::fromUtf8(c.modifyNumberLabel).toLower(), kNumber);
            if (c.info().flagCaption)
                n.emplace_back(QString::fromUtf8(c.info().flagCaption).toLower(), kFlag);
        }
        return n;
    }();
    const QString wanted = cell.trimmed().toString().toLower();
    for (const auto& [name, column] : names)
        if (name == wanted)
            return column;
    return -1;
}

EntryKey entryKey(const char* record, qsizetype length)
{
    // The title before the tag, then everything after it.
    const auto* p = reinterpret_cast<const uchar*>(record);
    EntryKey k;
    k.a = qHashBits(p + kTitleFieldWidth, size_t(length - kTitleFieldWidth), qHashBits(p, kTitleWidth, 1));
    k.b = qHashBits(p + kTitleFieldWidth, size_t(length - kTitleFieldWidth), qHashBits(p, kTitleWidth, 0x9E3779B9));
    return k;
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
    // Every way of naming each category, folded to lower case once.
    static const auto names = [] {
        std::vector<std::pair<QString, int>> n;
        for (const Category& c : CategoryTable()) {
            const QString file = QString::fromUtf8(c.fileName);
            for (const QString& alias :
                 {c.name(), QString::fromUtf8(c.tabCaption), file, file.left(file.lastIndexOf(QLatin1Char('.')))})
                n.emplace_back(alias.toLower(), c.panelIndex);
        }
        return n;
    }();
    const QString wanted = name.trimmed().toString().toLower();
    for (const auto& [alias, cat] : names)
        if (alias == wanted)
            return cat;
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
    n = trimmedLength(bytes, n);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto& table = utf8().bytes;
    // Written one place to the right of where it goes, leaving room for an
    // opening quote; at most 3 bytes for each byte, 2 for a quote.
    const qsizetype at = out.size();
    out.resize(at + 2 + 3 * n);
    char* const start = out.data() + at;
    char* d = start + 1;
    bool quote = n > 0 && p[0] == ' ';
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b >= 0x20 && b < 0x7F) {
            if (b == ',') {
                quote = true;
            } else if (b == '"') {
                quote = true;
                *d++ = '"';
            }
            *d++ = static_cast<char>(b);
        } else if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
            quote = true;
            *d++ = '\r';
            *d++ = '\n';
            ++i;
        } else if (b == '\r' || b == '\n' || b == 0) {
            // U+240D, U+240A, U+2400: E2 90 8D / 8A / 80.
            *d++ = '\xE2';
            *d++ = '\x90';
            *d++ = b == '\r' ? '\x8D' : b == '\n' ? '\x8A' : '\x80';
        } else {
            quote = quote || b < 0x20 || b == 0x7F;
            const auto& u = table[b];
            for (int k = 0; k < u[3]; ++k)
                *d++ = u[static_cast<size_t>(k)];
        }
    }
    if (quote) {
        *start = '"';
        *d++ = '"';
        out.resize(d - out.constData());
    } else {
        std::memmove(start, start + 1, static_cast<size_t>(d - start - 1));
        out.resize(d - out.constData() - 1);
    }
}

void appendRow(QByteArray& out, int cat, const char* record)
{
    static const auto names = [] {
        std::array<QByteArray, kCategoryCount> n;
        for (const Category& c : CategoryTable()) {
            Csv::appendField(n[static_cast<size_t>(c.panelIndex)], QByteArray(c.categoryName));
            n[static_cast<size_t>(c.panelIndex)].append(',');
        }
        return n;
    }();
    const Category& c = category(cat);
    const LayoutInfo& li = c.info();
    out.append(names[static_cast<size_t>(cat)]);
    appendStoredText(out, record, kTitleWidth);
    out.append(',');
    appendNumber(out, readInt16(record + li.number));
    out.append(',');
    if (li.hasVote())
        appendNumber(out, readInt16(record + li.vote));
    out.append(',');
    if (li.hasPublisher())
        appendStoredText(out, record + li.publisher, kPublisherWidth);
    out.append(',');
    appendStoredText(out, record + li.note, kNoteWidth);
    out.append(',');
    if (li.hasFlag()) {
        const qint16 flag = readInt16(record + li.flag);
        if (flag == -1)
            out.append("s\xC3\xAC", 3);
        else if (flag == 0)
            out.append("no", 2);
        else
            out.append(flagCell(flag));
    }
    out.append("\r\n", 2);
}

QString storedFromCell(const QString& cell)
{
    bool plain = true;
    for (const QChar c : cell) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == kCrSymbol || u == kLfSymbol || u == kNulSymbol) {
            plain = false;
            break;
        }
    }
    if (plain)
        return cell;
    QString out;
    out.reserve(cell.size() + 16);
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
    const QStringView t = cell.trimmed();
    auto is = [&](const char16_t* word) { return t.compare(QStringView(word), Qt::CaseInsensitive) == 0; };
    for (const char16_t* yes : {u"s\u00EC", u"si", u"vero", u"true", u"x", u"1", u"-1"})
        if (is(yes))
            return qint16(-1);
    for (const char16_t* no : {u"no", u"falso", u"false", u"0", u""})
        if (is(no))
            return qint16(0);
    if (t.size() >= 3 && t.size() <= 6 && t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        uint v = 0;
        for (const QChar c : t.mid(2)) {
            const int d = c >= u'0' && c <= u'9'                       ? c.unicode() - u'0'
                          : c.toLower() >= u'a' && c.toLower() <= u'f' ? c.toLower().unicode() - u'a' + 10
                                                                       : -1;
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<uint>(d);
        }
        return static_cast<qint16>(static_cast<quint16>(v));
    }
    return std::nullopt;
}

bool isNumberText(QStringView cell)
{
    // Nothing but a number the program reads (or nothing at all): what
    // follows the number may only be blanks, tabs and line feeds.
    bool found = false;
    qsizetype end = 0;
    NumericValue(cell, &found, &end);
    if (!found)
        end = 0;
    for (const QChar c : cell.sliced(end))
        if (c != u' ' && c != u'\t' && c != u'\n')
            return false;
    return true;
}

}  // namespace Exchange
