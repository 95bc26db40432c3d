// The CSV layer and the exchange format's rules for cells, as tables.
#include "cli/Csv.h"
#include "cli/Exchange.h"

#include "store/Codepage.h"
#include "store/EntryInput.h"

#include <gtest/gtest.h>

namespace {

// One input and what the reader must make of it, whether the bytes come whole or singly. A field
// holding '|' could not be told from two fields, so the inputs avoid that character.
struct ReadCase {
    const char* name;
    QByteArray input;
    // Rows as fields joined by '|', each with its starting line; errors as a piece of their text.
    std::vector<std::pair<long long, QString>> rows;
    // Null demands that no row reports an error. Otherwise the text is looked for only in the
    // first error gathered over the rows, and the rows must still match.
    const char* error = nullptr;  // a piece of the first row error, if any
};

// Hands its bytes over one at a time, as a slow pipe may: every row then
// lies across the reader's buffer and is read the long way.
class TrickleSource final : public ByteSource {
public:
    explicit TrickleSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    Status read(char* buffer, qint64 n, qint64* got) override
    {
        // A request for zero bytes stays zero, and the result and count come straight from the
        // inner source, so the end of the data looks the same as when read at once.
        return bytes_.read(buffer, std::min<qint64>(n, 1), got);
    }
    // Passed on because the table test reads each source twice.
    Status rewind() override { return bytes_.rewind(); }

private:
    MemorySource bytes_;
};

// Runs each case with both sources, so a row must come out the same whether or not it lies whole
// in the reader's buffer.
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
        {"quotes doubled at a quoted field's ends, a lone CR before its end",
         "\"\"\"a\"\"\",\"b\r\",c\r\nd\n",
         {{1, "\"a\"|b\r|c"}, {3, "d"}}},
        {"unbalanced quote", "a,\"open\r\nb,c\r\n", {{1, "a|open\r\nb,c\r\n"}}, "non sono mai chiuse"},
        {"quote inside an unquoted field", "a\"b,c\r\n", {{1, "a\"b|c"}}, "virgolette dentro la colonna 1"},
        {"text after the closing quote", "\"a\"b,c\r\n", {{1, "ab|c"}}, "dopo le virgolette"},
    };
    for (const ReadCase& c : cases)
        for (const bool trickle : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(trickle ? "a byte at a time" : "at once");
            // Both sources are declared ahead of the reader, which is given a pointer to one of
            // them, so they are destroyed after it.
            MemorySource whole(c.input);
            TrickleSource bytes(c.input);
            // The two source types are unrelated to each other, so one branch is cast to the base
            // to give the conditional a common type.
            Csv::Reader reader(trickle ? static_cast<ByteSource*>(&bytes) : &whole);
            Csv::Row row;
            Status s;
            std::vector<std::pair<long long, QString>> got;
            QStringList errors;
            while (reader.next(&row, &s)) {
                QStringList fields;
                for (int i = 0; i < row.count(); ++i)
                    fields << QString::fromUtf8(row.field(i));
                // Joining keeps the number of fields visible: three empty fields give "||", while
                // a single empty one would give an empty string.
                got.emplace_back(row.line, fields.join(QLatin1Char('|')));
                errors += row.errors;
            }
            // The loop stops on false alone, so the status has to be checked to know that reading
            // ended well.
            EXPECT_TRUE(s.isOk());
            EXPECT_EQ(got, c.rows);
            if (c.error) {
                // The emptiness test comes first because first() must not be called on an empty
                // list.
                EXPECT_TRUE(!errors.isEmpty() && errors.first().contains(QString::fromUtf8(c.error)))
                    << errors.join(";").toStdString();
            } else {
                EXPECT_TRUE(errors.isEmpty()) << errors.join(";").toStdString();
            }
            // Read again from the start: the same rows.
            ASSERT_TRUE(reader.rewind().isOk());
            // The second pass is judged by its number of rows.
            size_t again = 0;
            while (reader.next(&row, &s))
                ++again;
            EXPECT_EQ(again, got.size());
        }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    // Separators, quotes, line breaks, a tab and a leading blank call for quotes; accents do not.
    // An empty field is written as nothing at all, not as a pair of quotes.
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
        // Fresh for each case, since appendField adds to what the array already holds.
        QByteArray out;
        Csv::appendField(out, QByteArray(c.in));
        EXPECT_EQ(out, QByteArray(c.out)) << c.in;
    }
}

TEST(CsvUtf8, InvalidSequencesAreFound)
{
    // The result is -1 for valid text, else the offset where the bad sequence begins, not that of
    // the byte that breaks it: E0 80 AF gives 0 although E0 alone could start a character.
    // Overlong forms, surrogates (ED A0 80) and values above U+10FFFF (F4 90 80 80) count as
    // invalid.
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
    // Only a CR LF pair becomes a real line break in the cell; a lone CR, a lone LF and NUL become
    // their visible symbols. So in "a\r\r\n" the first CR turns into a symbol and the pair after
    // it stays. Without this the way back could not tell them apart, as it stores any real break
    // as CR LF. The NUL case gives its length, since the plain constructor would stop there.
    const struct {
        QByteArray stored;  // without the field's filling
        QString cell;       // as the CSV holds it, unquoted
        // Asks for quotes even where appendField would leave the cell bare.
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
        // Four blanks stand in for the field's filling and are counted in the length. The expected
        // cell lacks them, so trailing blanks must be dropped while the leading ones of "  lead"
        // stay.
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
    // Hexadecimal text is taken as a 16-bit pattern: &hffff is 65535, which as a qint16 is -1, and
    // &H10000 no longer fits. Plain "1" means true and gives -1, whereas &H1 gives 1. An empty
    // cell is 0, not an unreadable flag.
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
    // The value 1 is the telling one: written as plain "1" it would come back as -1, so flagCell
    // must choose another form for it.
    for (const qint16 v : {qint16(-1), qint16(0), qint16(1), qint16(0x2020), qint16(-32768)})
        EXPECT_EQ(Exchange::flagFromCell(QString::fromUtf8(Exchange::flagCell(v))), v) << v;

    // An empty cell passes, as do blanks between digits and a D exponent. An octal number with the
    // digit 8 fails, and so do digits of other scripts.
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

// The import's quick reading of a row against the entry rules: every row it
// takes gives the bytes composeEntry gives for the same cells (read as the
// wording reading reads them), and it leaves alone every row that has a
// problem or needs more than a plain reading.
TEST(ExchangeRecord, QuickReadingGivesTheEntryRulesBytes)
{
    // Exactly the longest title and note that fit. Width is measured on the stored text: 140
    // letters and one LF are 141 characters in the cell but 142 bytes once the LF becomes CR LF,
    // so that row is refused.
    const QByteArray title141(141, 't'), note1000(1000, 'n');
    // Each three rounds store 19 + 17 + 21 = 57 bytes, so the thirty give 570, well within the
    // note's width.
    QByteArray longNote;  // runs of ASCII broken by line breaks and accents
    for (int i = 0; i < 30; ++i)
        longNote += i % 3 == 0   ? "abcdefghijklmnopq\r\n"
                    : i % 3 == 1 ? "rstuvwxyz0123456\xC3\xA8"
                                 : "ABCDEFGHIJKLMNOPQRS\n";
    const struct {
        const char* name;
        QByteArray row;  // the export's seven columns, and any more
        // False does not mean the row is wrong: "1e2" is a number and "&HFFFF" a flag by the cell
        // rules, yet the quick reading leaves both to the slower one.
        bool taken;
        // Chooses how the row's bytes are decoded. The same bytes can be a flag in one reading and
        // not in the other: C3 AC is one letter in UTF-8 but two characters in Windows-1252.
        bool windows1252 = false;
    } cases[] = {
        {"plain", "Review,Plain title,12,87,Zefiro,Nota,s\xC3\xAC", true},
        {"accents and the numbers' ends", "Review,Citt\xC3\xA0 \xC3\xA8 pi\xC3\xB9,-32768,32767,Caff\xC3\xA8,n,no",
         true},
        {"characters of the code page beyond Latin-1",
         "Demo,\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA6 \xC5\x92 \xC5\xB8,0,,,x,X", true},
        {"every kind of line break", "Demo,a,1,,,\"a\nb\rc\r\nd\r\r\n\",TRUE", true},
        {"the symbols of CR, LF and NUL", "Preview,\xE2\x90\x8D\xE2\x90\x8A\xE2\x90\x80,+7,,Casa,\"\r\",", true},
        {"full widths", "Shareware," + title141 + ",007,,," + note1000 + ",", true},
        {"blanks beyond the width", "Shareware," + title141 + "   ,1,,,n,", true},
        {"controls, quotes and commas", "review.DAT,\"  lead, \"\"q\"\"\",1,2,p,\"\t\x01\x7F\",-1", true},
        {"a tab caption", "speciali e vari,a,1,,,n,", true},
        {"long runs of ASCII", "Hardware,a,1,2,p,\"" + longNote + "\",", true},
        {"an undefined byte as its C1 control", "Review,\xC2\x81\xC2\x9D,1,2,p,n,0", true},
        {"an empty column after the named ones", "Review,a,1,2,p,n,no,  ", true},
        {"Windows-1252", "Review,Citt\xE0 \x80\x81,1,2,p,\"a\nb\",s\xEC", true, true},
        {"a character the code page lacks", "Review,\xD0\x96,1,2,p,n,no", false},
        {"a character beyond 16 bits", "Review,\xF0\x9F\x98\x80,1,2,p,n,no", false},
        {"not UTF-8", "Review,Citt\xE0,1,2,p,n,no", false},
        {"UTF-8 read as Windows-1252: no flag", "Review,a,1,2,p,n,s\xC3\xAC", false, true},
        {"a title too long", "Review," + title141 + "x,1,2,p,n,no", false},
        {"a line break past the width", "Review,\"" + title141.left(140) + "\n\",1,2,p,n,no", false},
        {"a number too large", "Review,a,32768,2,p,n,no", false},
        {"a number too small", "Review,a,-32769,2,p,n,no", false},
        {"a decimal point", "Review,a,1.5,2,p,n,no", false},
        {"a blank before a number", "Review,a, 5,2,p,n,no", false},
        {"a hexadecimal number", "Review,a,&H1F,2,p,n,no", false},
        {"an exponent", "Review,a,1e2,2,p,n,no", false},
        {"a sign alone", "Review,a,-,2,p,n,no", false},
        {"a flag in capitals with an accent", "Review,a,1,2,p,n,S\xC3\x8C", false},
        {"a flag in blanks", "Review,a,1,2,p,n, s\xC3\xAC", false},
        {"a flag as a number", "Review,a,1,2,p,n,&HFFFF", false},
        {"a word that is no flag", "Review,a,1,2,p,n,forse", false},
        {"a column the category lacks", "Preview,a,1,5,p,n,", false},
        {"a blank before the category", " Review,a,1,2,p,n,no", false},
        {"an unknown category", "Rewiev,a,1,2,p,n,no", false},
        {"too few columns", "Review,a,1", false},
        {"a row with an error", "Review,a\"b,1,2,p,n,no", false},
        {"text after the named columns", "Review,a,1,2,p,n,no,x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.row + "\r\n");
        Csv::Reader reader(&source);
        Csv::Row row;
        Status s;
        ASSERT_TRUE(reader.next(&row, &s));
        // Left unset on purpose of the comparison below: whatever recordFromRow fails to fill
        // within the category's length would show up as a difference.
        char record[Exchange::kLongestRecord];
        // Gives the category's index, or a negative number when the row is not taken.
        const int cat = Exchange::recordFromRow(row, Exchange::Columns::standard(), c.windows1252, record);
        ASSERT_EQ(cat >= 0, c.taken);
        if (cat < 0)
            continue;
        // Decodes a column in the encoding the case names, so that composeEntry starts from the
        // same characters as the quick reading.
        auto cell = [&](int column) {
            const QByteArrayView f = row.field(column);
            return c.windows1252 ? Codepage::decode(f.data(), f.size()) : QString::fromUtf8(f);
        };
        EXPECT_EQ(cat, Exchange::categoryByName(cell(Exchange::kCategory)));
        // Title, publisher and note go through storedFromCell first, while number and vote are
        // handed over as typed for composeEntry to interpret.
        EntryTexts t;
        t.title = Exchange::storedFromCell(cell(Exchange::kTitle));
        t.number = cell(Exchange::kNumber);
        t.vote = cell(Exchange::kVote);
        t.publisher = Exchange::storedFromCell(cell(Exchange::kPublisher));
        t.note = Exchange::storedFromCell(cell(Exchange::kNote));
        t.noteAsStored = true;
        t.flagAsStored = Exchange::flagFromCell(cell(Exchange::kFlag));
        const Composition entry = composeEntry(category(cat).layout, t, TagBuffer(7));
        // Checked before the bytes, because a taken row must also be free of problems under the
        // entry rules.
        EXPECT_TRUE(entry.ok() && entry.overlong.empty());
        // The tag lies right after the title. It is written here with the same 7 that composeEntry
        // was given, or the two records would differ there.
        writeTag(record + kTitleWidth, 7);
        // Only the category's own record length is compared, as the buffer is sized for the
        // longest one.
        EXPECT_EQ(QByteArray(record, category(cat).recordLength), entry.record.encoded(category(cat).layout));
    }
}

}  // namespace
