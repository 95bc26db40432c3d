// The built discario-cli run as a user runs it: exit codes, the texts on
// standard error, standard input and output through pipes.
#include "CliRun.h"
#include "support/testdir.h"

#include "store/Catalogue.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

namespace {

// Starts the built program as a child process, feeds it standard input through a pipe and compares
// its exit code and output streams with the expected texts. The helper cli collects one run into a
// Ran, which the tests then judge. Relative names such as plain.txt and non-ce are resolved by the
// child, which inherits the current folder of the test process, so the expected results hold only
// while that folder is the one of the live TestDir. Exit code 2 stands for usage, place, lock and
// output failures, while 1 is what a bad CSV row gives.
struct Ran {
    int code;
    QString out, err;
};

// write only queues the bytes; waitForFinished sends them while it also collects the output
// streams, so a large CSV needs no event loop. Closing the write channel gives the child its end
// of input, without which "import -" would read on until the 60000 ms are over. The expectations
// here do not return early, so the caller still gets a result after a failure.
Ran cli(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(DISCARIO_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(EndToEnd, UsageFilesAndLocks)
{
    TestDir dir;
    QFile plain(dir.path() + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QStringList args;
        int code;
        const char* out;  // a piece of standard output
        const char* err;  // a piece of standard error
    } cases[] = {
        {{"--help"}, 0, "Uso: discario-cli COMANDO [opzioni]", ""},
        {{"export", "--help"}, 0, "--format csv|html", ""},
        {{"import", "-h"}, 0, "--dry-run", ""},
        {{"import", "--help"}, 0, "--separator ,|;|tab", ""},
        {{"list", "--help"}, 0, "--text TESTO", ""},
        {{"import", "--separator", "|", "x.csv"}, 2, "", "separatore sconosciuto: \"|\" (, ; o tab)"},
        {{"import", "--encoding", "latin9", "x.csv"}, 2, "", "codifica sconosciuta: \"latin9\""},
        {{"check", "--help"}, 0, "--fix-tags", ""},
        {{"search", "--help"}, 0, "Uso: discario-cli search [opzioni] TESTO", ""},
        {{"--version"}, 0, "discario-cli 9.0", ""},
        {{}, 2, "", "discario-cli: manca il comando"},
        {{"esporta"}, 2, "", "comando sconosciuto: esporta"},
        {{"export", "--formato", "csv"}, 2, "", "opzione sconosciuta per export: formato"},
        {{"export", "--format", "xml"}, 2, "", "formato sconosciuto: xml"},
        {{"export", "--catalogue"}, 2, "", "manca il valore dopo --catalogue"},
        {{"check", "--fix-tags=1"}, 2, "", "l'opzione --fix-tags non vuole un valore"},
        {{"import"}, 2, "", "import vuole FILE.csv"},
        {{"search", "a", "b"}, 2, "", "search vuole un solo TESTO, ma ne ha avuti 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ran r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }

    // Where the catalogue should be, what is wrong with it: the kind and
    // the folder it is about, exit 2.
    const struct {
        QStringList args;
        Status::Code code;
        Status::Kind kind;
        QString path;
    } places[] = {
        {{"export", "--catalogue", "non-ce"}, Status::Code::NotFound, Status::Kind::FolderMissing, "non-ce"},
        {{"check", "--catalogue", "plain.txt"}, Status::Code::Invalid, Status::Kind::NotAFolder, "plain.txt"},
        {{"search", "x"}, Status::Code::NotFound, Status::Kind::NoCatalogue, "./zibaldon"},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ran r = cli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, companionSays(c.code, c.kind, c.path));
    }

    // A running Discario holds the catalogue: every command says so, exit 2.
    Catalogue running;
    // Started only now because the search case above expects NoCatalogue, while the same search
    // answers CatalogueBusy once this object holds the folder. It stays alive to the end of the
    // test, across the three runs.
    ASSERT_TRUE(running.startUp().isOk());
    for (const QStringList& args : {QStringList{"export"}, QStringList{"check"}, QStringList{"search", "x"}}) {
        const Ran r = cli(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, companionSays(Status::Code::Busy, Status::Kind::CatalogueBusy, dir.dataPath()));
    }
}

TEST(EndToEnd, PipesBothWays)
{
    TestDir source;
    // Written exactly as export writes it, since the result is compared byte for byte: CR LF at
    // the row ends, quotes just round the note with the line break, sì for a set flag.
    const QByteArray csv =
        "category,title,number,vote,publisher,note,flag\r\n"
        "Review,Città,1,2,Casa,\"a\r\nb\",sì\r\nMP3,Canzone,3,,,,\r\n";
    const Ran in = cli({"import", "-"}, csv);
    EXPECT_EQ(in.code, 0) << in.err.toStdString();
    const Ran out = cli({"export"});
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.out.toUtf8(), csv);
    const Ran bad = cli({"import", "-", "--dry-run"}, "category,title,number,vote,publisher,note,flag\nMP3,x\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("standard input, riga 2: 2 colonne invece di 7.")))
        << bad.err.toStdString();
    const Ran check = cli({"check"});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

// Standard output on a full disk: every command that prints says so and
// fails, whatever it found, and list stops at its first failed write.
TEST(EndToEnd, OutputThatCannotBeWrittenIsAFailure)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    TestDir dir;
    QByteArray csv = "category,title,number,vote,publisher,note,flag\r\n";
    for (int i = 0; i < 2000; ++i)
        csv += "Review,Drago " + QByteArray::number(i) + ",1,2,,,no\r\n";
    ASSERT_EQ(cli({"import", "-"}, csv).code, 0);
    const QStringList commands[] = {
        {"list", "--text", "drago"}, {"list"}, {"search", "drago"}, {"check"}, {"export"}, {"--help"}, {"--version"},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // cli would take standard output through a pipe, so the process is set up here with the
        // device as its output file; standard error is still piped and read below.
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(DISCARIO_CLI), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("standard output"))) << err.toStdString();
        // One line break means one message, even for list, which has 2000 entries to print.
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    }
}

}  // namespace
