// export (CSV and HTML), check with its one repair, and search: what they
// print, and that without --fix-tags they never create or change a file.
#include "CliRun.h"
#include "support/testdir.h"

#include "store/Catalogue.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Runs export, check and search through runCli on catalogue files laid byte by byte, and compares
// what they print and what is left on disk. entry makes a record with a title, a tag from pos and
// mostly fixed other values, file encodes a list of them in a category's layout, and TestDir's
// writeData puts the bytes in place. folderBytes taken before and after a command shows whether it
// touched the folder; the --fix-tags test instead works out the bytes expected afterwards.
// Commands use names relative to the current folder, so each must run while its TestDir is the
// current one.
Record entry(const QByteArray& title, long long pos, const QByteArray& note = "", qint16 number = 1)
{
    Record r;
    r.title = TitleField(title, pos);
    r.number = number;
    // Vote, publisher and flag are set whatever the category; encoding with a layout that lacks
    // them leaves them out, which is why a Demo record exports with neither 8 nor Casa.
    r.vote = 8;
    r.publisher = fitField("Casa", kPublisherWidth);
    r.note = fitField(note, kNoteWidth);
    r.flag = -1;
    return r;
}

// Records follow each other without header or separator, so record i starts at i times the record
// length, which the --fix-tags test uses to find the tags.
QByteArray file(int cat, const QList<Record>& recs)
{
    QByteArray out;
    for (const Record& r : recs)
        out += r.encoded(category(cat).layout);
    return out;
}

TEST(Export, CsvInFileOrderReadOnly)
{
    TestDir dir;
    dir.writeData("Review.dat", file(kReview, {entry("Zeta", 0, "riga 1\r\nriga 2"), entry("alfa", 1)}));
    dir.writeData("Demo.dat", file(kDemo, {entry("<Demo>", 0, "a,b")}));
    const auto before = folderBytes(dir.path());

    const CliResult all = runCli({"export"});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(all.out, QString::fromUtf8("category,title,number,vote,publisher,note,flag\r\n"
                                         "Review,Zeta,1,8,Casa,\"riga 1\r\nriga 2\",sì\r\n"
                                         "Review,alfa,1,8,Casa,,sì\r\n"
                                         "Demo,<Demo>,1,,,\"a,b\",sì\r\n"));
    const CliResult one = runCli({"export", "--category", "DEMO", "--format", "csv"});
    EXPECT_EQ(one.out,
              QString::fromUtf8("category,title,number,vote,publisher,note,flag\r\nDemo,<Demo>,1,,,\"a,b\",sì\r\n"));
    EXPECT_EQ(folderBytes(dir.path()), before);  // no category file created, none changed

    // Refusals: an unknown category, an output inside the catalogue folder.
    const CliResult unknown = runCli({"export", "--category", "Giochi"});
    EXPECT_EQ(unknown.code, Cli::kExitFailure);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("sezione sconosciuta: \"Giochi\""))) << unknown.err.toStdString();
    // The output names a catalogue file that exists, so opening it for writing before the refusal
    // would empty it; the byte comparison below would show that.
    const CliResult inside = runCli({"export", "-o", "zibaldon/Review.dat"});
    EXPECT_EQ(inside.code, Cli::kExitFailure);
    EXPECT_TRUE(inside.err.contains(QStringLiteral("nella cartella del catalogo"))) << inside.err.toStdString();
    EXPECT_EQ(folderBytes(dir.path()), before);

    // From here on the newest TestDir is the current folder, and it has no zibaldon folder: export
    // must report that and not create one.
    TestDir empty;
    const CliResult none = runCli({"export"});
    EXPECT_EQ(none.code, Cli::kExitFailure);
    EXPECT_EQ(none.err, companionSays(Status::Code::NotFound, Status::Kind::NoCatalogue, "./zibaldon"));
    EXPECT_FALSE(QDir(empty.dataPath()).exists());
}

TEST(Export, HtmlPageInListOrderEscapedAndSelfContained)
{
    TestDir dir;
    // Laid as beta, Alfa, È ora, which the page must turn into Alfa, beta, È ora. The last note's
    // two bytes are a control character and one that Windows-1252 leaves undefined.
    dir.writeData("Review.dat", file(kReview, {entry("beta <b>", 0, "l1\r\nl2 & \"x\""), entry("Alfa", 1),
                                               entry("\xC8 ora", 2, QByteArray("\x01\x81", 2))}));
    dir.writeData("Share.dat", file(kShareware, {entry("solo", 0)}));
    const auto before = folderBytes(dir.path());
    const CliResult r = runCli({"export", "--format", "html"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString page = r.out;
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    for (const char* absent : {"<script", "http:", "https:", "src=", "<link", "@import", "url("})
        EXPECT_FALSE(page.contains(QLatin1String(absent))) << absent;
    // Counts at the top, every category listed.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"#s1\">Review</a></td><td class=\"n\">3</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<tr><td>Preview</td><td class=\"n\">0</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<th>Totale</th><td class=\"n\">4</td>")));
    // Printed, categories flow one after the other; an empty one is only a row of the summary.
    EXPECT_FALSE(page.contains(QStringLiteral("<h2>Preview"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("id=\"s2\"")));
    EXPECT_FALSE(page.contains(QStringLiteral("break-before")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Shareware (1)</h2>")));
    // The list's order (case and accents aside), texts escaped.
    const qsizetype alfa = page.indexOf(QStringLiteral(">Alfa<"));
    const qsizetype beta = page.indexOf(QStringLiteral(">beta &lt;b&gt;<"));
    const qsizetype ora = page.indexOf(QStringLiteral(">È ora<"));
    EXPECT_TRUE(alfa > 0 && beta > alfa && ora > beta) << alfa << " " << beta << " " << ora;
    EXPECT_TRUE(page.contains(QStringLiteral("l1<br>l2 &amp; &quot;x&quot;")));
    EXPECT_TRUE(page.contains(QString::fromUtf8("<br>\xE2\x90\x81\xEF\xBF\xBD</div>")));  // controls made visible
    EXPECT_TRUE(page.contains(QStringLiteral(", Recensione in breve<br>")));
    EXPECT_TRUE(page.contains(QStringLiteral("@media print")));
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// Printed, a full category is 32767 entries: as rows of a table a browser
// gives up on them, as blocks it prints them. Every block wraps, anywhere if
// a text has no blank, so nothing runs off the paper.
TEST(Export, HtmlEntriesAreBlocksThatWrapAnywhere)
{
    TestDir dir;
    // 10 characters of folder and 980 X make 990, within the 1000 of the note field, so the whole
    // text must turn up on the page uncut.
    const QByteArray path = "C:\\GIOCHI\\" + QByteArray(980, 'X');  // a note without blanks
    // One category for each set of details: Review shows vote, publisher and flag, Preview the
    // publisher, Hardware vote and publisher, Demo the flag, Shareware just the number.
    const struct {
        int cat;
        const char* details;  // what follows the title, the number label aside
    } entries[] = {
        {kReview, " 1, Voto 8, Casa, Recensione in breve"}, {kPreview, " 1, Casa"}, {kHardware, " 1, Voto 8, Casa"},
        {kDemo, " 1, Gioco di copertina del CD"},           {kShareware, " 1"},
    };
    for (const auto& e : entries)
        dir.writeData(QString::fromLatin1(category(e.cat).fileName), file(e.cat, {entry("Titolo", 0, path)}));
    const CliResult r = runCli({"export", "--format", "html"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString page = r.out;

    for (const auto& e : entries)
        EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"e\"><b>Titolo</b> \u2014 ") +
                                  QString::fromUtf8(category(e.cat).numberLabel) + QString::fromUtf8(e.details) +
                                  QStringLiteral("<br>") + QString::fromLatin1(path) + QStringLiteral("</div>\n")))
            << e.cat;
    EXPECT_EQ(page.count(QStringLiteral("<div class=\"e\">")), 5);
    EXPECT_EQ(page.count(QStringLiteral("<table")), 1);  // the counts at the top, 18 rows at most

    const QString style = page.section(QStringLiteral("<style>"), 1).section(QStringLiteral("</style>"), 0, 0);
    // The leading closing brace picks an .e rule that follows another finished rule, not one that
    // comes first inside a media block, where an opening brace stands before it. With no match
    // captured(1) is empty and the check below fails.
    const QRegularExpression entryRule(QStringLiteral("\\}\\.e\\{([^}]*)\\}"));
    EXPECT_TRUE(entryRule.match(style).captured(1).contains(QLatin1String("overflow-wrap:anywhere")))
        << style.toStdString();
    EXPECT_FALSE(style.contains(QLatin1String("nowrap")));
    EXPECT_FALSE(style.contains(QLatin1String("white-space")));
    EXPECT_TRUE(style.contains(QLatin1String(".e{break-inside:avoid}")));  // printed, an entry is never cut
}

// One sound or damaged catalogue for check: lay writes its files into a new TestDir, and code is
// the exit expected (0 in order, 1 something found, 2 something that could not be read).
struct CheckCase {
    const char* name;
    std::function<void(const TestDir&)> lay;
    int code;
    const char* says;  // a piece of the report
};

TEST(Check, FindsWhatIsWrongAndNeverWrites)
{
    // Titles voce 0, voce 1 and so on, with tags equal to their places, so that check has nothing
    // to report about these records themselves.
    auto tidy = [](int cat, int n) {
        QList<Record> recs;
        for (int i = 0; i < n; ++i)
            recs << entry("voce " + QByteArray::number(i), i);
        return file(cat, recs);
    };
    const CheckCase cases[] = {
        {"sound", [&](const TestDir& d) { d.writeData("Review.dat", tidy(kReview, 3)); }, 0,
         "Il catalogo è in ordine: 17 sezioni, 3 elementi."},
        {"missing files are empty categories", [&](const TestDir& d) { d.writeData("Review.dat", tidy(kReview, 1)); },
         0, "Preview (Preview.dat): nessun file, sezione vuota"},
        {"partial record", [&](const TestDir& d) { d.writeData("Review.dat", tidy(kReview, 2) + "xyz"); }, 1,
         "un elemento incompleto alla fine (3 byte)"},
        {"tags out of step",
         [&](const TestDir& d) {
             // By place the tags should be 0, 1, 2; 5 and 1 stand at the second and third place,
             // and the report counts elements from 1, hence 2, 3.
             d.writeData("Share.dat", file(kShareware, {entry("a", 0), entry("b", 5), entry("c", 1)}));
         },
         1, "etichette fuori posto in 2 elementi: 2, 3"},
        {"identical TitleFields",
         [&](const TestDir& d) {
             // The first and third records share both title a and tag 0, thus the same bytes in
             // the title field. The third tag is out of step too, but this case looks for the
             // pair.
             d.writeData("Share.dat", file(kShareware, {entry("a", 0), entry("b", 1), entry("a", 0)}));
         },
         1, "titolo ed etichetta identici in 1 coppia di elementi: 1 e 3"},
        {"identical entries, tags aside",
         [&](const TestDir& d) {
             // Elements 1 and 3 differ in the tag alone and form the pair; element 4 has the same
             // title but the note altra, so it is not counted.
             d.writeData("Share.dat",
                         file(kShareware, {entry("a", 0), entry("b", 1), entry("a", 2), entry("a", 3, "altra")}));
         },
         1, "elementi identici (titolo, numero e il resto; l'etichetta a parte) in 1 coppia: 1 e 3"},
        {"undefined bytes",
         [&](const TestDir& d) {
             d.writeData("Review.dat", file(kReview, {entry("a", 0), entry("b\x9D", 1, "\x81")}));
         },
         1, "byte che Windows-1252 non definisce in 1 elemento: 2 (Titolo, Note)"},
        {"numbers that look like garbage",
         [&](const TestDir& d) {
             // 0x2020 is 8224, the number two blank bytes give when read as 16 bits; the flag 1 is
             // neither the 0 nor the -1 that stand for unset and set.
             Record r = entry("a", 0, "", 0x2020);
             r.flag = 1;
             d.writeData("Review.dat", file(kReview, {r}));
         },
         1, "in 1 elemento: 1 (Numero 8224, Recensione in breve 1)"},
        {"too many records",
         [&](const TestDir& d) { d.writeData("Trai.dat", QByteArray(qsizetype(kMaxRecords + 1) * 1152, ' ')); }, 1,
         "32768 elementi\n  - più dei 32767 elementi"},
        {"a folder in place of a file",
         [&](const TestDir& d) {
             d.writeData("Review.dat", "");
             QDir().mkpath(d.dataPath("Patch.dat"));
         },
         2, "Patch (Patch.dat): non si può leggere"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        c.lay(dir);
        const auto before = folderBytes(dir.path());
        const CliResult r = runCli({"check"});
        EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.says))) << r.out.toStdString();
        EXPECT_EQ(folderBytes(dir.path()), before);
    }
}

TEST(Check, FixTagsRenumbersAndChangesNothingElse)
{
    TestDir dir;
    // Places 0, 1, 2 hold the tags 0, 5, 0, so elements 2 and 3 get new ones. The third has the
    // note altra: were it the same as the first, the later run, expected to end with 0, would
    // report identical entries.
    const QByteArray untidy = file(kShareware, {entry("a", 0), entry("b", 5), entry("a", 0, "altra")}) + "coda";
    dir.writeData("Share.dat", untidy);
    dir.writeData("Review.dat", file(kReview, {entry("r", 0)}));
    const CliResult r = runCli({"check", "--fix-tags"});
    EXPECT_TRUE(r.out.contains(QStringLiteral("Shareware: 2 etichette da rinumerare (elementi 2, 3)")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Etichette rinumerate in 1 sezione.")));
    EXPECT_EQ(r.code, Cli::kExitProblems);  // the partial record at the end is still there
    const QByteArray after = dir.readData("Share.dat");
    QByteArray expected = untidy;
    // The tag follows the title, so record 1 has its tag at 1152 + kTitleWidth. Comparing the
    // whole file with the old bytes, two tags replaced, also proves that the tail coda stays.
    expected.replace(1152 + kTitleWidth, kTagWidth, TagBuffer(1));
    expected.replace(2 * 1152 + kTitleWidth, kTagWidth, TagBuffer(2));
    EXPECT_EQ(after, expected);
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files), (QStringList{"Review.dat", "Share.dat"}));

    dir.writeData("Share.dat", expected.left(3 * 1152));
    const CliResult again = runCli({"check", "--fix-tags"});
    EXPECT_EQ(again.code, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Nessuna etichetta da rinumerare.")));

    dir.writeData("Share.dat", file(kShareware, {entry("a", 0), entry("b", 7)}));
    EXPECT_TRUE(runCli({"check", "--fix-tags"})
                    .out.contains(QStringLiteral("Shareware: 1 etichetta da rinumerare (elemento 2)")));
}

TEST(Search, PrintsThePanelsReportWithPlainLineEnds)
{
    TestDir dir;
    dir.writeData("Review.dat", file(kReview, {entry("Drago", 0), entry("drago 2", 1), entry("gatto", 2)}));
    // DRAGONE is found by drago: the search ignores case and matches inside a word.
    dir.writeData("Spec.dat", file(16, {entry("DRAGONE", 0)}));
    const auto before = folderBytes(dir.path());
    const CliResult r = runCli({"search", "drago"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QString::fromUtf8(" 2 elemento/i trovato/i nella sezione\n      «Review»\n"
                                       " 1 elemento/i trovato/i nella sezione\n      «Speciali e varie»\n"));
    EXPECT_EQ(runCli({"search", "qxz"}).out, QStringLiteral("Nessun elemento trovato!\n"));
    EXPECT_EQ(folderBytes(dir.path()), before);  // the panel's search would create the missing files
}

}  // namespace
