// The companion's writes seen from the next open: a 3-category import killed
// or failing at every counted step, the folder flush failing after every
// rename, links that lead nowhere, odd output files, commands that write
// nothing, and what a killed write leaves behind.
#include "CliRun.h"
#include "store/ContentHash.h"
#include "store/Journal.h"
#include "support/FaultEnv.h"
#include "support/PowerCut.h"
#include "support/Said.h"
#include "support/testdir.h"
#include "wording/Wording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <thread>

namespace {

QByteArray records(int cat, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        Record r;
        r.title = TitleField("voce " + QByteArray::number(i), i);
        out += r.encoded(category(cat).layout);
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Review and Shareware hold entries, Demo has no file; the import adds to all three.
struct ThreeCategories {
    QByteArray review = records(kReview, 2);
    QByteArray share = records(kShareware, 1);
    QByteArray csv =
        "category,title,number,vote,publisher,note,flag\r\n"
        "Review,Nuova,1,2,Casa,\"a\r\nb\",sì\r\n"
        "Demo,Demo nuova,3,,,,no\r\n"
        "Shareware,Share nuova,4,,,,\r\n";
    void lay(const TestDir& dir) const
    {
        dir.writeData("Review.dat", review);
        dir.writeData("Share.dat", share);
        writeFile(dir.path() + "/in.csv", csv);
    }
};

struct Contents {
    QByteArray review, demo, share;
    bool demoExists = false;
    bool operator==(const Contents& o) const
    {
        return review == o.review && demo == o.demo && share == o.share && demoExists == o.demoExists;
    }
};

Contents contents(const TestDir& dir)
{
    return {dir.readData("Review.dat"), dir.readData("Demo.dat"), dir.readData("Share.dat"),
            dir.dataExists("Demo.dat")};
}

QStringList dataNames(const TestDir& dir)
{
    return QDir(dir.dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Runs the command in a child with the fault armed at step n. How it ended
// and what it printed on standard error.
struct ChildRun {
    int code = -1;  // exit code; -1 when killed by a signal
    QString err;
};

ChildRun runInChild(const QStringList& args, FaultEnv::Mode mode, long long n)
{
    const ChildResult r = inChild([&](QByteArray* said) {
        FaultEnv env(Env::standard());
        env.arm(mode, n);
        const CliResult result = runCli(args, &env);
        *said = result.err.toUtf8();
        return result.code;
    });
    return {r.code, QString::fromUtf8(r.said)};
}

std::vector<const char*> cleanSteps(const QStringList& args, const std::function<void(const TestDir&)>& lay)
{
    TestDir dir;
    lay(dir);
    FaultEnv env(Env::standard());
    const CliResult r = runCli(args, &env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return env.steps();
}

bool fails(FaultEnv::Mode mode)
{
    return mode == FaultEnv::Mode::FailOnce || mode == FaultEnv::Mode::FailFrom;
}

// Fault 1: a kill (or a failure) at any counted step of a 3-category import
// leaves, once the catalogue is next opened, every category old or every
// category new; and what was said tells which, so no one imports twice.
TEST(Commit, ImportKilledOrFailingAtEveryStepIsAllOrNothingAtTheNextOpen)
{
    const ThreeCategories l;
    const QStringList args{"import", "in.csv"};
    Contents before, after;
    {
        TestDir dir;
        l.lay(dir);
        before = contents(dir);
        ASSERT_EQ(runCli(args).code, 0);
        after = contents(dir);
        ASSERT_FALSE(after == before);
    }
    const std::vector<const char*> steps = cleanSteps(args, [&](const TestDir& d) { l.lay(d); });
    // The commit record's removal, the last removal of the run: once it is
    // made, the import is complete and nothing is left to say but the
    // message a kill after it takes with the process.
    long long recordRemoved = 0;
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::strcmp(steps[i], "remove") == 0)
            recordRemoved = static_cast<long long>(i) + 1;
    struct Way {
        const char* name;
        FaultEnv::Mode mode;
    };
    const Way ways[] = {{"_exit", FaultEnv::Mode::Crash},
                        {"SIGKILL", FaultEnv::Mode::Kill},
                        {"fail once", FaultEnv::Mode::FailOnce},
                        {"fail from", FaultEnv::Mode::FailFrom}};
    int completed = 0, undone = 0;
    for (const Way& way : ways) {
        for (long long n = 1; n <= static_cast<long long>(steps.size()); ++n) {
            const std::string where = std::string(way.name) + " @" + std::to_string(n) + " " + steps[n - 1];
            TestDir dir;
            l.lay(dir);
            const ChildRun run = runInChild(args, way.mode, n);
            if (way.mode == FaultEnv::Mode::Crash) {
                ASSERT_EQ(run.code, FaultEnv::kCrashExitCode) << where;
            } else if (way.mode == FaultEnv::Mode::Kill) {
                ASSERT_EQ(run.code, -1) << where;
            }
            // Whether the run left its record for the next open to settle.
            const bool recordLeft = dir.dataExists(Journal::kFileName);
            Recovery found;
            {
                Catalogue open;  // the next open
                ASSERT_TRUE(open.startUp().isOk()) << where;
                found = open.recovery();
            }
            const CliResult next = runCli({"check"});
            const Contents now = contents(dir);
            const bool isNew = now == after;
            ASSERT_TRUE(isNew || now == before) << where << "\n" << said(found);
            // A quiet folder again: the category files only.
            EXPECT_EQ(dataNames(dir), isNew ? (QStringList{"Demo.dat", "Review.dat", "Share.dat"})
                                            : (QStringList{"Review.dat", "Share.dat"}))
                << where;
            const bool killedAfterTheEnd = run.code != 0 && !fails(way.mode) && n > recordRemoved;
            // Done: said by the run (in full, or landed with its flush not
            // confirmed), or by the next open, which completed it.
            const bool unconfirmed = run.err.contains(Wording::doneButUnconfirmed(QString()));
            const bool completedNow = found.outcome == Recovery::Outcome::Completed;
            const bool toldDone = run.code == 0 || unconfirmed || completedNow || killedAfterTheEnd;
            // Failed: said so, and nothing left for the next open to finish.
            const bool toldFailed = run.code == Cli::kExitFailure && !unconfirmed && !recordLeft;
            EXPECT_EQ(toldDone, isNew) << where << "\n" << run.err.toStdString() << next.err.toStdString();
            if (isNew) {
                EXPECT_FALSE(toldFailed) << where << "\n" << run.err.toStdString();
            }
            EXPECT_FALSE(completedNow && !isNew) << where;
            EXPECT_FALSE(found.unresolved()) << where << "\n" << said(found);
            completed += completedNow;
            undone += !isNew && run.code != 0;
            EXPECT_EQ(next.code, 0) << where << "\n" << next.out.toStdString();
        }
    }
    EXPECT_GT(completed, 2);  // kills between the first rename and the record's removal
    EXPECT_GT(undone, 20);
}

// Fault 1b: an import killed after its second rename, then the folder opened
// in a copy (every inode other, as when a disk comes back under another
// device number): completed, never called undone, so no one imports twice.
TEST(Commit, ImportKilledAfterARenameCompletesInACopyOfTheFolder)
{
    const ThreeCategories l;
    const QStringList args{"import", "in.csv"};
    Contents after;
    {
        TestDir dir;
        l.lay(dir);
        ASSERT_EQ(runCli(args).code, 0);
        after = contents(dir);
    }
    const std::vector<const char*> steps = cleanSteps(args, [&](const TestDir& d) { l.lay(d); });
    long long secondRename = 0;
    for (size_t i = 0, renames = 0; i < steps.size() && secondRename == 0; ++i)
        if (std::strcmp(steps[i], "rename") == 0 && ++renames == 2)
            secondRename = static_cast<long long>(i) + 1;
    ASSERT_GT(secondRename, 0);
    TestDir dir;
    l.lay(dir);
    ASSERT_EQ(runInChild(args, FaultEnv::Mode::Kill, secondRename + 1).code, -1);
    ASSERT_FALSE(contents(dir) == after);
    TestDir copy;
    PowerCut::materialise(PowerCut::read(dir.path()), copy.path());
    const CliResult next = runCli({"check"});
    EXPECT_EQ(next.code, 0) << next.out.toStdString();
    // Told as completed, with the operation its record names.
    Recovery completed;
    completed.outcome = Recovery::Outcome::Completed;
    completed.operation = {.code = Journal::Operation::Code::Import, .count = 3, .subject = "in.csv"};
    completed.categories = {kReview, kDemo, kShareware};
    EXPECT_TRUE(next.err.startsWith(QStringLiteral("discario-cli: ") + Wording::recovery(completed)))
        << next.err.toStdString();
    EXPECT_TRUE(contents(copy) == after);
}

// Fault 1c: a record that does not match its files while a category is new
// already is said, kept with its files, and every write waits for it.
TEST(Commit, RecordThatDoesNotMatchItsFilesIsKeptAndStopsWrites)
{
    const ThreeCategories l;
    TestDir dir;
    l.lay(dir);
    const QByteArray reviewNew = records(kReview, 3);
    dir.writeData("Review.dat", reviewNew);  // renamed already
    dir.writeData("~share.dat", "torn");     // the other's temporary file lost its content
    Journal::Commit record;
    record.operation = {.code = Journal::Operation::Code::Import, .count = 4, .subject = "prova.csv"};
    for (const auto& [cat, bytes] : {std::pair<int, QByteArray>{kReview, reviewNew}, {kShareware, l.share + "x"}}) {
        Journal::Entry e;
        e.cat = cat;
        e.bytes = bytes.size();
        e.checksum = ContentHash::of(bytes);
        e.temp = QLatin1String(category(cat).tempFileName);
        e.target = QLatin1String(category(cat).fileName);
        record.entries.push_back(e);
    }
    dir.writeData(Journal::kFileName, Journal::encode(record));
    const auto before = folderBytes(dir.path());
    const CliResult check = runCli({"check"});
    EXPECT_EQ(check.code, Cli::kExitProblems) << check.out.toStdString();
    // The interrupted operation and why the record stays, as the wording says them.
    EXPECT_TRUE(check.err.contains(Wording::operation(record.operation))) << check.err.toStdString();
    const Status mismatch = Status::failure(Status::Code::Corrupt, Status::Kind::RecordMismatch,
                                            {.path = QLatin1String(Journal::kFileName)});
    EXPECT_TRUE(check.err.contains(Wording::failure(mismatch, Wording::Program::Companion))) << check.err.toStdString();
    const CliResult import = runCli({"import", "in.csv"});
    EXPECT_EQ(import.code, Cli::kExitFailure);
    // Refused, naming why: the record the open could not settle.
    EXPECT_TRUE(import.err.contains(
        Wording::failure(Status::failure(Status::Code::Invalid, Status::Kind::RecoveryUnsettled, {}, mismatch),
                         Wording::Program::Companion)))
        << import.err.toStdString();
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// Fault 2: once every file is in place, a failed flush of the folder is
// said as such, never as a failed write.
TEST(Commit, FolderFlushFailingAfterTheLastReplaceIsNotAFailure)
{
    const ThreeCategories l;
    struct Case {
        const char* name;
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {"import", {"import", "in.csv"}, "Importate 3 righe (Review 1, Demo 1, Shareware 1)"},
        {"export", {"export", "-o", "out.csv"}, "Il file \"out.csv\" è stato scritto per intero"},
        {"fix-tags", {"check", "--fix-tags"}, "Etichette rinumerate"},
    };
    auto lay = [&](const TestDir& d) {
        l.lay(d);
        QByteArray review = l.review;
        review.replace(kTitleWidth, kTagWidth, TagBuffer(7));  // a tag to renumber
        d.writeData("Review.dat", review);
    };
    for (const Case& c : cases) {
        const std::vector<const char*> steps = cleanSteps(c.args, lay);
        long long lastFlush = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            if (std::strcmp(steps[i], "syncdir") == 0)
                lastFlush = static_cast<long long>(i) + 1;
        ASSERT_GT(lastFlush, 0) << c.name;
        QMap<QString, QByteArray> done;
        {
            TestDir dir;
            lay(dir);
            ASSERT_EQ(runCli(c.args).code, 0);
            for (const auto& [path, bytes] : folderBytes(dir.path()))
                done[QFileInfo(path).fileName()] = bytes;
        }
        TestDir dir;
        lay(dir);
        FaultEnv env(Env::standard());
        env.arm(FaultEnv::Mode::FailOnce, lastFlush);
        const CliResult r = runCli(c.args, &env);
        EXPECT_EQ(r.code, Cli::kExitFailure) << c.name;
        EXPECT_TRUE(r.err.contains(Wording::doneButUnconfirmed(c.says))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("non riuscita")) << c.name << ": " << r.err.toStdString();
        for (const QString name : {"Review.dat", "Demo.dat", "Share.dat", "out.csv"})
            EXPECT_EQ(readFile(name.endsWith(".csv") ? dir.path() + "/" + name : dir.dataPath(name)), done.value(name))
                << c.name << " " << name.toStdString();
    }
}

// Fault 3: a category file that is a link leading nowhere cannot be read; it
// is never an empty category and never replaced by a file.
TEST(Commit, LinkLeadingNowhereIsAnUnreadableCategory)
{
    struct Link {
        const char* name;
        std::function<void(const TestDir&)> make;
    };
    const Link links[] = {
        {"dangling", [](const TestDir& d) { QFile::link("/nonexistent/disk/Patch.dat", d.dataPath("Patch.dat")); }},
        {"loop",
         [](const TestDir& d) {
             QFile::link(d.dataPath("Patch.dat"), d.dataPath("loop.dat"));
             QFile::link(d.dataPath("loop.dat"), d.dataPath("Patch.dat"));
         }},
    };
    struct Command {
        QStringList args;
        int code;
    };
    const Command commands[] = {
        {{"import", "in.csv"}, Cli::kExitFailure},
        {{"check"}, Cli::kExitFailure},
        {{"check", "--fix-tags"}, Cli::kExitFailure},
        {{"export"}, Cli::kExitFailure},
        {{"import", "--dry-run", "in.csv"}, Cli::kExitFailure},
    };
    for (const Link& link : links) {
        for (const Command& c : commands) {
            const std::string where = std::string(link.name) + " " + c.args.join(' ').toStdString();
            TestDir dir;
            dir.writeData("Review.dat", records(kReview, 1));
            link.make(dir);
            writeFile(dir.path() + "/in.csv", "category,title,number,vote,publisher,note,flag\r\nPatch,P,1,,,,\r\n");
            const CliResult r = runCli(c.args);
            EXPECT_EQ(r.code, c.code) << where << "\n" << r.out.toStdString() << r.err.toStdString();
            EXPECT_TRUE((r.out + r.err).contains("Patch.dat")) << where;
            EXPECT_FALSE(r.out.contains("Patch (Patch.dat): nessun file")) << where;
            EXPECT_TRUE(QFileInfo(dir.dataPath("Patch.dat")).isSymLink()) << where;
            EXPECT_FALSE(QFileInfo::exists("/nonexistent/disk/Patch.dat"));
        }
    }
}

// Fault 4: export -o writes a device, a pipe, a link's file and a file kept
// private the way each needs, and never touches a file it did not name.
TEST(Commit, ExportOutputsOfEveryKind)
{
    TestDir dir;
    dir.writeData("Review.dat", records(kReview, 3));
    const CliResult plain = runCli({"export"});
    ASSERT_EQ(plain.code, 0);
    const QByteArray csv = plain.out.toUtf8();

    // A symbolic link: the file it leads to is replaced, the link stays.
    QDir().mkpath(dir.path() + "/real");
    writeFile(dir.path() + "/real/out.csv", "old");
    QFile::link(dir.path() + "/real/out.csv", dir.path() + "/link.csv");
    ASSERT_EQ(runCli({"export", "-o", "link.csv"}).code, 0);
    EXPECT_TRUE(QFileInfo("link.csv").isSymLink());
    EXPECT_EQ(readFile(dir.path() + "/real/out.csv"), csv);
    // A dangling link: the file is made where it leads.
    QFile::link(dir.path() + "/real/new.csv", dir.path() + "/new-link.csv");
    ASSERT_EQ(runCli({"export", "-o", "new-link.csv"}).code, 0);
    EXPECT_TRUE(QFileInfo("new-link.csv").isSymLink());
    EXPECT_EQ(readFile(dir.path() + "/real/new.csv"), csv);

    // A private file stays private; an unrelated OUT.part is left alone.
    writeFile("private.csv", "old");
    ::chmod("private.csv", 0600);
    writeFile("private.csv.part", "someone else's");
    ASSERT_EQ(runCli({"export", "-o", "private.csv"}).code, 0);
    struct stat st {};
    ASSERT_EQ(::stat("private.csv", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile("private.csv"), csv);
    EXPECT_EQ(readFile("private.csv.part"), "someone else's");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList{"private.csv.part"});

    // A pipe is written straight, and stays a pipe.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    QByteArray piped;
    std::thread reader([&] { piped = readFile(dir.path() + "/pipe"); });
    const CliResult toPipe = runCli({"export", "-o", "pipe"});
    reader.join();
    EXPECT_EQ(toPipe.code, 0) << toPipe.err.toStdString();
    EXPECT_EQ(piped, csv);
    ASSERT_EQ(::lstat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Devices (making one takes root): a copy of /dev/null takes it all and
    // stays a device, a copy of /dev/full fails and says so.
    if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0 || ::mknod("full", S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "mknod needs root";
    }
    EXPECT_EQ(runCli({"export", "-o", "null"}).code, 0);
    const CliResult full = runCli({"export", "-o", "full"});
    EXPECT_EQ(full.code, Cli::kExitFailure);
    EXPECT_TRUE(full.err.contains("non riuscita")) << full.err.toStdString();
    for (const char* name : {"null", "full"}) {
        ASSERT_EQ(::lstat(name, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
    }
}

// Fault 5: a command that says it wrote nothing leaves no file or folder.
TEST(Commit, NothingWrittenMeansNothingCreated)
{
    const QByteArray header = "category,title,number,vote,publisher,note,flag\r\n";
    struct Case {
        const char* name;
        bool dataFolder;  // an empty zibaldon is there
        QByteArray csv;
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {"refused import", true, header + "Review,x,uno,2,,,no\r\n", {"import", "in.csv"}, Cli::kExitProblems},
        {"refused import, no folder", false, header + "Nessuna,x,1,,,,\r\n", {"import", "in.csv"}, Cli::kExitProblems},
        {"header only", true, header, {"import", "in.csv"}, Cli::kExitOk},
        {"header only, no folder", false, header, {"import", "in.csv"}, Cli::kExitOk},
        {"dry run", true, header + "Review,x,1,2,,,no\r\n", {"import", "--dry-run", "in.csv"}, Cli::kExitOk},
        {"fix-tags, nothing to renumber", true, header, {"check", "--fix-tags"}, Cli::kExitOk},
        {"check", true, header, {"check"}, Cli::kExitOk},
        {"search", true, header, {"search", "x"}, Cli::kExitOk},
    };
    for (const Case& c : cases) {
        TestDir dir;
        if (c.dataFolder)
            QDir().mkpath(dir.dataPath());
        writeFile(dir.path() + "/in.csv", c.csv);
        const auto before = folderBytes(dir.path());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(folderBytes(dir.path()), before) << c.name;
    }
}

// Fault 6: what a killed write left behind is reported, and cleared where
// the folder can be written.
TEST(Commit, LeftoversAreReportedAndCleared)
{
    for (const bool readOnlyMedium : {false, true}) {
        TestDir dir;
        dir.writeData("Review.dat", records(kReview, 2));
        dir.writeData("~rev.dat", records(kReview, 3));
        dir.writeData("~demo.dat", "torn");
        FaultEnv env(Env::standard());
        env.setReadOnlyMedium(readOnlyMedium);
        const CliResult r = runCli({"check"}, &env);
        EXPECT_TRUE(r.err.contains("~rev.dat")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("~demo.dat")) << r.err.toStdString();
        if (readOnlyMedium) {
            EXPECT_EQ(r.code, Cli::kExitProblems) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains("rimasti al loro posto")) << r.err.toStdString();
            EXPECT_TRUE(dir.dataExists("~rev.dat"));
        } else {
            EXPECT_EQ(r.code, Cli::kExitOk) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains("Nessuna sezione è cambiata")) << r.err.toStdString();
            EXPECT_EQ(dataNames(dir), QStringList{"Review.dat"});
            // Said once: the next open finds nothing.
            EXPECT_EQ(runCli({"check"}).err, QString());
        }
        EXPECT_EQ(dir.readData("Review.dat"), records(kReview, 2));
    }
}

// Fault 7: a power cut at any instant of a writing command, the catalogue
// opened next in a fresh folder (other inodes, in effect another device):
// every category old or every one new, and the next open says so once.
TEST(Commit, PowerCutDuringImportOrRenumbering)
{
    // Records that span 4 KiB boundaries, with notes long enough to be torn.
    auto lay = [](const TestDir& d) {
        QByteArray review;
        for (int i = 0; i < 5; ++i) {
            Record r;
            r.title = TitleField("voce " + QByteArray::number(i), i == 1 ? 9 : i);  // one tag to renumber
            r.note = fitField(QByteArray(900, static_cast<char>('a' + i)), kNoteWidth);
            review += r.encoded(Layout::Review);
        }
        d.writeData("Review.dat", review);
        d.writeData("Share.dat", records(kShareware, 1));
        writeFile(d.path() + "/in.csv", ThreeCategories().csv);
    };
    int states = 0;
    for (const QStringList& args : {QStringList{"import", "in.csv"}, QStringList{"check", "--fix-tags"}}) {
        const std::string name = args.join(' ').toStdString();
        TestDir dir;
        lay(dir);
        FaultEnv env(Env::standard());
        env.record(dir.path());
        const CliResult r = runCli(args, &env);
        ASSERT_EQ(r.code, 0) << name << r.err.toStdString();
        states += PowerCut::expectAllOrNothing(env.trace(), PowerCut::read(dir.path()), true, name);
    }
    EXPECT_GT(states, 20);
    std::printf("[ figures  ] power-cut states checked: %d\n", states);
}

// An export cut short leaves the old output or the new one, never a part of
// it, and no category file changes; what it left beside the output, the next
// export to the same name removes and says so.
TEST(Commit, PowerCutDuringExport)
{
    TestDir dir;
    dir.writeData("Review.dat", records(kReview, 4));
    writeFile(dir.path() + "/out.csv", "old");
    FaultEnv env(Env::standard());
    env.record(dir.path());
    ASSERT_EQ(runCli({"export", "-o", "out.csv"}, &env).code, 0);
    const QByteArray csv = readFile(dir.path() + "/out.csv");
    EXPECT_EQ(PowerCut::durableEnd(env.trace()).at("out.csv"), csv);  // done means on the disk
    int leftovers = 0;
    for (const PowerCut::State& st : PowerCut::states(env.trace())) {
        const std::string where = st.how;
        TestDir fresh;
        PowerCut::materialise(st.files, fresh.path());
        const QByteArray out = readFile(fresh.path() + "/out.csv");
        EXPECT_TRUE(out == "old" || out == csv) << where;
        EXPECT_EQ(fresh.readData("Review.dat"), records(kReview, 4)) << where;
        const QStringList parts = QDir(fresh.path()).entryList({"out.csv.*.part"}, QDir::Files);
        const CliResult next = runCli({"export", "-o", "out.csv"});
        EXPECT_EQ(next.code, 0) << where;
        for (const QString& part : parts)
            EXPECT_TRUE(next.err.contains(part)) << where << next.err.toStdString();
        EXPECT_EQ(next.err.isEmpty(), parts.isEmpty()) << where << next.err.toStdString();
        EXPECT_EQ(QDir(fresh.path()).entryList({"*.part"}, QDir::Files), QStringList()) << where;
        leftovers += !parts.isEmpty();
    }
    EXPECT_GT(leftovers, 0);
}

// Point of no return for export: wherever -o leads, through links of the
// file or of its folders, or "..", into the catalogue folder, it refuses and
// writes nothing.
TEST(Commit, ExportNeverWritesIntoTheCatalogueFolder)
{
    TestDir dir;
    dir.writeData("Review.dat", records(kReview, 2));
    QDir().mkpath(dir.path() + "/out");
    QFile::link(dir.dataPath("Review.dat"), dir.path() + "/link.csv");
    QFile::link(dir.path() + "/link.csv", dir.path() + "/chain.csv");
    QFile::link("zibaldon/Review.dat", dir.path() + "/relative.csv");
    QFile::link(dir.dataPath("nuovo.csv"), dir.path() + "/dangling.csv");
    QFile::link(dir.dataPath(), dir.path() + "/folder");
    const auto before = folderBytes(dir.path());
    for (const char* output : {"zibaldon/x.csv", "link.csv", "chain.csv", "relative.csv", "dangling.csv",
                               "folder/x.csv", "out/../zibaldon/x.csv", "zibaldon"}) {
        const CliResult r = runCli({"export", "-o", output});
        EXPECT_EQ(r.code, Cli::kExitFailure) << output;
        EXPECT_TRUE(r.err.contains("nella cartella del catalogo")) << output << ": " << r.err.toStdString();
        EXPECT_EQ(folderBytes(dir.path()), before) << output;
    }
    // A link that leads outside is followed as before.
    QFile::link(dir.path() + "/out/real.csv", dir.path() + "/away.csv");
    EXPECT_EQ(runCli({"export", "-o", "away.csv"}).code, 0);
    EXPECT_FALSE(readFile(dir.path() + "/out/real.csv").isEmpty());
}

// Only the exact shape NAME.XXXXXX.part beside the file the output leads to
// is an export's own leftover.
TEST(Commit, ExportRemovesOnlyItsOwnLeftovers)
{
    TestDir dir;
    dir.writeData("Review.dat", records(kReview, 1));
    QDir().mkpath(dir.path() + "/real");
    QFile::link(dir.path() + "/real/out.csv", dir.path() + "/link.csv");
    const QStringList own{"real/out.csv.Ab3dE9.part", "real/out.csv.zzzzzz.part"};
    const QStringList others{"real/out.csv.part",         "real/out.csv.Ab3dE.part",  "real/out.csv.Ab3dE9.part.x",
                             "real/xout.csv.Ab3dE9.part", "real/out.csvAAb3dE9.part", "link.csv.Ab3dE9.part",
                             "real/out.csv.Ab-dE9.part"};
    for (const QString& name : own + others)
        writeFile(dir.path() + "/" + name, "x");
    const CliResult r = runCli({"export", "-o", "link.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString& name : own) {
        EXPECT_FALSE(QFile::exists(dir.path() + "/" + name)) << name.toStdString();
        EXPECT_TRUE(r.err.contains(QFileInfo(name).fileName())) << r.err.toStdString();
    }
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir.path() + "/" + name)) << name.toStdString();
    EXPECT_TRUE(r.err.startsWith("Rimossi i file lasciati da un'esportazione interrotta: ")) << r.err.toStdString();
    EXPECT_EQ(runCli({"export", "-o", "link.csv"}).err, QString());  // said once
}

}  // namespace
