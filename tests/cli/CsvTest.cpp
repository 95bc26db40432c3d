// The CSV layer and the exchange format's rules for cells, as tables.
#include "cli/Csv.h"
#include "cli/Exchange.h"

#include "store/Codepage.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* name;
    QByteArray input;
    // Rows as fields joined by '|', each with its starting line; errors as a piece of their text.
    std::vector<std::pair<long long, QString>> rows;
    const char* error = nullptr;  // a piece of the first row error, if any
};

TEST(CsvReader, Table)
{
    const ReadCase cases[] = {
        {"plain rows, CR LF", "a,b\r\nc,d\r\n", {{1, "a|b"}, {2, "c|d"}}},
        {"LF and lone CR end rows too, no final break", "a\nb\rc", {{1, "a"}, {2, "b"}, {3, "c"}}},
        {"empty lines are no rows", "\r\n\na\r\n\r\n\nb\n", {{3, "a"}, {6, "b"}}},
        {"empty fields", ",,\r\n", {{1, "||"}}},
        {"quoted comma, quote and line breaks",
         "\"x,y\",\"say \"\"hi\"\"\",\"l1\r\nl2\nl3\rl4\"\r\nz\r\n",
         {{1, "x,y|say \"hi\"|l1\r\nl2\nl3\rl4"}, {5, "z"}}},
        {"byte order mark skipped",
         "\xEF\xBB\xBF"
         "a\r\n",
         {{1, "a"}}},
        {"not quite a byte order mark",
         "\xEF\xBC\x8C"
         "a\r\n",
         {{1, QString::fromUtf8("\xEF\xBC\x8C"
                                "a")}}},
        {"quoted empty field", "\"\",b", {{1, "|b"}}},
        {"unbalanced quote", "a,\"open\r\nb,c\r\n", {{1, "a|open\r\nb,c\r\n"}}, "non sono mai chiuse"},
        {"quote inside an unquoted field", "a\"b,c\r\n", {{1, "a\"b|c"}}, "virgolette dentro la colonna 1"},
        {"text after the closing quote", "\"a\"b,c\r\n", {{1, "ab|c"}}, "dopo le virgolette"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.input);
        Csv::Reader reader(&source);
        Csv::Row row;
        Status s;
        std::vector<std::pair<long long, QString>> got;
        QStringList errors;
        while (reader.next(&row, &s)) {
            QStringList fields;
            for (int i = 0; i < row.count(); ++i)
                fields << QString::fromUtf8(row.field(i));
            got.emplace_back(row.line, fields.join(QLatin1Char('|')));
            errors += row.errors;
        }
        EXPECT_TRUE(s.isOk());
        EXPECT_EQ(got, c.rows);
        if (c.error) {
            EXPECT_TRUE(!errors.isEmpty() && errors.first().contains(QString::fromUtf8(c.error)))
                << errors.join(";").toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(";").toStdString();
        }
        // Read again from the start: the same rows.
        ASSERT_TRUE(reader.rewind().isOk());
        size_t again = 0;
        while (reader.next(&row, &s))
            ++again;
        EXPECT_EQ(again, got.size());
    }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"l1\r\nl2", "\"l1\r\nl2\""},
        {" lead", "\" lead\""},
        {"tab\there", "\"tab\there\""},
        {"città", "città"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        Csv::appendField(out, QByteArray(c.in));
        EXPECT_EQ(out, QByteArray(c.out)) << c.in;
    }
}

TEST(CsvUtf8, InvalidSequencesAreFound)
{
    const struct {
        QByteArray bytes;
        qsizetype at;
    } cases[] = {
        {"plain", -1}, {"citt\xC3\xA0", -1}, {"\xE2\x90\x8D", -1}, {"\xF0\x9F\x98\x80", -1}, {"citt\xE0", 4},
        {"\xC3", 0},   {"a\xC0\xAF", 1},     {"\xE0\x80\xAF", 0},  {"\xED\xA0\x80", 0},      {"\xF4\x90\x80\x80", 0},
        {"\xFF", 0},   {"ab\x80", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Csv::invalidUtf8At(c.bytes), c.at) << c.bytes.toHex().constData();
}

// A stored text and its cell: written one way, read back the other.
TEST(ExchangeText, StoredBytesAndCells)
{
    const struct {
        QByteArray stored;  // without the field's filling
        QString cell;       // as the CSV holds it, unquoted
        bool quoted;
    } cases[] = {
        {"Citt\xE0", QString::fromUtf8("Città"), false},
        {"a\r\nb", "a\r\nb", true},
        {"a\nb", QString::fromUtf8("a␊b"), false},
        {"a\rb", QString::fromUtf8("a␍b"), false},
        {"\n\r", QString::fromUtf8("␊␍"), false},
        {"a\r\r\n", QString::fromUtf8("a␍\r\n"), true},
        {QByteArray("x\0y", 3), QString::fromUtf8("x␀y"), false},
        {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"), false},
        {"\x80\x9F\xFF", QString::fromUtf8("€Ÿÿ"), false},
        {"  lead", "  lead", true},
        {"x,\"y\"", "x,\"y\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toHex().constData());
        QByteArray csv;
        Exchange::appendStoredText(csv, (c.stored + "    ").constData(), c.stored.size() + 4);
        QByteArray expected;
        Csv::appendField(expected, c.cell.toUtf8());
        if (c.quoted && !expected.startsWith('"'))
            expected = '"' + expected + '"';
        EXPECT_EQ(csv, expected);
        EXPECT_EQ(Codepage::encode(Exchange::storedFromCell(c.cell)), c.stored);
    }
    // A cell's own line breaks, whatever they are, are stored as CR LF.
    EXPECT_EQ(Exchange::storedFromCell(QStringLiteral("a\nb\r\nc\rd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

TEST(ExchangeCells, FlagsAndNumbers)
{
    const struct {
        const char* cell;
        std::optional<qint16> flag;
    } flags[] = {{"sì", -1},
                 {"SI", -1},
                 {" x ", -1},
                 {"1", -1},
                 {"-1", -1},
                 {"vero", -1},
                 {"no", 0},
                 {"", 0},
                 {"0", 0},
                 {"False", 0},
                 {"&H2020", 0x2020},
                 {"&hffff", -1},
                 {"&H1", 1},
                 {"&H10000", std::nullopt},
                 {"2", std::nullopt},
                 {"forse", std::nullopt},
                 {"&H", std::nullopt},
                 {"&H-1", std::nullopt}};
    for (const auto& f : flags)
        EXPECT_EQ(Exchange::flagFromCell(QString::fromUtf8(f.cell)), f.flag) << f.cell;
    for (const qint16 v : {qint16(-1), qint16(0), qint16(1), qint16(0x2020), qint16(-32768)})
        EXPECT_EQ(Exchange::flagFromCell(QString::fromUtf8(Exchange::flagCell(v))), v) << v;

    const struct {
        const char* cell;
        bool number;
    } numbers[] = {{"", true},     {"12", true},  {" 12 ", true},   {"-3", true},   {"+4", true},
                   {"12.5", true}, {".5", true},  {"1e3", true},    {"1D-2", true}, {"&HFF", true},
                   {"&o17", true}, {"1 2", true}, {"12a", false},   {"abc", false}, {"1e", false},
                   {"&O8", false}, {"&H", false}, {"1.2.3", false}, {"--1", false}, {"٣", false}};
    for (const auto& n : numbers)
        EXPECT_EQ(Exchange::isNumberText(QString::fromUtf8(n.cell)), n.number) << n.cell;
}

}  // namespace
