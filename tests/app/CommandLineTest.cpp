// The program's command line, run as the user runs it: the built program in a
// folder of its own with a home of its own, offscreen.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another user must reach what is in here (see run()).
        ASSERT_TRUE(QFile::setPermissions(tmp_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                           QFile::ExeGroup));
        for (const char* folder : {"cwd", "home", "runtime"}) {
            ASSERT_TRUE(QDir(tmp_.path()).mkdir(QString::fromLatin1(folder)));
        }
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy of the program that user nobody can surely reach, whatever
        // the rights on the folders above the build.
        if (::geteuid() == 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(DISCARIO_PROGRAM), path("discario")));
        }
    }

    // Locked folders open again, so that the temporary folder can go.
    void TearDown() override
    {
        for (const QString& folder : locked_)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const char* name) const { return tmp_.filePath(QString::fromLatin1(name)); }

    // A folder no one but root may write in; `catalogue` puts a catalogue
    // folder of that name in it first.
    QString lockedFolder(const char* name, const char* catalogue = nullptr)
    {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        if (catalogue) {
            EXPECT_TRUE(QDir(folder).mkdir(QString::fromLatin1(catalogue)));
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
        locked_.append(folder);
        return folder;
    }

    struct Result {
        int status = -1;
        QString out, err;
    };

    // The program in folder "cwd", with a home of its own and no control
    // registry; offscreen, or with no display at all.
    void prepare(QProcess& process, bool display = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!display)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "QUIETKEY_REGISTRY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("no-system-registry"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path("cwd"));
    }

    // Runs the program; `unprivileged` runs it as user nobody when the tests
    // run as root, for whom no folder is closed.
    Result run(const QStringList& args, bool unprivileged = false, bool display = true) const
    {
        QProcess process;
        prepare(process, display);
        if (unprivileged && ::geteuid() == 0)
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), QStringLiteral("--"), path("discario")} +
                              args);
        else
            process.start(QStringLiteral(DISCARIO_PROGRAM), args);
        Result result;
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.status = process.exitCode();
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    // Every file and folder under the test's folder.
    QStringList tree() const
    {
        QStringList all;
        QDirIterator it(tmp_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(it.next());
        all.sort();
        return all;
    }

    QTemporaryDir tmp_;
    QStringList locked_;
};

TEST_F(CommandLine, AWrongCommandLineIsToldWithStatusTwoAndMakesNothing)
{
    QFile file(path("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QStringList args;
        const char* message;
        bool unprivileged;
    } cases[] = {
        {{QStringLiteral("--bogus")}, "discario: Opzione sconosciuta: 'bogus'.", false},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")},
         "Opzione sconosciuta: 'bogus'.",
         false},
        {{path("missing")}, "la cartella \"%1\" non esiste.", false},
        {{path("file")}, "\"%1\" non è una cartella.", false},
        {{path("cwd"), path("home")}, "una sola cartella, non 2.", false},
        {{lockedFolder("locked")}, "nella cartella \"%1\" non si può creare il catalogo \"zibaldon\":", true},
    };
    const QStringList before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result result = run(c.args, c.unprivileged);
        EXPECT_EQ(result.status, 2);
        QString message = QString::fromUtf8(c.message);
        if (message.contains(QLatin1String("%1")))
            message = message.arg(c.args.last());
        EXPECT_TRUE(result.err.contains(message)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String("discario --help"))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_EQ(tree(), before);
    }
}

// With no display at all, the command line is still read and answered: Qt
// is never asked for a platform it cannot have.
TEST_F(CommandLine, NothingOnTheCommandLineNeedsADisplay)
{
    const struct {
        QStringList args;
        int status;
        const char* out;  // what standard output holds
        const char* err;  // what standard error holds
    } cases[] = {
        {{QStringLiteral("--bogus")},
         2,
         "",
         "discario: Opzione sconosciuta: 'bogus'.\nUso: discario [opzioni] [CARTELLA]\nPer l'aiuto: discario --help"},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--bogus")},
         2,
         "",
         "Opzione sconosciuta: 'bogus'."},
        {{QStringLiteral("--style")}, 2, "", "discario: Manca il valore dopo '--style'."},
        {{QStringLiteral("--help")}, 0, "--help-all", ""},
        {{QStringLiteral("--help-all")}, 0, "-platform", ""},
        {{QStringLiteral("--check-install"), QStringLiteral("-platform"), QStringLiteral("xcb")},
         1,
         "Suono di avvio:",
         ""},
        {{}, 1, "", "discario: nessuno schermo su cui aprire la finestra"},
    };
    const QStringList before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result result = run(c.args, false, false);
        EXPECT_EQ(result.status, c.status) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.out))) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.err))) << result.err.toStdString();
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: ")));
    EXPECT_TRUE(help.out.contains(QLatin1String("[opzioni] [CARTELLA]"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QLatin1String("--check-install")));
    const Result version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("Discario " DISCARIO_VERSION "\n"));
    EXPECT_TRUE(help.err.isEmpty() && version.err.isEmpty());
}

// A catalogue that is already there goes to the program, whatever the rights
// on its folder (the program tells what it cannot do with it); its name in
// any letter case counts.
TEST_F(CommandLine, AFolderThatHoldsTheCatalogueIsTakenWhateverItsRights)
{
    for (const char* catalogue : {"zibaldon", "ZIBALDON"}) {
        SCOPED_TRACE(catalogue);
        const QString folder = lockedFolder(catalogue, catalogue);
        const Result result = run({QStringLiteral("--check-install"), folder}, true);
        EXPECT_NE(result.status, 2) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(QLatin1String("Suono di avvio:"))) << result.out.toStdString();
    }
}

TEST_F(CommandLine, TheCatalogueIsMadeInTheNamedFolder)
{
    ASSERT_TRUE(QDir(tmp_.path()).mkdir(QStringLiteral("elsewhere")));
    QProcess process;
    prepare(process);
    process.start(QStringLiteral(DISCARIO_PROGRAM), {QStringLiteral("../elsewhere")});
    ASSERT_TRUE(process.waitForStarted());
    // The splash gives way after five seconds; the main window then opens the catalogue.
    const QString review = path("elsewhere") + QStringLiteral("/zibaldon/Review.dat");
    for (int i = 0; i < 300 && !QFile::exists(review) && process.state() == QProcess::Running; ++i)
        process.waitForFinished(50);
    EXPECT_TRUE(QFile::exists(review)) << process.readAllStandardError().toStdString();
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    EXPECT_TRUE(QDir(path("cwd")).isEmpty());
}

// Starts the program on the catalogue in folder "cwd" and gives it the time
// to take its catalogue and start answering later copies.
bool startFirstCopy(QProcess& process, const QString& dataDir)
{
    process.start(QStringLiteral(DISCARIO_PROGRAM), QStringList{});
    if (!process.waitForStarted())
        return false;
    // The first copy holds the catalogue from the end of its splash on.
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        if (QFile::exists(dataDir + QStringLiteral("/Review.dat")))
            return true;
        process.waitForFinished(50);
    }
    return false;
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

// A second copy of the same user on the same catalogue brings the first one
// to the front and ends without a word, before any window of its own.
TEST_F(CommandLine, ASecondCopyBringsTheFirstToTheFront)
{
    const QString dataDir = path("cwd") + QStringLiteral("/zibaldon");
    QProcess first;
    prepare(first);
    QProcessEnvironment env = first.processEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("discario.copies.info=true"));
    first.setProcessEnvironment(env);
    ASSERT_TRUE(startFirstCopy(first, dataDir)) << first.readAllStandardError().toStdString();

    const Result second = run({});
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.isEmpty() && second.err.isEmpty()) << second.err.toStdString();
    first.setReadChannel(QProcess::StandardError);
    QString told;
    for (int i = 0; i < 100 && !told.contains(QLatin1String("brought to the front")); ++i) {
        first.waitForReadyRead(50);
        told += QString::fromLocal8Bit(first.readAllStandardError());
    }
    EXPECT_TRUE(told.contains(QLatin1String("brought to the front"))) << told.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    stop(first);
}

// A catalogue held by someone the program cannot reach (here: a lock of the
// test's own, as another user's copy or discario-cli would hold it) is named
// with its full path, before the splash makes anything; the message box that
// also says it stays up until answered, so the program is stopped here.
TEST_F(CommandLine, ASecondCopyNamesTheCatalogueInUseByItsFullPath)
{
    ASSERT_TRUE(QDir(path("cwd")).mkdir(QStringLiteral("zibaldon")));
    const QString dataDir = path("cwd") + QStringLiteral("/zibaldon");
    const int fd = ::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    QProcess second;
    prepare(second);
    second.start(QStringLiteral(DISCARIO_PROGRAM), QStringList{});
    ASSERT_TRUE(second.waitForStarted());
    QString err;
    for (int i = 0; i < 600 && !err.contains(QLatin1Char('\n')) && second.state() == QProcess::Running; ++i) {
        second.waitForReadyRead(50);
        err += QString::fromLocal8Bit(second.readAllStandardError());
    }
    EXPECT_TRUE(err.startsWith(QStringLiteral("discario: Il catalogo in \"%1\" è già aperto").arg(dataDir)))
        << err.toStdString();
    EXPECT_TRUE(QDir(dataDir).isEmpty());
    stop(second);
    ::close(fd);
}

}  // namespace
