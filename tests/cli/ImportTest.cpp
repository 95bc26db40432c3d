// import: every refusal (nothing written, every bad row listed), the same
// bytes as the program's add, and the round trip export -> import for every
// record kind and every byte a text field can hold.
#include "CliRun.h"
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/EntryInput.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr int kReview = 0, kPreview = 1, kDemo = 3, kShare = 4;
const QByteArray kHeader = "category,title,number,vote,publisher,note,flag\r\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray someRecords(int cat, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        Record r;
        r.title = TitleField("presente " + QByteArray::number(i), i);
        r.number = 3;
        out += r.encoded(category(cat).layout);
    }
    return out;
}

struct Refusal {
    const char* name;
    QByteArray csv;        // the whole file
    long long line;        // the line named
    const char* says;      // a piece of the reason
};

TEST(Import, EveryRefusalWritesNothingAndNamesTheLine)
{
    const QByteArray ok = "Review,Buono,1,2,Casa,Nota,no\r\n";
    const Refusal cases[] = {
        {"unknown category", kHeader + ok + "Rewiev,a,1,,,,\r\n", 3, "sezione sconosciuta: \"Rewiev\""},
        {"too few columns", kHeader + "Review,a,1\r\n", 2, "3 colonne invece di 7"},
        {"too many columns", kHeader + "Shareware,a,1,,,,,\r\n", 2, "8 colonne invece di 7"},
        {"unbalanced quotes", kHeader + ok + "Review,\"a,1,2,p,n,no\r\n" + ok, 3, "non sono mai chiuse"},
        {"quote inside a field", kHeader + "Review,a\"b,1,2,p,n,no\r\n", 2, "virgolette dentro la colonna 2"},
        {"not UTF-8", kHeader + "Review,Citt\xE0,1,2,p,n,no\r\n", 2, "la colonna title non è testo UTF-8 (byte 0xe0"},
        {"character the code page lacks", kHeader + "Review,Ж,1,2,p,n,no\r\n", 2, "U+0416"},
        {"number out of range", kHeader + "Review,a,40000,2,p,n,no\r\n", 2, "compreso fra -32768 e 32767"},
        {"vote out of range after rounding", kHeader + "Review,a,1,32767.5,p,n,no\r\n", 2, "della colonna \"vote\""},
        {"number that is no number", kHeader + "Review,a,12abc,2,p,n,no\r\n", 2, "non contiene un numero: \"12abc\""},
        {"title too long", kHeader + "Review," + QByteArray(142, 't') + ",1,2,p,n,no\r\n", 2,
         "\"title\" è troppo lungo: 142 caratteri, al massimo 141"},
        {"publisher too long", kHeader + "Review,a,1,2," + QByteArray(101, 'p') + ",n,no\r\n", 2,
         "\"publisher\" è troppo lungo"},
        {"note too long with its line break", kHeader + "Review,a,1,2,p,\"" + QByteArray(499, 'n') + "\n" +
                                                  QByteArray(500, 'n') + "\",no\r\n",
         2, "\"note\" è troppo lungo: 1001 caratteri, al massimo 1000"},
        {"a column the category lacks", kHeader + "Preview,a,1,5,p,n,\r\n", 2, "la sezione Preview non ha la colonna vote"},
        {"a flag that is none", kHeader + "Demo,a,1,,,n,forse\r\n", 2, "la colonna flag vale \"forse\""},
        {"no header", ok + ok, 1, "la prima riga deve essere l'intestazione"},
        {"empty file", "", 1, "il file è vuoto"},
        {"category full", kHeader + "Shareware,a,1,,,n,\r\nShareware,b,1,,,n,\r\n", 3,
         "la sezione Shareware ha già 32766 elementi e ne può avere al massimo 32767: questa riga non ci sta"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        dir.writeData("Review.dat", someRecords(kReview, 2));
        if (QByteArray(c.name) == "category full")
            dir.writeData("Share.dat", someRecords(kShare, kMaxRecords - 1));
        writeFile(dir.path() + "/in.csv", c.csv);
        const auto before = folderBytes(dir.dataPath());
        for (const bool dry : {true, false}) {
            const CliResult r = runCli(dry ? QStringList{"import", "--dry-run", "in.csv"} : QStringList{"import", "in.csv"});
            EXPECT_EQ(r.code, Cli::kExitProblems) << r.err.toStdString();
            const QString expected = QStringLiteral("in.csv, riga %1: ").arg(c.line);
            const qsizetype at = r.err.indexOf(expected);
            ASSERT_GE(at, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.mid(at).section(QLatin1Char('\n'), 0, 0).contains(QString::fromUtf8(c.says)))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Nulla è stato importato"))) << r.err.toStdString();
            EXPECT_EQ(folderBytes(dir.dataPath()), before);
        }
    }
}

TEST(Import, EveryBadRowIsListedAndAFreshFolderStaysEmpty)
{
    TestDir dir;
    const QByteArray good = "Review,Buono,1,2,Casa,Nota,no\r\n";
    writeFile(dir.path() + "/in.csv", kHeader + good + "X,a,1,,,,\r\n" + good + "Review,a,b,c,p,n,no\r\n" + good +
                                          "Review,\"a\r\nb\",1,2,p,n,boh\r\n");
    const CliResult r = runCli({"import", "in.csv"});
    EXPECT_EQ(r.code, Cli::kExitProblems);
    EXPECT_EQ(r.err.count(QStringLiteral("in.csv, riga 3:")), 1);
    EXPECT_EQ(r.err.count(QStringLiteral("in.csv, riga 5:")), 2) << r.err.toStdString();  // number and vote
    EXPECT_EQ(r.err.count(QStringLiteral("in.csv, riga 7:")), 1);  // the row that starts on line 7
    EXPECT_TRUE(r.err.contains(QStringLiteral("Le sezioni sono: Review, Preview,")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("3 righe del file hanno problemi")));
    EXPECT_FALSE(QDir(dir.dataPath()).exists());
}

TEST(Import, SameBytesAsTheProgramsAdd)
{
    // What a user types in the entry dialog, and the same as CSV rows.
    struct Typed {
        int cat;
        EntryTexts texts;
        QByteArray row;
    };
    auto texts = [](const char* title, const char* number, const char* vote, const char* publisher,
                    const char* note, bool flag) {
        EntryTexts t;
        t.title = QString::fromUtf8(title);
        t.number = QString::fromUtf8(number);
        t.vote = QString::fromUtf8(vote);
        t.publisher = QString::fromUtf8(publisher);
        t.note = QString::fromUtf8(note);
        t.flag = flag;
        return t;
    };
    const Typed typed[] = {
        {kReview, texts("Perché sì", "12.5", "7", "Zefiro", "riga uno\nriga due", true),
         "Review,Perché sì,12.5,7,Zefiro,\"riga uno\nriga due\",sì\r\n"},
        {kReview, texts("Città", "13.5", "", "", "", false), "Review,Città,13.5,,,,no\r\n"},
        {kDemo, texts("Demo €", "&H1F", "", "", "a\r\nb", true), "Demo,Demo €,&H1F,,,\"a\r\nb\",x\r\n"},
        {kPreview, texts("  rientro", "-3", "", "Casa", "", false), "preview,\"  rientro\",-3,,Casa,,\r\n"},
        {kShare, texts("Ultimo", "", "", "", "\n", false), "Shareware,Ultimo,,,,\"\n\",\r\n"},
    };
    TestDir program;
    program.writeData("Review.dat", someRecords(kReview, 2));
    {
        Catalogue cat;
        ASSERT_TRUE(cat.startUp().isOk());
        for (const Typed& t : typed) {
            const Category& c = category(t.cat);
            ASSERT_TRUE(cat.OpenCategoryFile(t.cat, Catalogue::kShownSlot).isOk());
            ASSERT_TRUE(cat.CountRecords(t.cat, Catalogue::kShownSlot).isOk());
            const Composition comp = composeEntry(c.layout, t.texts, TagBuffer(cat.RecordCount(t.cat)),
                                                  QString::fromUtf8(c.numberLabel));
            ASSERT_TRUE(comp.ok());
            ASSERT_TRUE(cat.AppendRecord(t.cat, comp.record).isOk());
        }
    }
    TestDir imported;
    imported.writeData("Review.dat", someRecords(kReview, 2));
    QByteArray csv = kHeader;
    for (const Typed& t : typed)
        csv += t.row;
    writeFile(imported.path() + "/in.csv", csv);
    const CliResult r = runCli({"import", "in.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Importate 5 righe (Review 2, Preview 1, Demo 1, Shareware 1)")))
        << r.out.toStdString();
    for (const char* file : {"Review.dat", "Preview.dat", "Demo.dat", "Share.dat"})
        EXPECT_EQ(imported.readData(file), program.readData(file)) << file;
    EXPECT_EQ(QDir(imported.dataPath()).entryList(QDir::Files).size(), 4);  // no temporary file left
}

// Records that hold every byte value in their texts, blanks and odd numbers.
QByteArray everyByteRecords(int cat)
{
    const Layout layout = category(cat).layout;
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QByteArray breaks = QByteArray("\r\n\n\r\r\r\n\n\n\r", 10) + QByteArray("\0\r\0\n", 4) + "\r";
    const struct {
        QByteArray title, publisher, note;
        qint16 number, vote, flag;
    } kinds[] = {
        {all.mid(1, 141), all.mid(100, 100), all + breaks + all.mid(0, 128), -32768, 32767, -1},
        {all.mid(141), all.mid(0, 100), all.mid(128) + all.mid(0, 128) + "  \r\n  ", 32767, -32768, 0},
        {"", "", "", 0, 0, 0x2020},
        {"  ", "   ", QByteArray(1000, ' '), 1, 2, 1},
        {"\r\n", "\n", QByteArray(999, '\r') + '\n', 5, 6, -2},
        {QByteArray(141, '\x81'), QByteArray(100, '"'), QByteArray(1000, ','), 7, 8, -1},
    };
    QByteArray out;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        Record r;
        r.title = TitleField(kinds[i].title, static_cast<long long>(i));
        r.number = kinds[i].number;
        r.vote = kinds[i].vote;
        r.publisher = fitField(kinds[i].publisher, kPublisherWidth);
        r.note = fitField(kinds[i].note, kNoteWidth);
        r.flag = kinds[i].flag;
        out += r.encoded(layout);
    }
    return out;
}

TEST(Import, RoundTripIsByteIdentical)
{
    TestDir original;
    for (const Category& c : CategoryTable())
        if (c.panelIndex != kPreview)  // a category without a file stays without one
            original.writeData(QLatin1String(c.fileName), everyByteRecords(c.panelIndex));
    const auto before = folderBytes(original.dataPath());
    const CliResult exported = runCli({"export", "-o", "all.csv"});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_EQ(folderBytes(original.dataPath()), before);
    QFile f(original.path() + "/all.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    EXPECT_TRUE(csv.startsWith(kHeader));
    EXPECT_EQ(runCli({"export"}).out.toUtf8(), csv);  // standard output gets the same bytes

    TestDir copy;
    writeFile(copy.path() + "/all.csv", csv);
    const CliResult imported = runCli({"import", "all.csv"});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    for (const Category& c : CategoryTable()) {
        const QString file = QLatin1String(c.fileName);
        EXPECT_EQ(copy.readData(file), original.readData(file)) << c.categoryName;
        if (c.panelIndex == kPreview) {
            EXPECT_FALSE(copy.dataExists(file));
        }
    }
    EXPECT_EQ(runCli({"check"}).code, Cli::kExitProblems);  // the odd flags and bytes are reported, not lost
}

TEST(Import, AppendsAfterWhatIsThereAndDryRunWritesNothing)
{
    TestDir dir;
    dir.writeData("Review.dat", someRecords(kReview, 2) + "partial");
    writeFile(dir.path() + "/in.csv", kHeader + "Review,Nuovo,1,2,,,no\r\nWads,W,3,,,,\r\n");
    const auto before = folderBytes(dir.path());
    const CliResult dry = runCli({"import", "in.csv", "--dry-run"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("2 righe si possono importare (Review 1, Wads 1)"))) << dry.out.toStdString();
    EXPECT_EQ(folderBytes(dir.path()), before);

    ASSERT_EQ(runCli({"import", "in.csv"}).code, 0);
    const QByteArray review = dir.readData("Review.dat");
    ASSERT_EQ(review.size(), 3 * 1256);  // the partial record went, as an append overwrites it
    EXPECT_EQ(review.left(2 * 1256), someRecords(kReview, 2));
    EXPECT_EQ(Record::decode(Layout::Review, review.constData() + 2 * 1256).title, TitleField("Nuovo", 2));
    EXPECT_EQ(dir.readData("Wads.dat").size(), 1152);
}

TEST(Import, LockedOrMissingCatalogueAndStandardInput)
{
    TestDir dir;
    writeFile(dir.path() + "/in.csv", kHeader + "Review,a,1,2,,,no\r\n");
    {
        Catalogue running;  // a running Discario
        ASSERT_TRUE(running.startUp().isOk());
        const CliResult r = runCli({"import", "in.csv"});
        EXPECT_EQ(r.code, Cli::kExitFailure);
        EXPECT_TRUE(r.err.contains(QStringLiteral("è in uso"))) << r.err.toStdString();
        EXPECT_EQ(dir.readData("Review.dat").size(), 0);
    }
    EXPECT_EQ(runCli({"import", "missing.csv"}).err,
              QStringLiteral("discario-cli: Il file \"missing.csv\" non esiste.\n"));
    EXPECT_EQ(runCli({"import", "in.csv", "--catalogue", "nowhere"}).code, Cli::kExitFailure);
    const CliResult piped = runCli({"import", "-"}, Env::standard(), kHeader + "Review,b,1,2,,,no\r\n");
    EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
    EXPECT_EQ(dir.readData("Review.dat").size(), 1256);
}

}  // namespace
