// Every writing operation of the store, run again and again with a failure
// injected at its 1st, 2nd, ... N-th file operation, and with the process
// killed there: afterwards each category file holds its old or its new
// content, whole records only, every tag equal to its position.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "support/FaultEnv.h"
#include "support/PowerCut.h"
#include "support/Said.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <functional>
#include <map>

namespace {

constexpr int kLen = 1256;

QByteArray records(const QList<QByteArray>& titles)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        r.title = TitleField(titles[i], i);
        r.number = static_cast<qint16>(i);
        r.note = fitField("nota " + titles[i], kNoteWidth);
        out += r.encoded(Layout::Review);
    }
    return out;
}

// The whole records of a file; a trailing partial record does not count.
QByteArray wholeRecords(const QByteArray& bytes)
{
    return bytes.left(bytes.size() / kLen * kLen);
}

bool tagsMatchPositions(const QByteArray& bytes)
{
    for (qsizetype i = 0; i + kLen <= bytes.size(); i += kLen)
        if (bytes.mid(i + kTitleWidth, kTagWidth) != TagBuffer(i / kLen))
            return false;
    return true;
}

struct Scenario {
    const char* name;
    QByteArray before;                      // Review.dat before; null: no data folder at all
    std::function<Status(Catalogue&)> run;  // after startUp, unless startsUp
    QByteArray after;                       // Review.dat when the operation succeeds
    bool startsUp = false;                  // the operation is the start-up itself
};

std::vector<Scenario> scenarios()
{
    Record fresh;
    fresh.title = TitleField("nuovo", 3);
    fresh.note = fitField("aggiunto", kNoteWidth);
    Record changed = Record::decode(Layout::Review, records({"a", "b", "c"}).constData() + kLen);
    changed.number = 777;
    changed.note = fitField("cambiata", kNoteWidth);

    const QByteArray three = records({"a", "b", "c"});
    const QByteArray four = records({"a", "b", "c", "d"});
    // Compaction keeps every field but the tag of the records after the one dropped.
    QByteArray compacted = four.left(kLen) + four.mid(2 * kLen);
    compacted.replace(kLen + kTitleWidth, kTagWidth, TagBuffer(1));
    compacted.replace(2 * kLen + kTitleWidth, kTagWidth, TagBuffer(2));
    return {
        {"start-up makes the folder", QByteArray(), nullptr, QByteArray(""), true},
        {"append", three, [fresh](Catalogue& c) { return c.AppendRecord(kReview, fresh); },
         three + fresh.encoded(Layout::Review)},
        {"write in place", three, [changed](Catalogue& c) { return c.WriteRecord(1, 2, changed); },
         three.left(kLen) + changed.encoded(Layout::Review) + three.mid(2 * kLen)},
        {"compaction", four, [](Catalogue& c) { return c.CompactCategory(kReview, TitleField("b", 1), 2); }, compacted},
    };
}

// Lays out the scenario's files in a fresh folder; returns the catalogue env's base.
void prepare(const Scenario& sc, const TestDir& dir)
{
    if (!sc.before.isNull())
        dir.writeData("Review.dat", sc.before);
}

Status runScenario(const Scenario& sc, FaultEnv& env)
{
    Catalogue cat(&env);
    if (sc.startsUp)
        return cat.startUp();
    Status s = cat.startUp();
    return s.isOk() ? sc.run(cat) : s;
}

// Calls a clean run makes, so the loops know where to stop.
long long cleanCalls(const Scenario& sc)
{
    TestDir dir;
    prepare(sc, dir);
    FaultEnv env(Env::standard());
    EXPECT_TRUE(runScenario(sc, env).isOk()) << sc.name;
    EXPECT_EQ(dir.readData("Review.dat"), sc.after) << sc.name;
    return env.calls();
}

// `settled`: an open has run since, and left nothing but the category file.
void expectOldOrNew(const Scenario& sc, const TestDir& dir, bool succeeded, const std::string& where,
                    bool settled = false)
{
    const bool exists = dir.dataExists("Review.dat");
    const QByteArray now = wholeRecords(dir.readData("Review.dat"));
    const QByteArray old = sc.before.isNull() ? QByteArray() : sc.before;
    if (succeeded)
        EXPECT_EQ(dir.readData("Review.dat"), sc.after) << where;
    else
        EXPECT_TRUE((!exists && sc.before.isNull()) || now == old || now == sc.after) << where;
    EXPECT_TRUE(tagsMatchPositions(now)) << where;
    // Nothing but category files, temporary files and the commit record in
    // the data folder.
    for (const QString& name : QDir(dir.dataPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
        EXPECT_TRUE(name == "Review.dat" || (!settled && (name == "~rev.dat" || name == "~commit.jnl")))
            << where << " " << name.toStdString();
}

TEST(FaultInjection, FailureAtEveryStepKeepsOldOrNewContent)
{
    long long tried = 0;
    for (const Scenario& sc : scenarios()) {
        const long long calls = cleanCalls(sc);
        for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::FailFrom}) {
            for (long long n = 1; n <= calls; ++n, ++tried) {
                const std::string where = std::string(sc.name) +
                                          (mode == FaultEnv::Mode::FailOnce ? " once@" : " from@") + std::to_string(n);
                TestDir dir;
                prepare(sc, dir);
                FaultEnv env(Env::standard());
                env.arm(mode, n);
                const Status s = runScenario(sc, env);
                // A failure is never reported as a success.
                // Only a failure the operation recovered from may pass unnoticed,
                // and then the result must be the new content.
                if (env.fired() && s.isOk()) {
                    EXPECT_EQ(dir.readData("Review.dat"), sc.after) << where;
                }
                expectOldOrNew(sc, dir, s.isOk(), where);
                if (!s.isOk()) {
                    // Every failure says what went wrong, in words in both programs.
                    EXPECT_NE(s.kind(), Status::Kind::None) << where;
                    EXPECT_FALSE(said(s).empty()) << where;
                }
            }
        }
    }
    EXPECT_GT(tried, 40);
    std::printf("[ figures  ] failure points tried: %lld\n", tried);
}

TEST(FaultInjection, CrashAtEveryStepKeepsOldOrNewContent)
{
    long long crashes = 0;
    for (const Scenario& sc : scenarios()) {
        for (long long n = 1;; ++n) {
            const std::string where = std::string(sc.name) + " crash@" + std::to_string(n);
            TestDir dir;
            prepare(sc, dir);
            const int code = inChild([&](QByteArray*) {
                                 FaultEnv env(Env::standard());
                                 env.arm(FaultEnv::Mode::Crash, n);
                                 return runScenario(sc, env).isOk() ? 0 : 1;
                             }).code;
            if (code == 0) {  // ran to its end before step n
                expectOldOrNew(sc, dir, true, where);
                break;
            }
            ASSERT_EQ(code, FaultEnv::kCrashExitCode) << where;
            ++crashes;
            expectOldOrNew(sc, dir, false, where);
            // The next start finds a usable catalogue, the old or the new.
            Catalogue again;
            EXPECT_TRUE(again.startUp().isOk()) << where;
            expectOldOrNew(sc, dir, false, where, true);
        }
    }
    EXPECT_GT(crashes, 15);
    std::printf("[ figures  ] crashes simulated: %lld\n", crashes);
}

TEST(FaultInjection, PowerCutAtEveryStepKeepsOldOrNewContent)
{
    int states = 0;
    for (const Scenario& sc : scenarios()) {
        if (sc.startsUp)
            continue;
        TestDir dir;
        prepare(sc, dir);
        FaultEnv env(Env::standard());
        Catalogue cat(&env);
        ASSERT_TRUE(cat.startUp().isOk());
        env.record(dir.path());
        const Status s = sc.run(cat);
        ASSERT_TRUE(s.isOk()) << sc.name;
        states += PowerCut::expectAllOrNothing(env.trace(), PowerCut::read(dir.path()), true, sc.name);
    }
    std::printf("[ figures  ] power-cut states checked: %d\n", states);
}

// The exit code of fn run in a child process.
int exitOf(const std::function<int()>& fn)
{
    const ChildResult r = inChild([&](QByteArray*) { return fn(); });
    return r.signal ? 100 + r.signal : r.code;
}

// A file-size limit, like a full disk: nothing here ignores SIGXFSZ, the real
// file system itself turns the limit into a failed write.
TEST(RealFaults, FullDiskLeavesNoTornRecord)
{
    TestDir dir;
    const QByteArray three = records({"a", "b", "c"});
    dir.writeData("Review.dat", three);
    const int code = exitOf([&] {
        Catalogue cat;
        if (!cat.startUp().isOk())
            return 10;
        // The file may grow by half a record only: the append's write comes up short.
        rlimit limit{static_cast<rlim_t>(three.size() + kLen / 2), static_cast<rlim_t>(three.size() + kLen / 2)};
        setrlimit(RLIMIT_FSIZE, &limit);
        Record r;
        r.title = TitleField("troppo", 3);
        const Status s = cat.AppendRecord(kReview, r);
        if (s.isOk())
            return 11;
        if (s.code() != Status::Code::DiskFull)
            return 12;
        return cat.RecordCount(kReview) == 3 ? 0 : 13;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.readData("Review.dat"), three);
}

TEST(RealFaults, FullDiskDuringCompactionKeepsTheCategory)
{
    TestDir dir;
    const QByteArray four = records({"a", "b", "c", "d"});
    dir.writeData("Review.dat", four);
    const int code = exitOf([&] {
        Catalogue cat;
        if (!cat.startUp().isOk())
            return 10;
        rlimit limit{static_cast<rlim_t>(kLen + 10), static_cast<rlim_t>(kLen + 10)};
        setrlimit(RLIMIT_FSIZE, &limit);
        return cat.CompactCategory(kReview, TitleField("a", 0), 1).isOk() ? 11 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.readData("Review.dat"), four);
    EXPECT_FALSE(dir.dataExists("~rev.dat"));
}

// Root ignores permission bits, so these run as an unprivileged user.
int asNobody(const std::function<int()>& fn)
{
    return exitOf([&] {
        if (getuid() == 0) {
            setgroups(0, nullptr);
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 90;
        }
        return fn();
    });
}

// A catalogue this user may not write (a read-only medium behaves the same):
// it opens for reading, shows what it holds, and refuses every write without
// touching a file.
TEST(RealFaults, ReadOnlyFolderOrFileIsOpenedForReadingOnly)
{
    TestDir dir;
    const QByteArray three = records({"a", "b", "c"});
    dir.writeData("Review.dat", three);
    dir.writeData("Patch.dat", QByteArray());
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                          QFile::ExeGroup;
    const auto readWrite = readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner);
    QFile::setPermissions(dir.dataPath("Review.dat"), readWrite);
    QFile::setPermissions(dir.dataPath("Patch.dat"), readWrite);

    // The folder is read-only: the whole catalogue is, whatever its files allow.
    QFile::setPermissions(dir.dataPath(), readOnly);
    EXPECT_EQ(asNobody([] {
                  Catalogue cat;
                  if (!cat.startUp().isOk() || !cat.readOnly() || cat.fileRecords(kReview) != 3)
                      return 1;
                  Record r;
                  if (!cat.ReadRecord(Catalogue::kShownSlot, 2, &r).isOk() || r.title != TitleField("b", 1))
                      return 2;
                  if (cat.AppendRecord(kReview, r).code() != Status::Code::ReadOnly ||
                      cat.WriteRecord(Catalogue::kShownSlot, 1, r).code() != Status::Code::ReadOnly ||
                      cat.CompactCategory(kReview, TitleField("a", 0), 1).code() != Status::Code::ReadOnly)
                      return 3;
                  // A category file that is missing, and cannot be made, is an empty category.
                  if (!cat.OpenCategoryFile(kShareware, Catalogue::kShownSlot).isOk() ||
                      !cat.CountRecords(kShareware, Catalogue::kShownSlot).isOk() || cat.fileRecords(kShareware) != 0)
                      return 4;
                  int matches = -1;
                  return cat.countMatches(kReview, "b", &matches).isOk() && matches == 1 ? 0 : 5;
              }),
              0);
    EXPECT_EQ(dir.readData("Review.dat"), three);
    EXPECT_FALSE(dir.dataExists("Share.dat"));
    EXPECT_FALSE(dir.dataExists("~rev.dat"));

    // One file is read-only in a writable folder: only its category is.
    QFile::setPermissions(dir.dataPath(), readWrite);
    QFile::setPermissions(dir.dataPath("Review.dat"),
                          readOnly & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_EQ(asNobody([] {
                  Catalogue cat;
                  if (!cat.startUp().isOk() || cat.readOnly() || cat.writable(kReview) || cat.fileRecords(kReview) != 3)
                      return 1;
                  Record r;
                  if (cat.AppendRecord(kReview, r).code() != Status::Code::ReadOnly ||
                      cat.CompactCategory(kReview, TitleField("a", 0), 1).code() != Status::Code::ReadOnly)
                      return 2;
                  if (!cat.OpenCategoryFile(kPatch, Catalogue::kShownSlot).isOk() || !cat.writable(kPatch))
                      return 3;
                  r.title = TitleField("nuovo", 0);
                  return cat.AppendRecord(kPatch, r).isOk() ? 0 : 4;
              }),
              0);
    EXPECT_EQ(dir.readData("Review.dat"), three);
    EXPECT_EQ(dir.readData("Patch.dat").size(), category(kPatch).recordLength);
    QFile::setPermissions(dir.path(), readWrite);
}

TEST(RealFaults, FileReplacedByAFolderWhileRunning)
{
    TestDir dir;
    dir.writeData("Review.dat", records({"a"}));
    Catalogue cat;
    ASSERT_TRUE(cat.startUp().isOk());
    QFile::remove(dir.dataPath("Share.dat"));
    QDir().mkpath(dir.dataPath("Share.dat"));
    EXPECT_FALSE(cat.OpenCategoryFile(kShareware, 1).isOk());
    int n = 0;
    EXPECT_FALSE(cat.countMatches(kShareware, "x", &n).isOk());
    EXPECT_TRUE(cat.OpenCategoryFile(kReview, 1).isOk());
}

}  // namespace
