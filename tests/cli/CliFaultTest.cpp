// import and export with a failure or a crash injected at every file
// operation (the store's FaultEnv, a child process per run): no category file
// changes until the import's renames, each file is whole, and a failed export
// leaves no output file.
#include "CliRun.h"
#include "support/testdir.h"

#include "support/FaultEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

QByteArray records(int cat, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        Record r;
        r.title = TitleField("voce " + QByteArray::number(i), i);
        r.note = fitField("nota\r\nsu due righe", kNoteWidth);
        out += r.encoded(category(cat).layout);
    }
    return out;
}

struct Layout3 {
    QByteArray review = records(kReview, 2);
    QByteArray share = records(kShareware, 1);
    QByteArray csv =
        "category,title,number,vote,publisher,note,flag\r\n"
        "Review,Nuova,1,2,Casa,\"a\r\nb\",sì\r\n"
        "Demo,Demo nuova,3,,,,no\r\n"
        "Shareware,Share nuova,4,,,,\r\n"
        "Review,Altra,5,6,,,no\r\n";

    void lay(const TestDir& dir) const
    {
        dir.writeData("Review.dat", review);
        dir.writeData("Share.dat", share);
        QFile f(dir.path() + "/in.csv");
        if (f.open(QIODevice::WriteOnly))
            f.write(csv);
    }
};

// Runs the command in a child with the fault armed at step n; its exit code.
int runInChild(const QStringList& args, FaultEnv::Mode mode, long long n)
{
    const ChildResult r = inChild([&](QByteArray*) {
        FaultEnv env(Env::standard());
        env.arm(mode, n);
        return runCli(args, &env).code;
    });
    return r.signal ? 200 : r.code;
}

std::vector<const char*> cleanSteps(const QStringList& args, const std::function<void(const TestDir&)>& lay)
{
    TestDir dir;
    lay(dir);
    FaultEnv env(Env::standard());
    env.arm(FaultEnv::Mode::Off, 0);
    const CliResult r = runCli(args, &env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return env.steps();
}

TEST(CliFaults, ImportIsAllOrNothingUntilItsRenames)
{
    const Layout3 l;
    const QStringList args{"import", "in.csv"};
    QByteArray reviewAfter, demoAfter, shareAfter;
    {
        TestDir dir;
        l.lay(dir);
        ASSERT_EQ(runCli(args).code, 0);
        reviewAfter = dir.readData("Review.dat");
        demoAfter = dir.readData("Demo.dat");
        shareAfter = dir.readData("Share.dat");
        ASSERT_EQ(reviewAfter.size(), 4 * 1256);
    }
    const std::vector<const char*> steps = cleanSteps(args, [&](const TestDir& d) { l.lay(d); });
    std::vector<long long> renames;  // Review, Demo, Shareware: tab order
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::strcmp(steps[i], "rename") == 0)
            renames.push_back(static_cast<long long>(i) + 1);
    ASSERT_EQ(renames.size(), 3u);

    int failures = 0;
    for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::FailFrom, FaultEnv::Mode::Crash}) {
        for (long long n = 1; n <= static_cast<long long>(steps.size()); ++n) {
            const std::string where = std::to_string(static_cast<int>(mode)) + "@" + std::to_string(n) + " " +
                                      steps[n - 1];
            TestDir dir;
            l.lay(dir);
            const int code = runInChild(args, mode, n);
            if (mode == FaultEnv::Mode::Crash) {
                EXPECT_EQ(code, FaultEnv::kCrashExitCode) << where;
            } else {
                EXPECT_TRUE(code == Cli::kExitOk || code == Cli::kExitFailure) << where << " exit " << code;
            }
            failures += code != Cli::kExitOk;
            // Until its rename a category is as it was; after it, all new.
            auto replaced = [&](int k) { return code == Cli::kExitOk || renames[static_cast<size_t>(k)] < n; };
            EXPECT_EQ(dir.readData("Review.dat"), replaced(0) ? reviewAfter : l.review) << where;
            EXPECT_EQ(dir.readData("Demo.dat"), replaced(1) ? demoAfter : QByteArray()) << where;
            EXPECT_EQ(dir.dataExists("Demo.dat"), replaced(1)) << where;
            EXPECT_EQ(dir.readData("Share.dat"), replaced(2) ? shareAfter : l.share) << where;
        }
    }
    EXPECT_GT(failures, 60);
    std::printf("[ figures  ] import runs failed or killed: %d\n", failures);
}

TEST(CliFaults, ImportIntoAFolderWithoutCatalogue)
{
    // No data folder yet: the rows are read twice, the folder made only for
    // good rows; a failure anywhere leaves no category with content but a
    // wholly imported one.
    const Layout3 l;
    const QStringList args{"import", "in.csv"};
    auto lay = [&](const TestDir& d) {
        QFile f(d.path() + "/in.csv");
        if (f.open(QIODevice::WriteOnly))
            f.write(l.csv);
    };
    const std::vector<const char*> steps = cleanSteps(args, lay);
    // The data folder by file name.
    auto byName = [](const TestDir& d) {
        std::map<QString, QByteArray> out;
        for (const auto& [path, bytes] : folderBytes(d.dataPath()))
            out[QFileInfo(path).fileName()] = bytes;
        return out;
    };
    std::map<QString, QByteArray> after;
    {
        TestDir dir;
        lay(dir);
        ASSERT_EQ(runCli(args).code, 0);
        after = byName(dir);
        ASSERT_EQ(after.size(), 3u);  // Review, Demo, Shareware
    }
    for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::Crash}) {
        for (long long n = 1; n <= static_cast<long long>(steps.size()); ++n) {
            const std::string where = std::to_string(static_cast<int>(mode)) + "@" + std::to_string(n) + " " +
                                      steps[n - 1];
            TestDir dir;
            lay(dir);
            const int code = runInChild(args, mode, n);
            const auto now = byName(dir);
            for (const auto& [name, bytes] : now) {
                if (name.startsWith(QLatin1Char('~')))
                    continue;  // a temporary file a crash left behind
                EXPECT_TRUE(bytes.isEmpty() || (after.count(name) && after.at(name) == bytes))
                    << where << " " << name.toStdString();
            }
            if (code == Cli::kExitOk) {
                EXPECT_EQ(now, after) << where;
            }
        }
    }
}

// Rows for megabytes of records, into a category of more than a megabyte:
// past the first block, the store writes them on its writer thread, and the
// present records as it copies them. A failure of any read, write,
// write-back or flush fails the import with the failure's own words, and
// nothing changes.
TEST(CliFaults, ImportWrittenBehindFailsWholeOnAnyWriteOrFlush)
{
    constexpr int kPresent = 1000;
    const QByteArray review = records(kReview, kPresent);
    QByteArray csv = "category,title,number,vote,publisher,note,flag\r\n";
    for (int i = 0; i < 2500; ++i)
        csv += "Review,Voce " + QByteArray::number(i) + ",1,2,Casa," + QByteArray(300, 'n') + ",no\r\n";
    auto lay = [&](const TestDir& d) {
        d.writeData("Review.dat", review);
        QFile f(d.path() + "/in.csv");
        if (f.open(QIODevice::WriteOnly))
            f.write(csv);
    };
    const QStringList args{"import", "in.csv"};
    QByteArray imported;
    {
        TestDir dir;
        lay(dir);
        ASSERT_EQ(runCli(args).code, 0);
        imported = dir.readData("Review.dat");
        ASSERT_EQ(imported.size(), (kPresent + 2500) * 1256);
    }
    const std::vector<const char*> steps = cleanSteps(args, lay);
    int failed = 0;
    for (long long n = 1; n <= static_cast<long long>(steps.size()); ++n) {
        const char* what = steps[static_cast<size_t>(n - 1)];
        if (std::strcmp(what, "read") != 0 && std::strcmp(what, "write") != 0 && std::strcmp(what, "writeback") != 0 &&
            std::strcmp(what, "sync") != 0)
            continue;
        const std::string where = std::to_string(n) + " " + what;
        TestDir dir;
        lay(dir);
        const ChildResult r = inChild([&](QByteArray* said) {
            FaultEnv env(Env::standard());
            env.arm(FaultEnv::Mode::FailOnce, n);
            const CliResult run = runCli(args, &env);
            *said = run.err.toUtf8();
            return run.code;
        });
        ASSERT_EQ(r.signal, 0) << where;
        if (r.code == Cli::kExitOk) {
            EXPECT_EQ(dir.readData("Review.dat"), imported) << where;
            continue;  // the failure hit a step after the renames that the import gets past
        }
        ++failed;
        EXPECT_EQ(r.code, Cli::kExitFailure) << where;
        // Said by a later stage call while the rows are read, or by the
        // commit: the user hears the failed call itself. Which call is n-th
        // may differ from the clean run's, as the rows are read while the
        // writer writes.
        const QByteArray call = " #" + QByteArray::number(n) + "\"";
        EXPECT_TRUE(r.said.contains(call)) << where << " " << r.said.toStdString();
        EXPECT_EQ(dir.readData("Review.dat"), review) << where;
        EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Review.dat"}) << where;
    }
    EXPECT_GE(failed, 6);
}

TEST(CliFaults, FailedExportLeavesNoFileAndNoChange)
{
    const Layout3 l;
    const QStringList args{"export", "-o", "out.csv"};
    const std::vector<const char*> steps = cleanSteps(args, [&](const TestDir& d) { l.lay(d); });
    QByteArray complete;
    {
        TestDir dir;
        l.lay(dir);
        ASSERT_EQ(runCli(args).code, 0);
        QFile f(dir.path() + "/out.csv");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        complete = f.readAll();
    }
    for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::Crash}) {
        for (long long n = 1; n <= static_cast<long long>(steps.size()); ++n) {
            const std::string where = std::to_string(static_cast<int>(mode)) + "@" + std::to_string(n) + " " +
                                      steps[n - 1];
            TestDir dir;
            l.lay(dir);
            const auto before = folderBytes(dir.dataPath());
            const int code = runInChild(args, mode, n);
            EXPECT_EQ(folderBytes(dir.dataPath()), before) << where;
            QFile f(dir.path() + "/out.csv");
            if (f.exists()) {
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), complete) << where;  // never a partial output
            } else {
                EXPECT_NE(code, 0) << where;
            }
            if (mode == FaultEnv::Mode::FailOnce && code != 0) {
                EXPECT_FALSE(QFile::exists(dir.path() + "/out.csv.part")) << where;
            }
        }
    }
}

}  // namespace
