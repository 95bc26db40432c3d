#include "Exchange.h"

#include "ByteRuns.h"
#include "Csv.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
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

// ---- Import's quick reading (recordFromRow) ----
//
// Every function below declines (false, -1, nothing) what it does not read
// exactly as the wording reading does; see Exchange.h.

bool isAsciiSpace(unsigned char b)
{
    return b == ' ' || (b >= '\t' && b <= '\r');  // what QString::trimmed() takes off, in ASCII
}

bool allBlank(QByteArrayView cell)
{
    for (const char c : cell)
        if (!isAsciiSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Every way of naming a category (see categoryByName), in lower case, for
// cells of ASCII characters.
struct CategoryNames {
    std::vector<std::pair<QByteArray, int>> names;
    CategoryNames()
    {
        for (const Category& c : CategoryTable()) {
            const QString file = QString::fromUtf8(c.fileName);
            for (const QString& alias :
                 {c.name(), QString::fromUtf8(c.tabCaption), file, file.left(file.lastIndexOf(QLatin1Char('.')))})
                names.emplace_back(alias.toLower().toUtf8(), c.panelIndex);
        }
    }
    int find(QByteArrayView cell) const
    {
        char lower[64];
        if (cell.isEmpty() || cell.size() > qsizetype(sizeof lower) ||
            isAsciiSpace(static_cast<unsigned char>(cell.front())) ||
            isAsciiSpace(static_cast<unsigned char>(cell.back())))
            return -1;
        for (qsizetype i = 0; i < cell.size(); ++i) {
            const auto b = static_cast<unsigned char>(cell[i]);
            if (b >= 0x80)
                return -1;
            lower[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
        }
        const QByteArrayView wanted(lower, cell.size());
        for (const auto& [name, cat] : names)
            if (name == wanted)
                return cat;
        return -1;
    }
};

// A number cell of an optional sign and digits only (or nothing, which is
// 0), when its value fits a 16-bit field.
std::optional<qint16> plainNumber(QByteArrayView cell)
{
    if (cell.isEmpty())
        return qint16(0);
    const bool minus = cell.front() == '-';
    qsizetype i = minus || cell.front() == '+' ? 1 : 0;
    if (i == cell.size())
        return std::nullopt;
    int v = 0;
    for (; i < cell.size(); ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(cell[i]) - '0');
        if (d > 9)
            return std::nullopt;
        v = v * 10 + static_cast<int>(d);
        if (v > 32768)
            return std::nullopt;
    }
    if (minus)
        return static_cast<qint16>(-v);
    return v <= 32767 ? std::optional<qint16>(static_cast<qint16>(v)) : std::nullopt;
}

// A flag cell of one of the plain words flagFromCell reads, exactly.
std::optional<qint16> plainFlag(QByteArrayView cell, bool windows1252)
{
    if (cell == QByteArrayView(windows1252 ? "s\xEC" : "s\xC3\xAC"))
        return flagStored(true);
    char lower[8];
    if (cell.size() > qsizetype(sizeof lower))
        return std::nullopt;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const auto b = static_cast<unsigned char>(cell[i]);
        if (b >= 0x80)
            return std::nullopt;
        lower[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
    }
    const QByteArrayView word(lower, cell.size());
    for (const char* yes : {"si", "vero", "true", "x", "1", "-1"})
        if (word == QByteArrayView(yes))
            return flagStored(true);
    for (const char* no : {"no", "falso", "false", "0", ""})
        if (word == QByteArrayView(no))
            return flagStored(false);
    return std::nullopt;
}

// The character of a UTF-8 sequence of more than one byte at p[0..n), its
// length in *length; -1 when the bytes are not a valid sequence (the same
// rules as Csv::invalidUtf8At).
char32_t utf8Character(const unsigned char* p, qsizetype n, int* length)
{
    const unsigned char b = p[0];
    int more = 0;
    unsigned lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        c = b & 0x0F;
        lo = b == 0xE0 ? 0xA0 : lo;
        hi = b == 0xED ? 0x9F : hi;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        c = b & 0x07;
        lo = b == 0xF0 ? 0x90 : lo;
        hi = b == 0xF4 ? 0x8F : hi;
    } else {
        return char32_t(-1);
    }
    if (more >= n || p[1] < lo || p[1] > hi)
        return char32_t(-1);
    for (int k = 1; k <= more; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return char32_t(-1);
        c = (c << 6) | (p[k] & 0x3F);
    }
    *length = more + 1;
    return c;
}

// A cell's text stored into a field of `width` bytes as the entry rules
// store it: each character as its code page byte (U+240D, U+240A, U+2400
// as CR, LF, NUL), every line break (CR LF, CR or LF) as CR LF, blanks
// filling the rest. False for a text the code page cannot hold, that is not
// UTF-8, or that is longer than the field (blanks beyond it aside).
bool storeText(QByteArrayView cell, bool windows1252, char* field, int width)
{
    // The bytes of the characters below U+0100, most of those a text holds.
    static const auto latin = [] {
        std::array<short, 256> t{};
        for (char32_t u = 0; u < 256; ++u)
            t[u] = static_cast<short>(Codepage::byteOf(u));
        return t;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(cell.data());
    const qsizetype n = cell.size();
    qsizetype i = 0;
    int w = 0;
    // Beyond the field only blanks may be cut off.
    auto put = [&](unsigned char b) {
        if (w < width) {
            field[w++] = static_cast<char>(b);
            return true;
        }
        return b == ' ';
    };
    while (i < n) {
#if defined(__SSE2__)
        // Runs of ASCII without line breaks are copied as they are, 16
        // bytes at a time; the byte that ends a run goes the long way.
        if (i + 16 <= n && w + 16 <= width) {
            const int run = ByteRuns::copy16(p + i, field + w, ByteRuns::AsciiBut{'\r', '\n'});
            i += run;
            w += run;
            if (run == 16)
                continue;
        }
#endif
        const unsigned char b = p[i];
        if (b == '\r' || b == '\n') {
            i += b == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            if (!put('\r') || !put('\n'))
                return false;
            continue;
        }
        if (b < 0x80 || windows1252) {
            if (!put(b))
                return false;
            ++i;
            continue;
        }
        int length = 0;
        const char32_t c = utf8Character(p + i, n - i, &length);
        if (c == char32_t(-1))
            return false;
        i += length;
        const int byte = c < 256           ? latin[c]
                         : c == kCrSymbol  ? '\r'
                         : c == kLfSymbol  ? '\n'
                         : c == kNulSymbol ? 0
                                           : Codepage::byteOf(c);
        if (byte < 0 || !put(static_cast<unsigned char>(byte)))
            return false;
    }
    std::memset(field + w, ' ', static_cast<size_t>(width - w));
    return true;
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

QString columnLabel(int column)
{
    if (column != kFlag)
        return columnLabel(column, Layout::Item);
    QStringList captions;
    for (int l = 0; l < kLayoutCount; ++l)
        if (const char* caption = layoutInfo(static_cast<Layout>(l)).flagCaption)
            captions << QString::fromUtf8(caption);
    return captions.join(QStringLiteral(" / "));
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
    const char* caption = layoutInfo(layout).flagCaption;
    return caption ? QString::fromUtf8(caption) : QString::fromLatin1(kColumnNames[kFlag]);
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

Columns Columns::standard()
{
    Columns c;
    for (int i = 0; i < kColumnCount; ++i)
        c.at[static_cast<size_t>(i)] = i;
    c.named = kColumnCount;
    return c;
}

int Columns::columnAt(int field) const
{
    const auto it = std::find(at.begin(), at.end(), field);
    return it == at.end() ? -1 : static_cast<int>(it - at.begin());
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

namespace {

// appendStoredText at `start`, which has room for 2 + 3 * n bytes; returns
// where the field ends.
char* writeStoredText(char* const start, const char* bytes, qsizetype n)
{
    n = trimmedLength(bytes, n);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto& table = utf8().bytes;
    // Written one place to the right of where it goes, leaving room for an
    // opening quote; at most 3 bytes for each byte, 2 for a quote.
    char* d = start + 1;
    bool quote = n > 0 && p[0] == ' ';
    qsizetype i = 0;
    // One byte that is not plain ASCII, a comma or a quote among them.
    auto one = [&]() __attribute__((always_inline))
    {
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
        ++i;
    };
    // Runs of plain ASCII are copied as they are, 16 bytes at a time; the
    // room left for 3 bytes per byte takes the 16 stored before the run's
    // end is known.
    ByteRuns::copyRuns(p, i, n, d, ByteRuns::PrintableBut{',', '"'}, one);
    if (quote) {
        *start = '"';
        *d++ = '"';
        return d;
    }
    std::memmove(start, start + 1, static_cast<size_t>(d - start - 1));
    return d - 1;
}

}  // namespace

void appendStoredText(QByteArray& out, const char* bytes, qsizetype n)
{
    const qsizetype at = out.size();
    out.resize(at + 2 + 3 * n);
    out.resize(writeStoredText(out.data() + at, bytes, n) - out.constData());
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
    // The row is written through a cursor into room for the longest one
    // (every text three bytes a byte and quoted, every number six
    // characters, the flag's cell seven) and cut to its length once.
    constexpr qsizetype kLongestRow = 3 * (kTitleWidth + kPublisherWidth + kNoteWidth) + 3 * 2 + 2 * 6 + 7 + 6 + 2;
    const QByteArray& name = names[static_cast<size_t>(cat)];
    const LayoutInfo& li = category(cat).info();
    const qsizetype at = out.size();
    out.resize(at + name.size() + kLongestRow);
    char* d = std::copy(name.begin(), name.end(), out.data() + at);
    auto number = [&](int offset) { d = std::to_chars(d, d + 6, static_cast<int>(readInt16(record + offset))).ptr; };
    d = writeStoredText(d, record, kTitleWidth);
    *d++ = ',';
    number(li.number);
    *d++ = ',';
    if (li.hasVote())
        number(li.vote);
    *d++ = ',';
    if (li.hasPublisher())
        d = writeStoredText(d, record + li.publisher, kPublisherWidth);
    *d++ = ',';
    d = writeStoredText(d, record + li.note, kNoteWidth);
    *d++ = ',';
    if (li.hasFlag()) {
        const qint16 flag = readInt16(record + li.flag);
        const QByteArray other = flagIsPlain(flag) ? QByteArray() : flagCell(flag);
        const QByteArrayView cell = flagIsTrue(flag)    ? QByteArrayView("s\xC3\xAC")
                                    : flagIsPlain(flag) ? QByteArrayView("no")
                                                        : other;
        d = std::copy(cell.begin(), cell.end(), d);
    }
    *d++ = '\r';
    *d++ = '\n';
    out.resize(d - out.constData());
}

int recordFromRow(const Csv::Row& row, const Columns& columns, bool windows1252, char* record)
{
    static const CategoryNames names;
    if (!row.errors.isEmpty() || row.count() < columns.named)
        return -1;
    // Every field no column names holds nothing but blanks. Where the header
    // names a column in every field up to its last one, those are the
    // fields after it.
    const auto present = static_cast<int>(
        std::count_if(columns.at.begin(), columns.at.end(), [](int at) { return at >= 0; }));
    for (int i = present == columns.named ? columns.named : 0; i < row.count(); ++i)
        if (columns.columnAt(i) < 0 && !allBlank(row.field(i)))
            return -1;
    auto cell = [&](int column) {
        const int at = columns.at[static_cast<size_t>(column)];
        return at < 0 ? QByteArrayView() : row.field(at);
    };
    const int cat = names.find(cell(kCategory));
    if (cat < 0)
        return -1;
    const LayoutInfo& li = category(cat).info();
    for (const int c : {kVote, kPublisher, kFlag})
        if (!hasColumn(category(cat).layout, c) && !cell(c).isEmpty())
            return -1;

    // A text a spreadsheet wrote for a formula goes the long way, to be warned about.
    const QByteArrayView title = cell(kTitle), publisher = cell(kPublisher), note = cell(kNote);
    if (isSpreadsheetError(title) || isSpreadsheetError(publisher) || isSpreadsheetError(note))
        return -1;
    if (!storeText(title, windows1252, record, kTitleWidth))
        return -1;
    std::memset(record + kTitleWidth, ' ', kTagWidth);
    const std::optional<qint16> number = plainNumber(cell(kNumber));
    if (!number)
        return -1;
    writeInt16(record + li.number, *number);
    if (li.hasVote()) {
        const std::optional<qint16> vote = plainNumber(cell(kVote));
        if (!vote)
            return -1;
        writeInt16(record + li.vote, *vote);
    }
    if (li.hasPublisher() && !storeText(publisher, windows1252, record + li.publisher, kPublisherWidth))
        return -1;
    if (!storeText(note, windows1252, record + li.note, kNoteWidth))
        return -1;
    if (li.hasFlag()) {
        const std::optional<qint16> flag = plainFlag(cell(kFlag), windows1252);
        if (!flag)
            return -1;
        writeInt16(record + li.flag, *flag);
    }
    return cat;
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
    if (flagIsTrue(flag))
        return QByteArray("s\xC3\xAC");  // sì
    if (flagIsPlain(flag))
        return QByteArray("no");
    return "&H" + QByteArray::number(static_cast<quint16>(flag), 16).toUpper().rightJustified(4, '0');
}

std::optional<qint16> flagFromCell(QStringView cell)
{
    const QStringView t = cell.trimmed();
    auto is = [&](const char16_t* word) { return t.compare(QStringView(word), Qt::CaseInsensitive) == 0; };
    for (const char16_t* yes : {u"s\u00EC", u"si", u"vero", u"true", u"x", u"1", u"-1"})
        if (is(yes))
            return flagStored(true);
    for (const char16_t* no : {u"no", u"falso", u"false", u"0", u""})
        if (is(no))
            return flagStored(false);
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

bool isSpreadsheetErrorValue(QByteArrayView cell)
{
    // Sorted, for the one lookup.
    static constexpr std::array<std::string_view, 15> kValues = {
        "#CALC!",  "#DIV/0!", "#ESPANSIONE!", "#N/A",  "#N/D",    "#NAME?",   "#NOME?", "#NULL!",
        "#NULLO!", "#NUM!",   "#REF!",        "#RIF!", "#SPILL!", "#VALORE!", "#VALUE!"};
    static_assert(std::is_sorted(kValues.begin(), kValues.end()));
    if (cell.size() < 4 || cell.size() > 12)
        return false;
    if (cell.front() == 'E')
        return cell.size() == 7 && cell.startsWith("Err:") &&
               std::all_of(cell.begin() + 4, cell.end(), [](char c) { return c >= '0' && c <= '9'; });
    return cell.front() == '#' &&
           std::binary_search(kValues.begin(), kValues.end(), std::string_view(cell.data(), size_t(cell.size())));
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
