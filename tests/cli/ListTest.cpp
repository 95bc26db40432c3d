// list: which entries each question finds, in list order, as lines or CSV;
// the text compared with letter case and accents aside.
#include "CliRun.h"
#include "support/FaultEnv.h"
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/TitleOrder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

QByteArray records(int cat, const QList<Record>& recs)
{
    QByteArray out;
    for (const Record& r : recs)
        out += r.encoded(category(cat).layout);
    return out;
}

Record entry(const QByteArray& title, long long pos, qint16 number, const QByteArray& publisher = "",
             const QByteArray& note = "")
{
    Record r;
    r.title = TitleField(title, pos);
    r.number = number;
    r.publisher = fitField(publisher, kPublisherWidth);
    r.note = fitField(note, kNoteWidth);
    return r;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.writeData("Review.dat", records(kReview, {entry("Grim Fandango", 0, 45), entry("zeta", 1, 44),
                                                       entry("Citt\xE0 di vetro", 2, 45, "Zefiro"),
                                                       entry("Alfa", 3, 12, "", "visto in citt\xE0\r\nriga due")}));
        // A long note, read sixteen bytes at a time; a soft hyphen, which the
        // collator passes over, inside its word.
        dir_.writeData("Share.dat", records(kShareware, {entry("Drago", 0, 45),
                                                         entry("Nota lunga", 1, 7, "",
                                                               "una lunga nota che nomina il d\xADrago bianco e il "
                                                               "DR\xC0GO nero, e altro ancora")}));
        dir_.writeData("Demo.dat", records(kDemo, {entry("\xDC"
                                                         "ber Stra\xDF"
                                                         "e",
                                                         0, -3, "",
                                                         "Z\xC9"
                                                         "FIRO")}));
    }
    TestDir dir_;
};

TEST_F(ListTest, Questions)
{
    const struct {
        const char* name;
        QStringList args;
        const char* out;
    } cases[] = {
        {"everything, categories in tab order, each as its list sorts",
         {},
         "Review               12  Alfa\n"
         "Review               45  Città di vetro\n"
         "Review               45  Grim Fandango\n"
         "Review               44  zeta\n"
         "Demo                 -3  Über Straße\n"
         "Shareware            45  Drago\n"
         "Shareware             7  Nota lunga\n"},
        {"one number",
         {"--number", "45"},
         "Review               45  Città di vetro\nReview               45  Grim Fandango\nShareware            45  "
         "Drago\n"},
        {"a range", {"--number", "40-44"}, "Review               44  zeta\n"},
        {"a range from a negative number",
         {"--number", "-5-12"},
         "Review               12  Alfa\nDemo                 -3  Über Straße\nShareware             7  Nota lunga\n"},
        {"a category by its tab caption",
         {"--category", "free/shareware"},
         "Shareware            45  Drago\nShareware             7  Nota lunga\n"},
        {"a soft hyphen inside a word of a long note",
         {"--text", "IL DRAGO BIANCO"},
         "Shareware             7  Nota lunga\n"},
        {"the accented spelling in the long note", {"--text", "e il dràgo n"}, "Shareware             7  Nota lunga\n"},
        {"text without accents finds the title and the note",
         {"--text", "CITTA"},
         "Review               12  Alfa\nReview               45  Città di vetro\n"},
        {"text in the publisher, accents the other way",
         {"--text", "zéfiro"},
         "Review               45  Città di vetro\nDemo                 -3  Über Straße\n"},
        {"ß is ss, Ü is u", {"--text", "uber strasse"}, "Demo                 -3  Über Straße\n"},
        {"a letter the code page lacks stands for its base letter",
         {"--text", "drāgo"},
         "Shareware            45  Drago\nShareware             7  Nota lunga\n"},
        {"filters together",
         {"--text", "a", "--number", "45", "--category", "Review"},
         "Review               45  Città di vetro\nReview               45  Grim Fandango\n"},
        {"nothing found", {"--text", "qxz"}, "Nessun elemento trovato.\n"},
        {"CSV rows of the export",
         {"--number", "45", "--format", "csv", "--category", "review.dat"},
         "category,title,number,vote,publisher,note,flag\r\n"
         "Review,Città di vetro,45,0,Zefiro,,no\r\nReview,Grim Fandango,45,0,,,no\r\n"},
        {"CSV finding nothing has its header",
         {"--text", "qxz", "--format", "csv"},
         "category,title,number,vote,publisher,note,flag\r\n"},
    };
    const auto before = folderBytes(dir_.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(QStringList{"list"} + c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
    EXPECT_EQ(folderBytes(dir_.path()), before);  // nothing created, nothing changed
}

// Text is looked for over whole records at once, so a match must still lie
// inside one text field: not across the title and its tag, the publisher
// and the note, nor in the bytes of a number, nor in the blanks that fill a
// field; and a match in the last bytes of the file counts.
TEST_F(ListTest, MatchesStayInsideOneTextField)
{
    const QByteArray title = QByteArray(138, '-') + "xyz";       // the title's last 141st character
    const QByteArray publisher = QByteArray(97, '.') + "pqr";    // right before the note
    const QByteArray lastNote = QByteArray(996, ' ') + "fine";   // the file's last bytes
    Record r = entry(title, 0, 0x6464, publisher, "stu drago");  // number bytes "dd"
    r.vote = 0x6767;                                             // vote bytes "gg"
    // A character the collator passes over right after the first letter,
    // and after the second: both still match.
    dir_.writeData("Hardware.dat", records(kHardware, {r, entry("Secondo", 1, 3, "", "la d\xADrago"),
                                                       entry("Terzo", 2, 4, "",
                                                             "la dr\xAD"
                                                             "ago"),
                                                       entry("Ultimo", 3, 2, "", lastNote)}));
    const struct {
        const char* text;
        const char* out;
    } cases[] = {
        {"xyz",
         "Hardware          25700  "
         "-----------"},
        {"xyz 0", ""},   // into the tag
        {"pqrstu", ""},  // from the publisher into the note
        {"dd", ""},      // the number
        {"gg", ""},      // the vote
        {"drago ", ""},  // into the filling blanks
        {"drago", "xyz\nHardware              3  Secondo\nHardware              4  Terzo\n"},
        {"fine", "Hardware              2  Ultimo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CliResult r2 = runCli({"list", "--category", "Hardware", "--text", QString::fromUtf8(c.text)});
        EXPECT_EQ(r2.code, 0);
        if (*c.out == 0)
            EXPECT_EQ(r2.out, QStringLiteral("Nessun elemento trovato.\n"));
        else
            EXPECT_TRUE(r2.out.contains(QString::fromUtf8(c.out))) << r2.out.toStdString();
    }
}

// Many matches in the list's order: the order a stable sort by
// TitleOrder::less gives, on titles that share long starts, differ only by
// accents, letter case, letters that sort as two or a character the collator
// passes over, tags that hold such a character (so that the letters of one
// field are the start of another's), and TitleFields that are equal, tags
// and all (file order then); as lines and as CSV rows.
TEST(ListOrder, ManyMatchesInTheListsOrder)
{
    TestDir dir;
    const QByteArray starts[] = {"",
                                 "Citt\xE0 ",
                                 "citta ",
                                 "CITT\xC0 ",
                                 "Il lungo titolo che inizia uguale per molti caratteri ",
                                 "Il lungo titolo che inizia uguale per molti caratteri, ",
                                 "Stra\xDF"
                                 "e ",
                                 "strasse ",
                                 "\xC6on ",
                                 "aeon ",
                                 "d\xADrago ",
                                 "drago "};
    const QByteArray ends[] = {"", "a", "A", "\xE0", "b", "1", "10", "2", " x"};
    std::mt19937 rng(29);
    QList<Record> recs;
    std::vector<std::pair<QByteArray, qint16>> fields;  // TitleField and number, in file order
    for (int i = 0; i < 3000; ++i) {
        const QByteArray title = starts[rng() % std::size(starts)] + ends[rng() % std::size(ends)];
        const long long tag = rng() % 4 == 0 ? 7 : i;  // a quarter share one tag
        recs << entry(title, tag, static_cast<qint16>(i));
        if (i % 50 == 0)
            recs.last().title = fitField(title, kTitleWidth) + fitField(" 7" + QByteArray(i % 3, '\xAD'), kTagWidth);
        fields.emplace_back(recs.last().title, static_cast<qint16>(i));
    }
    dir.writeData("Review.dat", records(kReview, recs));
    const TitleOrder& order = TitleOrder::instance();
    std::stable_sort(fields.begin(), fields.end(), [&](const auto& a, const auto& b) {
        return order.less(a.first.constData(), b.first.constData());
    });
    int width = 0;
    for (const Category& c : CategoryTable())
        width = std::max(width, static_cast<int>(c.name().size()));
    QString lines;
    QStringList numbers;
    for (const auto& [field, number] : fields) {
        lines += QStringLiteral("%1 %2  %3\n")
                     .arg(QStringLiteral("Review").leftJustified(width))
                     .arg(number, 6)
                     .arg(DisplayTitle(field));
        numbers << QString::number(number);
    }
    EXPECT_EQ(runCli({"list"}).out, lines);
    // As CSV rows: the numbers, in the same order.
    const QStringList rows = runCli({"list", "--format", "csv"}).out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList csvNumbers;
    for (qsizetype i = 1; i < rows.size(); ++i)
        csvNumbers << rows[i].section(QLatin1Char(','), -5, -5);
    EXPECT_EQ(csvNumbers, numbers);
}

TEST_F(ListTest, Refusals)
{
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{"--number", "quarantacinque"}, "--number vuole un numero o due separati da un trattino"},
        {{"--number", "50-40"}, "--number vuole un numero"},
        {{"--category", "Giochi"}, "sezione sconosciuta: \"Giochi\""},
        {{"--format", "html"}, "formato sconosciuto: \"html\" (righe o csv)"},
        {{"extra"}, "list non vuole argomenti"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(QStringList{"list"} + c.args);
        EXPECT_EQ(r.code, Cli::kExitFailure) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
}

// A failure ends the list after the categories before it, whole, and says
// what failed: a category that cannot be opened or read, whichever of its
// steps fails (the categories are read two at a time), or output that
// cannot be written, after which nothing more is written.
TEST_F(ListTest, AFailureEndsTheListAfterTheCategoriesBeforeIt)
{
    FaultEnv env(Env::standard());
    env.arm(FaultEnv::Mode::Off, 0);
    const CliResult clean = runCli({"list"}, &env);
    ASSERT_EQ(clean.code, Cli::kExitOk) << clean.err.toStdString();
    const long long steps = env.calls();
    const QStringList lines = clean.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Where a category comes in the list's order; -1 for none.
    auto place = [](const QString& name) {
        const auto& table = CategoryTable();
        const auto it = std::find_if(table.begin(), table.end(), [&](const Category& k) { return k.name() == name; });
        return it == table.end() ? -1 : static_cast<int>(it - table.begin());
    };
    // The clean output's lines of the categories up to one, in its order.
    auto upTo = [&](int last) {
        QString out;
        for (const QString& line : lines)
            if (place(line.section(QLatin1Char(' '), 0, 0)) <= last)
                out += line + QLatin1Char('\n');
        return out;
    };
    int failures = 0;
    for (long long n = 1; n <= steps; ++n) {
        SCOPED_TRACE(n);
        env.arm(FaultEnv::Mode::FailOnce, n);
        const CliResult r = runCli({"list"}, &env);
        if (r.code == Cli::kExitOk) {
            EXPECT_EQ(r.out, clean.out);
            continue;
        }
        ++failures;
        // Before any category (the catalogue's folder), nothing is listed.
        const QString said = r.err.section(QStringLiteral("Impossibile leggere la sezione "), 1).section(':', 0, 0);
        EXPECT_EQ(r.out, said.isEmpty() ? QString() : upTo(place(said) - 1)) << r.err.toStdString();
    }
    EXPECT_GT(failures, 0);

    // Output that fails on its second write: the first category's lines,
    // then nothing more.
    struct FailingSink final : Sink {
        Status write(const char* data, qint64 n) override
        {
            if (++writes == 2)
                return Status::failure(Status::Code::IOError, Status::Kind::Stream, {.number = 1, .error = EPIPE});
            bytes.append(data, n);
            return Status::ok();
        }
        int writes = 0;
        QByteArray bytes;
    } out;
    BufferSink err;
    MemorySource in({});
    Cli::Context ctx;
    ctx.env = Env::standard();
    ctx.out = &out;
    ctx.err = &err;
    ctx.input = &in;
    EXPECT_EQ(Cli::run(ctx, {"list"}), Cli::kExitFailure);
    EXPECT_EQ(out.writes, 2);
    EXPECT_EQ(QString::fromUtf8(out.bytes), upTo(place(lines.first().section(QLatin1Char(' '), 0, 0))));
    EXPECT_FALSE(err.bytes.isEmpty());
}

}  // namespace
