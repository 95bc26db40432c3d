// import: every refusal (nothing written, every bad row listed), the same
// bytes as the program's add, and the round trip export -> import for every
// record kind and every byte a text field can hold.
#include "CliRun.h"
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/EntryInput.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

namespace {

// Feeds CSV files to import through runCli and judges exit codes, messages and the bytes of the
// .dat files. Expected bytes come from records built with Record and TitleField, from the
// program's own Catalogue and composeEntry, or from a catalogue that is exported and imported
// again. The refusal tests check that one bad row keeps the whole file out, others that rows go
// after those already there with tags equal to their places. Names such as in.csv are relative, so
// a command must run while the TestDir meant is the current folder. The constant is the header
// export writes.
const QByteArray kHeader = "category,title,number,vote,publisher,note,flag\r\n";

// A failed ASSERT returns from this helper, not from the test, which goes on without the file.
// Truncate lets a test write in.csv again with shorter content, and QFile flushes and closes at
// the end of the scope, before the command reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives n records whose tags equal their places, as check expects; the other fields keep their
// defaults apart from number. The same bytes also serve as the expected start of a file after an
// append.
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
    QByteArray csv;    // the whole file
    long long line;    // the line named
    const char* says;  // a piece of the reason
};

TEST(Import, EveryRefusalWritesNothingAndNamesTheLine)
{
    const QByteArray ok = "Review,Buono,1,2,Casa,Nota,no\r\n";
    const QByteArray huge(10 * 1024 * 1024, 'x');
    // Several limits are passed by one. A vote of 32767.5 rounds to 32768, past the largest 16-bit
    // number; a title of 142 exceeds 141. The note has 499 + 1 + 500 = 1000 characters as written,
    // but its line break is stored as CR LF, which makes 1001. With the comma as separator 1.000
    // and 12,5 are refused rather than guessed at, and with the semicolon 12.5 is.
    const Refusal cases[] = {
        {"unknown category", kHeader + ok + "Rewiev,a,1,,,,\r\n", 3, "sezione sconosciuta: \"Rewiev\""},
        {"too few columns", kHeader + "Review,a,1\r\n", 2, "3 colonne invece di 7"},
        {"one column", kHeader + "Review\r\n", 2, "1 colonna invece di 7"},
        {"text beyond the named columns", kHeader + "Shareware,a,1,,,,,x\r\n", 2,
         "la colonna 8 non ha nome nell'intestazione, ma contiene \"x\""},
        {"unbalanced quotes", kHeader + ok + "Review,\"a,1,2,p,n,no\r\n" + ok, 3, "non sono mai chiuse"},
        {"quote inside a field", kHeader + "Review,a\"b,1,2,p,n,no\r\n", 2, "virgolette dentro la colonna 2"},
        {"not UTF-8", kHeader + "Review,Citt\xE0,1,2,p,n,no\r\n", 2,
         "la colonna \"Titolo\" non è testo UTF-8 (byte 0xe0"},
        {"character the code page lacks", kHeader + "Review,Ж,1,2,p,n,no\r\n", 2, "U+0416"},
        {"number out of range", kHeader + "Review,a,40000,2,p,n,no\r\n", 2, "compreso fra -32768 e 32767"},
        {"vote out of range after rounding", kHeader + "Review,a,1,32767.5,p,n,no\r\n", 2,
         "la colonna \"Voto\" vale \"32767.5\", che non si può salvare"},
        {"number that is no number", kHeader + "Review,a,12abc,2,p,n,no\r\n", 2,
         "la colonna \"Numero\" non contiene un numero: \"12abc\""},
        {"Italian thousands read with the comma", kHeader + "Review,a,1.000,2,p,n,no\r\n", 2,
         "vale \"1.000\", che all'italiana è 1000 ma qui si leggerebbe con il punto decimale"},
        {"decimal comma read with the comma", kHeader + "Review,a,\"12,5\",2,p,n,no\r\n", 2,
         "vale \"12,5\", con la virgola decimale"},
        {"dot decimal read with the semicolon", "category;title;number\r\nReview;a;12.5\r\n", 2,
         "con il separatore ; i numeri si leggono all'italiana"},
        {"title too long", kHeader + "Review," + QByteArray(142, 't') + ",1,2,p,n,no\r\n", 2,
         "\"Titolo\" è troppo lungo: 142 caratteri, al massimo 141"},
        {"publisher too long", kHeader + "Review,a,1,2," + QByteArray(101, 'p') + ",n,no\r\n", 2,
         "\"Distributore / Casa produttrice\" è troppo lungo"},
        {"note too long with its line break",
         kHeader + "Review,a,1,2,p,\"" + QByteArray(499, 'n') + "\n" + QByteArray(500, 'n') + "\",no\r\n", 2,
         "\"Note\" è troppo lungo: 1001 caratteri, al massimo 1000"},
        {"a column the category lacks", kHeader + "Preview,a,1,5,p,n,\r\n", 2,
         "la sezione Preview non ha la colonna \"Voto\""},
        {"a flag that is none", kHeader + "Demo,a,1,,,n,forse\r\n", 2,
         "la colonna \"Gioco di copertina del CD\" vale \"forse\""},
        {"no header", ok + ok, 1, "la prima riga deve essere l'intestazione"},
        {"an unknown column, named", "category,title,Prezzo\r\nReview,a,3\r\n", 1,
         "colonna sconosciuta nell'intestazione: \"Prezzo\""},
        {"a column named twice", "title,category,Titolo\r\nReview,a,b\r\n", 1,
         "la colonna \"Titolo\" compare due volte"},
        {"no category column", "title,number\r\na,1\r\n", 1, "manca la colonna \"Sezione\" (category)"},
        {"empty file", "", 1, "il file è vuoto"},
        {"category full", kHeader + "Shareware,a,1,,,n,\r\nShareware,b,1,,,n,\r\n", 3,
         "la sezione Shareware ha già 32766 elementi e ne può avere al massimo 32767: questa riga non ci sta"},
        {"a cell of 10 MB is quoted by its start", kHeader + huge + ",a,1,,,,\r\n", 2,
         "sezione sconosciuta: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…\" (10485760 caratteri)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        dir.writeData("Review.dat", someRecords(kReview, 2));
        if (QByteArray(c.name) == "category full")
            dir.writeData("Share.dat", someRecords(kShareware, kMaxRecords - 1));
        writeFile(dir.path() + "/in.csv", c.csv);
        const auto before = folderBytes(dir.dataPath());
        for (const bool dry : {true, false}) {
            const CliResult r = runCli(dry ? QStringList{"import", "--dry-run", "in.csv"}
                                           : QStringList{"import", "in.csv"});
            EXPECT_EQ(r.code, Cli::kExitProblems) << r.err.toStdString();
            const QString expected = QStringLiteral("in.csv, riga %1: ").arg(c.line);
            const qsizetype at = r.err.indexOf(expected);
            ASSERT_GE(at, 0) << r.err.toStdString();
            // Cuts from the line's prefix up to the next line break: the reason has to stand in
            // the message of that very line, not somewhere else in the list. The position must be
            // valid for mid, hence the ASSERT before it.
            EXPECT_TRUE(r.err.mid(at).section(QLatin1Char('\n'), 0, 0).contains(QString::fromUtf8(c.says)))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Nulla è stato importato"))) << r.err.toStdString();
            // Keeps the messages short even for the cell of 10485760 characters, which must be
            // quoted by its start and its length.
            EXPECT_LT(r.err.size(), 4000);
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
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Lettura: separatore virgola (trovato nell'intestazione), testo UTF-8.")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("3 righe del file hanno problemi")));
    // The refused import must not even have created the catalogue folder.
    EXPECT_FALSE(QDir(dir.dataPath()).exists());
}

TEST(Import, WhatTheEntryRulesRefuseIsWordedForTheColumns)
{
    // Refusals first, then the texts too long, each for its column.
    TestDir dir;
    // Two refusals in one row. Ж occurs twice in the note but is named once, and the note's
    // message comes before the title's although the title is the earlier column. startsWith fixes
    // this order and that nothing else is printed ahead.
    writeFile(dir.path() + "/in.csv", kHeader + "Review," + QByteArray(142, 't') + ",1,2,p,\"Ж и Ж\",no\r\n");
    const CliResult r = runCli({"import", "in.csv"});
    EXPECT_EQ(r.code, Cli::kExitProblems);
    EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(
        "in.csv, riga 2: la colonna \"Note\" contiene caratteri che non si possono salvare: \"Ж\" (U+0416), "
        "\"и\" (U+0438).\n"
        "in.csv, riga 2: il testo della colonna \"Titolo\" è troppo lungo: 142 caratteri, al massimo 141.\n"
        "Lettura:")))
        << r.err.toStdString();
}

TEST(Import, SameBytesAsTheProgramsAdd)
{
    // What a user types in the entry dialog, and the same as CSV rows.
    struct Typed {
        int cat;
        EntryTexts texts;
        QByteArray row;
    };
    auto texts = [](const char* title, const char* number, const char* vote, const char* publisher, const char* note,
                    bool flag) {
        EntryTexts t;
        t.title = QString::fromUtf8(title);
        t.number = QString::fromUtf8(number);
        t.vote = QString::fromUtf8(vote);
        t.publisher = QString::fromUtf8(publisher);
        t.note = QString::fromUtf8(note);
        t.flag = flag;
        return t;
    };
    // Each row must come out as the typed texts do: sì and x both set the flag, preview finds its
    // category whatever the case, quotes keep the leading blanks of rientro, and a bare line feed
    // or a CR LF in a note goes through the same rules. 12.5 and 13.5 both lie on a half, so they
    // show whether the two paths round alike; the spreadsheet test below has 12,5 stored as 12.
    const Typed typed[] = {
        {kReview, texts("Perché sì", "12.5", "7", "Zefiro", "riga uno\nriga due", true),
         "Review,Perché sì,12.5,7,Zefiro,\"riga uno\nriga due\",sì\r\n"},
        {kReview, texts("Città", "13.5", "", "", "", false), "Review,Città,13.5,,,,no\r\n"},
        {kDemo, texts("Demo €", "&H1F", "", "", "a\r\nb", true), "Demo,Demo €,&H1F,,,\"a\r\nb\",x\r\n"},
        {kPreview, texts("  rientro", "-3", "", "Casa", "", false), "preview,\"  rientro\",-3,,Casa,,\r\n"},
        {kShareware, texts("Ultimo", "", "", "", "\n", false), "Shareware,Ultimo,,,,\"\n\",\r\n"},
    };
    TestDir program;
    program.writeData("Review.dat", someRecords(kReview, 2));
    {
        // The block ends the Catalogue, and with it its hold on the folder, before the import
        // starts and the files are read back.
        Catalogue cat;
        ASSERT_TRUE(cat.startUp().isOk());
        for (const Typed& t : typed) {
            const Category& c = category(t.cat);
            // Open, count, compose, append, for each entry in turn: the tag is the record count
            // before the append. Two records are there at the start, so the two Review entries get
            // tags 2 and 3; a count that had not moved would give both 2.
            ASSERT_TRUE(cat.OpenCategoryFile(t.cat, Catalogue::kShownSlot).isOk());
            ASSERT_TRUE(cat.CountRecords(t.cat, Catalogue::kShownSlot).isOk());
            const Composition comp = composeEntry(c.layout, t.texts, TagBuffer(cat.RecordCount(t.cat)));
            ASSERT_TRUE(comp.ok());
            ASSERT_TRUE(cat.AppendRecord(t.cat, comp.record).isOk());
        }
    }
    TestDir imported;
    // The same two records as in the other folder, since the tags of the new rows depend on how
    // many stand before them.
    imported.writeData("Review.dat", someRecords(kReview, 2));
    QByteArray csv = kHeader;
    for (const Typed& t : typed)
        csv += t.row;
    writeFile(imported.path() + "/in.csv", csv);
    const CliResult r = runCli({"import", "in.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The summary follows the order of the categories, not of the rows: Demo comes before Preview
    // in the file but after it here.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Importate 5 righe (Review 2, Preview 1, Demo 1, Shareware 1).")))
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
    // Lengths are given because the second piece holds zero bytes, at which a QByteArray made from
    // a plain literal would stop. The mix has CR LF pairs and lone and repeated CR and LF, 10 + 4
    // + 1 = 15 bytes in all.
    const QByteArray breaks = QByteArray("\r\n\n\r\r\r\n\n\n\r", 10) + QByteArray("\0\r\0\n", 4) + "\r";
    // The first two titles cover bytes 1 to 141 and 141 to 255, the zero byte being in the notes,
    // and the two publishers cover 100 to 199 and 0 to 99. Numbers and votes reach both ends of 16
    // bits, -32768 and 32767. Flags include 0x2020, 1 and -2, which differ from the usual 0 and -1
    // but must survive the trip.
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
        // The tag is the place i, as import will give it; another tag could not come back, since
        // the CSV has no column for it.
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
    // The output goes beside the catalogue folder, not inside it, where export refuses to write;
    // the comparison of dataPath alone is therefore not disturbed by it.
    const CliResult exported = runCli({"export", "-o", "all.csv"});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_EQ(folderBytes(original.dataPath()), before);
    QFile f(original.path() + "/all.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    EXPECT_TRUE(csv.startsWith(kHeader));
    EXPECT_EQ(runCli({"export"}).out.toUtf8(), csv);  // standard output gets the same bytes

    // A second TestDir makes the new folder the current one, so the exports of the original have
    // to be done by now.
    TestDir copy;
    writeFile(copy.path() + "/all.csv", csv);
    const CliResult imported = runCli({"import", "all.csv"});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    for (const Category& c : CategoryTable()) {
        const QString file = QLatin1String(c.fileName);
        EXPECT_EQ(copy.readData(file), original.readData(file)) << c.categoryName;
        // A category without rows must not get an empty file, which comparing contents alone might
        // not tell from a missing one.
        if (c.panelIndex == kPreview) {
            EXPECT_FALSE(copy.dataExists(file));
        }
    }
    EXPECT_EQ(runCli({"check"}).code, Cli::kExitProblems);  // the odd flags and bytes are reported, not lost
}

// Rows of two categories in turn, in runs short and long (the long ones
// across the parts the import converts at a time): each category gets its
// rows in file order, numbered as their places.
TEST(Import, RowsOfCategoriesInTurnKeepTheirOrder)
{
    TestDir dir;
    QByteArray csv = kHeader;
    std::map<int, QList<QByteArray>> titles;
    // Stands on the header; ++line gives each row its own line in the file as title, so titles are
    // unique and a wrong order shows. The first row is riga 2.
    int line = 1;
    // 2273 rows: the runs at even places go to Review (3 + 300 + 1 + 1 + 1000 = 1305), those at
    // odd places to Wads (1 + 2 + 900 + 60 + 5 = 968).
    const int runs[] = {3, 1, 300, 2, 1, 900, 1, 60, 1000, 5};
    for (size_t r = 0; r < std::size(runs); ++r) {
        const int cat = r % 2 == 0 ? kReview : kWads;
        for (int i = 0; i < runs[r]; ++i) {
            const QByteArray title = "riga " + QByteArray::number(++line);
            titles[cat] << title;
            csv += (cat == kReview ? "Review," : "Wads,") + title +
                   (cat == kReview ? ",1,2,p,n,no\r\n" : ",1,,,n,\r\n");
        }
    }
    writeFile(dir.path() + "/in.csv", csv);
    const CliResult r = runCli({"import", "in.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const auto& [cat, expected] : titles) {
        const QByteArray file = dir.readData(QLatin1String(category(cat).fileName));
        const int len = category(cat).recordLength;
        // Asserted before the loop, which reads at i * len without a check of its own.
        ASSERT_EQ(file.size(), expected.size() * len);
        // Title and tag are compared together: the tag must be i, the place within the category,
        // not the row's place in the CSV.
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(QByteArray(file.constData() + i * len, kTitleFieldWidth), TitleField(expected[i], i)) << i;
    }
}

// A full category of made-up records: texts of every length up to their
// widths, every byte value in them (line breaks and the bytes the code page
// leaves undefined most of all), any number and flag; tags in step. Texts
// are cut from a pool of such bytes at places drawn at random.
// xorshift64*: the same numbers everywhere, fast enough for a full catalogue.
struct Numbers {
    // Must not start at 0: shifts and xors of 0 give 0, and next would return 0 for good. The
    // seeds used below, 1 and a constant times cat + 1, are not 0.
    quint64 state;
    quint64 next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
};

// Writes the fields straight at the offsets of the LayoutInfo instead of going through Record. The
// seed depends on the category alone, so each run builds the same bytes and a failure can be
// repeated.
QByteArray fullCategory(int cat)
{
    const Category& c = category(cat);
    const LayoutInfo& li = c.info();
    // Built once, on the first call, and shared by the categories: 65536 bytes, about one in 16 of
    // any value and the rest drawn from common, so that line breaks, quotes, commas and undefined
    // bytes are frequent. The low bits of r choose the kind, the bits from 8 up the byte.
    static const QByteArray pool = [] {
        const QByteArray common = "aeiou rstln AEIOU,\"\r\n\x81\x90\xE0\xE8\x80\x96";
        Numbers n{1};
        QByteArray p(1 << 16, Qt::Uninitialized);
        for (char& b : p) {
            const quint64 r = n.next();
            b = r % 16 == 0 ? static_cast<char>(r >> 8) : common[static_cast<qsizetype>((r >> 8) % common.size())];
        }
        return p;
    }();
    Numbers n{0x9E3779B97F4A7C15ull * static_cast<quint64>(cat + 1)};
    auto next = [&] { return n.next(); };
    auto text = [&](char* field, int width, int usual) {
        const quint64 r = next();
        // One text in 8 fills the field, one in 8 is empty, the rest have 0 to usual - 1 bytes.
        // With usual 60, r = 83 leaves 3 when divided by 8, so the length is 83 >> 3 = 10.
        const int length = r % 8 == 0 ? width : r % 8 == 1 ? 0 : static_cast<int>((r >> 3) % quint64(usual));
        // The start is below pool.size() - width, so even a text of full width ends inside the
        // pool. Bytes after length are left as they are, the blanks that out was filled with.
        std::memcpy(field, pool.constData() + (r >> 20) % quint64(pool.size() - width), static_cast<size_t>(length));
    };
    QByteArray out(qsizetype(kMaxRecords) * c.recordLength, ' ');
    for (int i = 0; i < kMaxRecords; ++i) {
        char* rec = out.data() + qsizetype(i) * c.recordLength;
        text(rec, kTitleWidth, 60);
        // The tag is the place, since import numbers by place and could not restore another.
        writeTag(rec + kTitleWidth, i);
        writeInt16(rec + li.number, static_cast<qint16>(next()));
        if (li.hasVote())
            writeInt16(rec + li.vote, static_cast<qint16>(next()));
        if (li.hasPublisher())
            text(rec + li.publisher, kPublisherWidth, 40);
        text(rec + li.note, kNoteWidth, 300);
        if (li.hasFlag()) {
            const quint64 r = next();
            // One flag in 4 is any 16-bit value, half are -1 and the remaining quarter 0: r % 4 is
            // 0, then 1 or 3, then 2.
            writeInt16(rec + li.flag, r % 4 == 0 ? static_cast<qint16>(r >> 8) : r % 2 ? qint16(-1) : qint16(0));
        }
    }
    return out;
}

// Compares by blocks of 1 MiB, as a full Review file has 32767 * 1256 = 41155352 bytes. A file
// that cannot be opened gives false, so two missing files do not count as the same. Sizes are
// compared first, which lets the loop watch the end of one file alone.
bool sameFile(const QString& a, const QString& b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    while (!x.atEnd())
        if (x.read(1 << 20) != y.read(1 << 20))
            return false;
    return true;
}

// Every category full: export, import into an empty folder and export again
// give the same files and the same CSV, byte for byte.
TEST(Import, FullCatalogueRoundTripIsByteIdentical)
{
    TestDir original;
    for (const Category& c : CategoryTable())
        original.writeData(QLatin1String(c.fileName), fullCategory(c.panelIndex));
    const CliResult exported = runCli({"export", "-o", "all.csv"});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    const QString csv = original.path() + "/all.csv";

    TestDir copy;
    ASSERT_TRUE(QFile::rename(csv, copy.path() + "/all.csv"));
    const CliResult imported = runCli({"import", "all.csv"});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    // 17 categories of 32767 give 557039 rows; as the folder was empty, each category is filled to
    // its last place and no row may be refused.
    EXPECT_TRUE(imported.out.contains(QStringLiteral("Importate %1 righe").arg(kCategoryCount * kMaxRecords)));
    for (const Category& c : CategoryTable())
        EXPECT_TRUE(sameFile(copy.dataPath(QLatin1String(c.fileName)), original.dataPath(QLatin1String(c.fileName))))
            << c.categoryName;
    ASSERT_EQ(runCli({"export", "-o", "again.csv"}).code, 0);
    EXPECT_TRUE(sameFile(copy.path() + "/again.csv", copy.path() + "/all.csv"));
}

TEST(Import, AppendsAfterWhatIsThereAndDryRunWritesNothing)
{
    TestDir dir;
    // The 7 bytes of partial are less than a record, so two records count as present and the new
    // row becomes the third, with tag 2.
    dir.writeData("Review.dat", someRecords(kReview, 2) + "partial");
    writeFile(dir.path() + "/in.csv", kHeader + "Review,Nuovo,1,2,,,no\r\nWads,W,3,,,,\r\n");
    const auto before = folderBytes(dir.path());
    const CliResult dry = runCli({"import", "in.csv", "--dry-run"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("2 righe si possono importare (Review 1, Wads 1)")))
        << dry.out.toStdString();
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
        // The Catalogue is alive only in this block; the runs after it need the folder free again.
        Catalogue running;  // a running Discario
        ASSERT_TRUE(running.startUp().isOk());
        const CliResult r = runCli({"import", "in.csv"});
        EXPECT_EQ(r.code, Cli::kExitFailure);
        EXPECT_EQ(r.err, companionSays(Status::Code::Busy, Status::Kind::CatalogueBusy, dir.dataPath()));
        EXPECT_EQ(dir.readData("Review.dat").size(), 0);
    }
    EXPECT_EQ(runCli({"import", "missing.csv"}).err,
              companionSays(Status::Code::NotFound, Status::Kind::FileMissing, "missing.csv"));
    EXPECT_EQ(runCli({"import", "in.csv", "--catalogue", "nowhere"}).code, Cli::kExitFailure);
    const CliResult piped = runCli({"import", "-"}, Env::standard(), kHeader + "Review,b,1,2,,,no\r\n");
    EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
    // One Review record, the piped one: the locked run and the two failed ones left nothing.
    EXPECT_EQ(dir.readData("Review.dat").size(), 1256);
}

// Files as spreadsheets and people write them: each is read to the same
// records as the export's own format would give, and the import says how it
// read the file.
TEST(Import, SpreadsheetFilesGiveTheExportsRecords)
{
    const QByteArray standard = kHeader +
                                "Review,Grim Fandango,45,9,Zefiro,\"nota\r\nseconda\",sì\r\n"
                                "Shareware,Città,12,,,,\r\nSpeciali e varie,Vario,1000,,,,\r\n";
    // Each file reads to the three records of standard. With a semicolon 1.000 is a thousand and
    // 45,0 is 45, and 12,5 is stored as 12. Labels may replace the column names, in another order;
    // extra columns are accepted while header and cells are empty; a category may be given by its
    // caption or file name; a bare line feed in a cell is stored like the reference's CR LF.
    const struct {
        const char* name;
        QByteArray csv;
        QStringList options;
        const char* says;  // how the file was read
    } cases[] = {
        {"semicolons, found in the header",
         "category;title;number;vote;publisher;note;flag\r\nReview;Grim Fandango;45;9;Zefiro;\"nota\nseconda\";sì\r\n"
         "Shareware;Città;12;;;;\r\nSpeciali e varie;Vario;1.000;;;;\r\n",
         {},
         "separatore punto e virgola (trovato nell'intestazione), testo UTF-8"},
        {"tabs, found in the header",
         "category\ttitle\tnumber\tvote\tpublisher\tnote\tflag\nReview\tGrim "
         "Fandango\t45\t9\tZefiro\t\"nota\nseconda\"\tsì\n"
         "Shareware\tCittà\t12\t\t\t\t\nSpeciali e varie\tVario\t1000\t\t\t\t\n",
         {},
         "separatore tabulazione (trovato nell'intestazione)"},
        {"the separator given, Italian numbers",
         "category;title;number;vote;publisher;note;flag\r\nReview;Grim Fandango;45,0;9;Zefiro;\"nota\nseconda\";sì\r\n"
         "Shareware;Città;12,5;;;;\r\nSpeciali e varie;Vario;1.000;;;;\r\n",
         {"--separator", ";"},
         "separatore punto e virgola (da --separator)"},
        {"Italian labels in another order, case and blanks aside, optional columns missing",
         " NOTE ,Titolo,sezione,Numero ZQK,Voto,Distributore / Casa produttrice,recensione in breve\r\n"
         "\"nota\nseconda\",Grim Fandango,Review,45,9,Zefiro,sì\r\n"
         ",Città,Shareware,12,,,\r\n,Vario,Speciali e varie,1000,,,\r\n",
         {},
         "separatore virgola"},
        {"trailing empty columns with empty headers",
         kHeader.trimmed() + ",,\r\nReview,Grim Fandango,45,9,Zefiro,\"nota\r\nseconda\",sì,,\r\n"
                             "Shareware,Città,12,,,,,,\r\nSpeciali e varie,Vario,1000,,,,,,\r\n",
         {},
         "separatore virgola"},
        {"Windows-1252, when told",
         kHeader + "Review,Grim Fandango,45,9,Zefiro,\"nota\r\nseconda\",s\xEC\r\nShareware,Citt\xE0,12,,,,\r\n"
                   "Speciali e varie,Vario,1000,,,,\r\n",
         {"--encoding", "windows-1252"},
         "testo Windows-1252"},
        {"categories by tab caption and file name, case aside",
         "title,category,number,vote,publisher,note,flag\r\nGrim "
         "Fandango,REVIEW.DAT,45,9,Zefiro,\"nota\r\nseconda\",sì\r\n"
         "Città,free/shareware,12,,,,\r\nVario,Speciali e vari,1000,,,,\r\n",
         {},
         "separatore virgola"},
    };
    TestDir reference;
    writeFile(reference.path() + "/in.csv", standard);
    ASSERT_EQ(runCli({"import", "in.csv"}).code, 0);
    // The reference is import's own result for the plain file; whether those bytes are right is
    // the matter of the tests above.
    const auto expected = folderBytes(reference.dataPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        writeFile(dir.path() + "/in.csv", c.csv);
        const CliResult r = runCli(QStringList{"import", "in.csv"} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.says))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Importate 3 righe (Review 1, Shareware 1, Speciali e varie 1).")))
            << r.out.toStdString();
        for (const auto& [path, bytes] : expected)
            EXPECT_EQ(dir.readData(QFileInfo(path).fileName()), bytes) << path.toStdString();
    }
}

// Files in the shapes spreadsheets write them (an Italian sheet saved with
// ';', an English one with ','; CR LF at every row's end, as on Windows),
// each with what the import makes of it: imported (the rows as export then
// writes them, and a line of the report), imported with a warning, or
// refused with the line and the reason.
TEST(Import, WhatSpreadsheetsWrite)
{
    // Imported ends with 0 and a report on standard output, with standard error empty; Warned also
    // ends with 0 but speaks on standard error; Refused ends with 1 and creates no catalogue
    // folder.
    enum class Outcome { Imported, Warned, Refused };
    struct Case {
        const char* name;
        QByteArray csv;
        Outcome outcome;
        const char* says;          // Imported: in the report; Warned: in the warning; Refused: the line's reason
        QByteArray exported = {};  // Imported, Warned: export's rows afterwards
        long long line = 0;        // Refused: the line named
    };
    const QByteArray it = "category;title;number;vote;publisher;note;flag\r\n";
    const Case cases[] = {
        {"blank rows as an Italian sheet writes them, between rows and at the end",
         it + "Review;Uno;1;8;Casa;;sì\r\n;;;;;;\r\n;;;;;;\r\nWads;Due;2;;;;\r\n;;;;;;\r\n", Outcome::Imported,
         "3 righe vuote, lasciate fuori.\n", "Review,Uno,1,8,Casa,,sì\r\nWads,Due,2,,,,\r\n"},
        {"blank rows of quoted empty cells", it + "\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\nWads;Due;2;;;;\r\n",
         Outcome::Imported, "1 riga vuota, lasciata fuori.\n", "Wads,Due,2,,,,\r\n"},
        {"a blank row of tabs, and one before the header",
         "\t\t\t\t\t\t\r\ncategory\ttitle\tnumber\r\nWads\tDue\t2\r\n\t\t\r\n", Outcome::Imported,
         "2 righe vuote, lasciate fuori.\n", "Wads,Due,2,,,,\r\n"},
        {"only blank rows", it + ";;;;;;\r\n;;;;;;\r\n", Outcome::Imported,
         "2 righe vuote, lasciate fuori.\nNessuna riga da importare."},
        {"a refused row after blank rows is named by its own line",
         ";;;;;;\r\n" + it + ";;;;;;\r\nReview;Uno;uno;;;;\r\n",
         Outcome::Refused,
         "la colonna \"Numero\" non contiene un numero: \"uno\"",
         {},
         4},
        {"line breaks in a cell of a CR LF file",
         it + "Review;Uno;1;8;;\"riga uno\r\nriga due\nriga tre\";no\r\n;;;;;;\r\n", Outcome::Imported,
         "Importata 1 riga (Review 1).", "Review,Uno,1,8,,\"riga uno\r\nriga due\r\nriga tre\",no\r\n"},
        {"titles a spreadsheet would evaluate are kept as they are",
         it + "Wads;\"=SOMMA(1;2)\";1;;;;\r\nWads;+39 06;1;;;;\r\nWads;-1;1;;;;\r\nWads;@casa;1;;;;\r\n"
              "Wads;#1 in classifica;1;;;#;\r\nWads;Err:50x;1;;;#VALUE;\r\n",
         Outcome::Imported, "Importate 6 righe (Wads 6).",
         "Wads,=SOMMA(1;2),1,,,,\r\nWads,+39 06,1,,,,\r\nWads,-1,1,,,,\r\nWads,@casa,1,,,,\r\n"
         "Wads,#1 in classifica,1,,,#,\r\nWads,Err:50x,1,,,#VALUE,\r\n"},
        {"error values of an Italian sheet, warned and kept",
         it + "Review;#NOME?;1;8;Err:502;#N/D;no\r\nDemo;Buono;2;;;#DIV/0!;sì\r\n", Outcome::Warned,
         "Attenzione: 4 celle contengono un valore d'errore di un foglio di calcolo, che lo scrive al posto di una "
         "formula che non ha potuto calcolare: riga 2 (colonna \"Titolo\", \"#NOME?\"), riga 2 (colonna "
         "\"Distributore / Casa produttrice\", \"Err:502\"), riga 2 (colonna \"Note\", \"#N/D\"), riga 3 (colonna "
         "\"Note\", \"#DIV/0!\"). Importate così come sono.\n",
         "Review,#NOME?,1,8,Err:502,#N/D,no\r\nDemo,Buono,2,,,#DIV/0!,sì\r\n"},
        {"error values of an English sheet",
         kHeader + "Wads,#NAME?,1,,,#VALUE!,\r\nWads,#REF!,1,,,#N/A,\r\nWads,#NUM!,1,,,#NULL!,\r\n"
                   "Wads,#VALORE!,1,,,#RIF!,\r\nWads,#NULLO!,1,,,ok,\r\n",
         Outcome::Warned,
         "Attenzione: 9 celle contengono un valore d'errore di un foglio di calcolo, che lo scrive al posto di una "
         "formula che non ha potuto calcolare: riga 2 (colonna \"Titolo\", \"#NAME?\"), riga 2 (colonna \"Note\", "
         "\"#VALUE!\"), riga 3 (colonna \"Titolo\", \"#REF!\"), riga 3 (colonna \"Note\", \"#N/A\"), riga 4 "
         "(colonna \"Titolo\", \"#NUM!\"), riga 4 (colonna \"Note\", \"#NULL!\"), riga 5 (colonna \"Titolo\", "
         "\"#VALORE!\"), riga 5 (colonna \"Note\", \"#RIF!\"), riga 6 (colonna \"Titolo\", \"#NULLO!\")."},
        {"an error value in a number cell is no number",
         it + "Review;Uno;#VALORE!;8;;;no\r\n",
         Outcome::Refused,
         "la colonna \"Numero\" non contiene un numero: \"#VALORE!\"",
         {},
         2},
        {"a grouped negative number read the Italian way", it + "Review;Uno;-32.768;-1.000;;;no\r\n", Outcome::Imported,
         "Importata 1 riga", "Review,Uno,-32768,-1000,,,no\r\n"},
        {"a grouped negative number with ',' keeps its sign",
         kHeader + "Review,Uno,-32.768,1,,,no\r\n",
         Outcome::Refused,
         "vale \"-32.768\", che all'italiana è -32768 ma qui si leggerebbe con il punto decimale",
         {},
         2},
        {"1,000 with ',' is a thousands separator",
         kHeader + "Review,Uno,\"1,000\",\"-1,000.5\",,,no\r\n",
         Outcome::Refused,
         "la colonna \"Numero\" vale \"1,000\", con la virgola che separa le migliaia: qui i "
         "numeri si scrivono senza (1000)",
         {},
         2},
        {"1,5 with ',' is a decimal comma",
         kHeader + "Review,Uno,\"1,5\",1,,,no\r\n",
         Outcome::Refused,
         "vale \"1,5\", con la virgola decimale",
         {},
         2},
        {"a header of unknown names, named",
         "Titolo gioco;Rivista;Prezzo\r\nUno;Review;5\r\n",
         Outcome::Refused,
         "la prima riga deve essere l'intestazione, ma non nomina nessuna colonna conosciuta: \"Titolo gioco\", "
         "\"Rivista\", \"Prezzo\"; le colonne sono category,title,",
         {},
         1},
        {"a flag cell named by its category's caption",
         it + "Demo;Uno;1;;;;forse\r\n",
         Outcome::Refused,
         "la colonna \"Gioco di copertina del CD\" vale \"forse\"",
         {},
         2},
        {"a flag cell of Windows-1252 in a UTF-8 file",
         kHeader + "Review,Uno,1,8,,,s\xEC\r\n",
         Outcome::Refused,
         "la colonna \"Recensione in breve\" non è testo UTF-8",
         {},
         2},
        {"a flag cell where the category has none",
         it + "Preview;Uno;1;;;;sì\r\n",
         Outcome::Refused,
         "la sezione Preview non ha la colonna \"flag\", che va lasciata vuota",
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        writeFile(dir.path() + "/in.csv", c.csv);
        const CliResult r = runCli({"import", "in.csv"});
        const QString says = QString::fromUtf8(c.says);
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(r.code, Cli::kExitProblems) << r.err.toStdString();
            const qsizetype at = r.err.indexOf(QStringLiteral("in.csv, riga %1: ").arg(c.line));
            ASSERT_GE(at, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.mid(at).section(QLatin1Char('\n'), 0, 0).contains(says)) << r.err.toStdString();
            EXPECT_FALSE(QDir(dir.dataPath()).exists());
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        if (c.outcome == Outcome::Warned) {
            EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.out.contains(says)) << r.out.toStdString();
            // A plain import must say nothing on standard error, or a warning given by mistake
            // would pass unseen.
            EXPECT_EQ(r.err, QString()) << r.err.toStdString();
        }
        if (!c.exported.isEmpty()) {
            EXPECT_EQ(runCli({"export"}).out.toUtf8(), kHeader + c.exported);
        }
    }
}

TEST(Import, AWindows1252FileIsNamedAsSuch)
{
    TestDir dir;
    writeFile(dir.path() + "/in.csv", kHeader + "Review,Citt\xE0,1,2,p,n,no\r\nReview,Perch\xE9,1,2,p,n,no\r\n");
    const CliResult r = runCli({"import", "in.csv"});
    EXPECT_EQ(r.code, Cli::kExitProblems);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Il file non è UTF-8, ma si legge come Windows-1252 (riga 2: \"Città\"): "
                                      "se è stato salvato così, riprovare con --encoding windows-1252.")))
        << r.err.toStdString();
    // Bytes Windows-1252 leaves undefined: it does not read as Windows-1252 either.
    writeFile(dir.path() + "/in.csv", kHeader + "Review,Citt\x81,1,2,p,n,no\r\n");
    EXPECT_FALSE(runCli({"import", "in.csv"}).err.contains(QStringLiteral("--encoding")));
}

TEST(Import, RowsIdenticalToPresentEntriesAreWarnedOrSkipped)
{
    TestDir dir;
    const QByteArray csv = kHeader + "Review,Grim Fandango,45,9,Zefiro,nota,sì\r\nWads,Livello,3,,,,\r\n";
    writeFile(dir.path() + "/in.csv", csv);
    ASSERT_EQ(runCli({"import", "in.csv"}).code, 0);
    const QByteArray once = dir.readData("Review.dat");
    // The start is sound: what check reports at the end was caused by the imports in between.
    EXPECT_EQ(runCli({"check"}).code, 0);

    // The same rows again, with one that differs only in its note.
    writeFile(dir.path() + "/in.csv", csv + "Review,Grim Fandango,45,9,Zefiro,altra nota,sì\r\n");
    const CliResult skipped = runCli({"import", "--skip-duplicates", "in.csv"});
    ASSERT_EQ(skipped.code, 0) << skipped.err.toStdString();
    EXPECT_TRUE(skipped.out.contains(QStringLiteral(
        "2 righe uguali a elementi già nella sezione, lasciate fuori: riga 2 (Review, come l'elemento 1), "
        "riga 3 (Wads, come l'elemento 1).\nImportata 1 riga (Review 1).")))
        << skipped.out.toStdString();
    // 1 + 1 records: the row with altra nota, different in its note alone, is no duplicate.
    EXPECT_EQ(dir.readData("Review.dat").size(), 2 * 1256);
    EXPECT_EQ(dir.readData("Wads.dat").size(), 1152);

    const CliResult warned = runCli({"import", "in.csv"});
    ASSERT_EQ(warned.code, 0) << warned.err.toStdString();
    EXPECT_TRUE(warned.err.contains(QStringLiteral(
        "Attenzione: 3 righe sono uguali a elementi già nella sezione: riga 2 (Review, come l'elemento 1), "
        "riga 3 (Wads, come l'elemento 1), riga 4 (Review, come l'elemento 2). Importate comunque; "
        "--skip-duplicates le lascia fuori.")))
        << warned.err.toStdString();
    EXPECT_TRUE(warned.out.contains(QStringLiteral("Importate 3 righe (Review 2, Wads 1).")));
    EXPECT_EQ(dir.readData("Review.dat").size(), 4 * 1256);
    // Each row is named with the first of the entries it repeats.
    EXPECT_TRUE(runCli({"import", "--dry-run", "in.csv"})
                    .err.contains(QStringLiteral("riga 2 (Review, come l'elemento 1), riga 3 (Wads, come "
                                                 "l'elemento 1), riga 4 (Review, come l'elemento 2)")));

    // check names what the import doubled.
    const CliResult check = runCli({"check"});
    EXPECT_EQ(check.code, Cli::kExitProblems);
    EXPECT_TRUE(
        check.out.contains(QStringLiteral("Review (Review.dat): 4 elementi\n  - elementi identici (titolo, "
                                          "numero e il resto; l'etichetta a parte) in 2 coppie: 1 e 3, 2 e 4")))
        << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("in 1 coppia: 1 e 2"))) << check.out.toStdString();
}

// Counted nouns agree with their count, in every message that has one.
TEST(Import, OneIsSingular)
{
    TestDir dir;
    writeFile(dir.path() + "/in.csv", kHeader + "Review,a,1,2,,,no\r\n");
    EXPECT_TRUE(runCli({"import", "--dry-run", "in.csv"})
                    .out.contains(QStringLiteral("Verifica riuscita: 1 riga si può importare (Review 1).")));
    EXPECT_TRUE(runCli({"import", "in.csv"}).out.contains(QStringLiteral("Importata 1 riga (Review 1).")));
    // A new in.csv with a single cell in its row, to reach the singular of both the column and the
    // row message.
    writeFile(dir.path() + "/in.csv", kHeader + "Review\r\n");
    const CliResult bad = runCli({"import", "in.csv"});
    EXPECT_TRUE(bad.err.contains(QStringLiteral("riga 2: 1 colonna invece di 7.")));
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Nulla è stato importato: 1 riga del file ha problemi.")));
}

}  // namespace
