// discario-cli's command table: each name runs its own command, --category
// is read once for the commands that list it, and whatever the table does
// not hold is refused with exit code 2 and a pointer to the help.
#include "CliRun.h"
#include "support/testdir.h"

#include "store/Record.h"

#include <gtest/gtest.h>

namespace {

// Whatever Qt itself warns about while a command runs (an option asked for
// that the command does not have, say) lands here instead of on the terminal.
QStringList* qtWarnings = nullptr;

// Each test starts from a fresh folder with one entry in Review, "Drago", and one in Demo, "Volo",
// so a title in the output tells which category was read. Every Qt message is collected while the
// test runs, and a single one fails it in TearDown.
class CommandTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        Record review;
        review.title = TitleField("Drago", 0);
        dir.writeData(QString::fromLatin1(category(kReview).fileName), review.encoded(category(kReview).layout));
        Record demo;
        demo.title = TitleField("Volo", 0);
        dir.writeData(QString::fromLatin1(category(kDemo).fileName), demo.encoded(category(kDemo).layout));
        qtWarnings = &warnings;
        // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing
        // and reaches the test's list through the file-level pointer. That pointer has to be set
        // first, as a message may arrive as soon as the handler is in place.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { qtWarnings->append(text); });
    }
    void TearDown() override
    {
        // The old handler goes back before the pointer is cleared; in the other order, a message
        // in between would go through a null pointer.
        qInstallMessageHandler(previous);
        qtWarnings = nullptr;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    TestDir dir;
    QStringList warnings;
    QtMessageHandler previous = nullptr;
};

TEST_F(CommandTable, EachNameRunsItsOwnCommand)
{
    // A header without rows gives import nothing to add, so it ends well and leaves the entries
    // that the later cases look for. Each command gets it as input, though only import is told to
    // read it, by "-".
    const QByteArray header = "category,title,number,vote,publisher,note,flag\r\n";
    const struct {
        QStringList args;
        const char* out;  // a piece of standard output or standard error
    } cases[] = {
        {{"export"}, "category,title,number,vote,publisher,note,flag\r\nReview,Drago,"},
        {{"import", "-"}, "Nessuna riga da importare."},
        {{"check"}, "Preview (Preview.dat): nessun file, sezione vuota"},
        {{"list"}, "Drago"},
        {{"search", "vol"}, "«Demo»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = runCli(c.args, Env::standard(), header);
        EXPECT_EQ(r.code, Cli::kExitOk) << r.err.toStdString();
        // The expected piece may be on either stream, so both are searched as one text.
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.out))) << r.out.toStdString() << r.err.toStdString();

        const CliResult help = runCli({c.args.first(), "--help"});
        EXPECT_EQ(help.code, Cli::kExitOk);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: discario-cli %1 [opzioni]").arg(c.args.first())))
            << help.out.toStdString();
    }
}

TEST_F(CommandTable, CategoryIsReadOnceForTheCommandsThatTakeIt)
{
    // "DEMO" must find the category Demo, so case does not matter here. Volo present and Drago
    // absent shows that the filter worked.
    for (const char* command : {"export", "list"}) {
        SCOPED_TRACE(command);
        const CliResult demo = runCli({command, "--category", "DEMO"});
        EXPECT_EQ(demo.code, Cli::kExitOk) << demo.err.toStdString();
        EXPECT_TRUE(demo.out.contains(QStringLiteral("Volo")));
        EXPECT_FALSE(demo.out.contains(QStringLiteral("Drago")));

        // An empty name is refused like an unknown one, quoted as "", and not taken as a request
        // for all categories.
        for (const char* name : {"Giochi", ""}) {
            const CliResult unknown = runCli({command, "--category", name});
            EXPECT_EQ(unknown.code, Cli::kExitFailure);
            EXPECT_TRUE(unknown.out.isEmpty());
            EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("discario-cli: sezione sconosciuta: \"%1\" (le sezioni "
                                                              "sono: Review, Preview,")
                                                   .arg(QString::fromLatin1(name))))
                << unknown.err.toStdString();
            EXPECT_TRUE(unknown.err.endsWith(QStringLiteral("Per l'aiuto: discario-cli %1 --help\n").arg(command)));
        }
    }
    // The complaint must be about the option, even though import is also given x, a file the
    // fixture does not create.
    for (const char* command : {"import", "check", "search"}) {
        SCOPED_TRACE(command);
        const CliResult r = runCli({command, "--category", "Demo", "x"});
        EXPECT_EQ(r.code, Cli::kExitFailure);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("discario-cli: opzione sconosciuta per %1: category").arg(command)))
            << r.err.toStdString();
    }
}

TEST_F(CommandTable, WhatIsNotInTheTableIsRefused)
{
    // The second case has an option that export and list accept, yet the unknown command is what
    // gets reported. The third shows that command names, unlike category names, must match in
    // case.
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{},
         "discario-cli: manca il comando (export, import, check, list o search).\n"
         "Per l'aiuto: discario-cli --help\n"},
        {{"esporta", "--category", "Demo"},
         "discario-cli: comando sconosciuto: esporta (i comandi sono export, import, check, list e search)\n"
         "Per l'aiuto: discario-cli --help\n"},
        {{"Export"},
         "discario-cli: comando sconosciuto: Export (i comandi sono export, import, check, list e search)\n"
         "Per l'aiuto: discario-cli --help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.code, Cli::kExitFailure);
        EXPECT_TRUE(r.out.isEmpty());
        // The whole text is compared, so an extra line or a changed line break fails too.
        EXPECT_EQ(r.err, QString::fromUtf8(c.err));
    }
}

}  // namespace
