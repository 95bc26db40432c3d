// The read-only mode: nothing is created or changed whatever the catalogue
// holds, every write is refused, and a path that is not a regular file is
// named for what it is.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "support/FaultEnv.h"
#include "support/Said.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <map>

namespace {

// Each record gets its zero-based position as its tag and that position plus one as its number:
// the second title is stored with tag 1 and number 2. The layout decides which of the fields reach
// the bytes.
QByteArray records(const QList<QByteArray>& titles, Layout layout)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        r.title = TitleField(titles[i], i);
        r.number = static_cast<qint16>(i + 1);
        out += r.encoded(layout);
    }
    return out;
}

// Every path under the test folder with its bytes ("<dir>" for folders,
// "<other>" for pipes): what must not change.
std::map<QString, QByteArray> snapshot(const TestDir& dir)
{
    std::map<QString, QByteArray> out;
    // System is what makes the iterator list pipes, and Hidden brings in names that start with a
    // dot. Without either, a file of that sort created by the catalogue would go unnoticed.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile f(path);
        // The order of the tests matters: isFile() is false for a pipe, so open() is not reached,
        // where it would wait for a writer at the other end. A regular file that cannot be opened
        // also ends up as "<other>".
        out[path] = info.isDir()                                   ? QByteArray("<dir>")
                    : info.isFile() && f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                   : QByteArray("<other>");
    }
    return out;
}

// One layout of the test folder and what a read-only start-up must answer to it. The three
// expected status parts are compared in every case; the record count only where start-up succeeds.
struct StartCase {
    const char* name;
    // Returns nothing, because the ASSERT macros used in some of these functions work only in a
    // function returning void.
    std::function<void(const TestDir&)> lay;  // the files before start-up
    Status::Code code;                        // what start-up returns
    Status::Kind kind;                        // what went wrong
    Status::Node node;                        // NotAFile: what the category file is
    // Whole records only: two records followed by "xyz" still count as 2.
    int reviewRecords;
};

TEST(ReadOnly, StartUpCreatesNothingAndRefusesEveryWrite)
{
    const QByteArray two = records({"a", "b"}, Layout::Review);
    using K = Status::Kind;
    using N = Status::Node;
    // A missing data folder is NotFound, while an empty one is a valid catalogue whose categories
    // are all empty. A wrong type of node, at the folder's or the category file's path, is
    // Invalid.
    const StartCase cases[] = {
        {"no data folder", [](const TestDir&) {}, Status::Code::NotFound, K::NoCatalogue, N::Unknown, 0},
        {"empty data folder", [](const TestDir& d) { QDir().mkpath(d.dataPath()); }, Status::Code::Ok, K::None,
         N::Unknown, 0},
        {"review with records", [&](const TestDir& d) { d.writeData("Review.dat", two); }, Status::Code::Ok, K::None,
         N::Unknown, 2},
        {"review and a partial record", [&](const TestDir& d) { d.writeData("Review.dat", two + "xyz"); },
         Status::Code::Ok, K::None, N::Unknown, 2},
        {"folder name taken by a file",
         [](const TestDir& d) {
             QFile f(d.dataPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         Status::Code::Invalid, K::DataFolderNotAFolder, N::Unknown, 0},
        {"review is a folder", [](const TestDir& d) { QDir().mkpath(d.dataPath("Review.dat")); }, Status::Code::Invalid,
         K::NotAFile, N::Folder, 0},
        {"review is a pipe",
         [](const TestDir& d) {
             QDir().mkpath(d.dataPath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(d.dataPath("Review.dat")).constData(), 0644), 0);
         },
         Status::Code::Invalid, K::NotAFile, N::Fifo, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        c.lay(dir);
        // Taken after the files are laid and before the catalogue exists, so that any difference
        // later is the catalogue's doing.
        const auto before = snapshot(dir);
        Catalogue cat;
        cat.setReadOnly(true);
        EXPECT_TRUE(cat.readOnly());
        const Status s = cat.startUp();
        EXPECT_EQ(s.code(), c.code) << said(s);
        EXPECT_EQ(s.kind(), c.kind) << said(s);
        EXPECT_EQ(s.node(), c.node) << said(s);
        if (s.isOk()) {
            EXPECT_EQ(cat.RecordCount(kReview), c.reviewRecords);
            Record r;
            // The tag is the one the next appended record would carry: with two records present it
            // is 2, which stands for record 3. The record is well formed, so the refusals below
            // come from the mode and not from its content.
            r.title = TitleField("nuovo", c.reviewRecords);
            EXPECT_EQ(cat.AppendRecord(kReview, r).code(), Status::Code::ReadOnly);
            // Where Review is empty there is no record 1 to write, and the answer must still be
            // ReadOnly.
            EXPECT_EQ(cat.WriteRecord(Catalogue::kShownSlot, 1, r).code(), Status::Code::ReadOnly);
            const Status compact = cat.CompactCategory(kReview, TitleField("a", 0), 1);
            EXPECT_EQ(compact.code(), Status::Code::ReadOnly);
            EXPECT_EQ(compact.kind(), Status::Kind::CatalogueReadOnly);
            // Every category opens, the missing ones as empty categories.
            for (const Category& k : CategoryTable()) {
                // The order is open, count, then ask: RecordCount gives only the number, so a
                // failure in the first two steps has to stop the test here.
                ASSERT_TRUE(cat.OpenCategoryFile(k.panelIndex, Catalogue::kShownSlot).isOk()) << k.categoryName;
                ASSERT_TRUE(cat.CountRecords(k.panelIndex, Catalogue::kShownSlot).isOk());
                EXPECT_EQ(cat.RecordCount(k.panelIndex), k.panelIndex == kReview ? c.reviewRecords : 0);
                EXPECT_EQ(cat.AppendRecord(k.panelIndex, r).code(), Status::Code::ReadOnly);
                // Starts at a value no count can have, so that a call which succeeds without
                // storing its result is noticed.
                int n = -1;
                EXPECT_TRUE(cat.countMatches(k.panelIndex, "a", &n).isOk());
                // Of the titles "a" and "b" only the first matches, so the expected count is the
                // comparison itself taken as a number: 1 when Review has its two records, 0 when
                // it has none.
                EXPECT_EQ(n, k.panelIndex == kReview ? c.reviewRecords > 0 : 0);
            }
        }
        // Compared while the catalogue is still open, so a file kept only for the length of a
        // session would show up as well.
        EXPECT_EQ(snapshot(dir), before);
    }
}

// The lock excludes in both directions, and between two catalogues of the same process too: a
// reader is refused while a writer is open, and a writer while a reader is.
TEST(ReadOnly, SharesTheLockWithWritingCopies)
{
    TestDir dir;
    // Also creates the data folder, without which a read-only start-up ends in NotFound before the
    // lock can be tested.
    dir.writeData("Review.dat", records({"a"}, Layout::Review));
    {
        Catalogue writer;
        ASSERT_TRUE(writer.startUp().isOk());
        Catalogue reader;
        reader.setReadOnly(true);
        EXPECT_EQ(reader.startUp().code(), Status::Code::Busy);
    }
    // The block above has ended, and its writer has given up the lock on destruction; otherwise
    // this start-up would be Busy too.
    Catalogue reader;
    reader.setReadOnly(true);
    ASSERT_TRUE(reader.startUp().isOk());
    Catalogue writer;
    EXPECT_EQ(writer.startUp().code(), Status::Code::Busy);
}

// The same rules one level down, at the Env that opens the files, with no catalogue in between.
TEST(ReadOnly, FilesOpenedReadOnly)
{
    TestDir dir;
    const QByteArray bytes = records({"a", "b"}, Layout::Item);
    dir.writeData("Share.dat", bytes);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.dataPath("pipe")).constData(), 0644), 0);
    FaultEnv env(Env::standard());
    std::unique_ptr<File> f;

    EXPECT_EQ(env.openFile(dir.dataPath("missing"), Env::Open::ReadOnly, &f).code(), Status::Code::NotFound);
    EXPECT_FALSE(QFile::exists(dir.dataPath("missing")));
    const Status folder = env.openFile(dir.dataPath(), Env::Open::ReadOnly, &f);
    EXPECT_EQ(folder.kind(), Status::Kind::NotAFile);
    EXPECT_EQ(folder.node(), Status::Node::Folder);
    EXPECT_EQ(folder.path(), dir.dataPath());
    const Status pipe = env.openFile(dir.dataPath("pipe"), Env::Open::ReadOnly, &f);
    EXPECT_EQ(pipe.node(), Status::Node::Fifo);
    // Every mode refuses a pipe the same way, without opening it.
    const Status pipeWrite = env.openFile(dir.dataPath("pipe"), Env::Open::ReadWriteCreate, &f);
    EXPECT_EQ(pipeWrite.kind(), Status::Kind::NotAFile);
    EXPECT_EQ(pipeWrite.node(), Status::Node::Fifo);
    // The four opens so far are the missing file, the folder and the pipe in two modes. All of
    // them failed and all count, so a new open added above changes this number.
    EXPECT_EQ(env.calls(), 4);  // counted like any open

    ASSERT_TRUE(env.openFile(dir.dataPath("Share.dat"), Env::Open::ReadOnly, &f).isOk());
    QByteArray got(bytes.size(), '\0');
    qint64 n = 0;
    ASSERT_TRUE(f->readAt(0, got.data(), got.size(), &n).isOk());
    EXPECT_EQ(got, bytes);
    // The file object itself refuses to write or to truncate, whatever the permissions on disk
    // allow.
    EXPECT_FALSE(f->writeAt(0, "x", 1).isOk());
    EXPECT_FALSE(f->truncate(0).isOk());
    // Closes the file before its bytes are read back from disk.
    f.reset();
    EXPECT_EQ(dir.readData("Share.dat"), bytes);
}

TEST(ReadOnly, ReadsAFolderWithoutWritePermission)
{
    TestDir dir;
    const QByteArray bytes = records({"a", "b", "c"}, Layout::Item);
    dir.writeData("Share.dat", bytes);
    // The bits for others are the ones that count when the child gives up root, as it then is
    // neither owner nor group. On a folder the execute bit is what lets a path through it be
    // followed.
    const auto readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                          QFile::ExeOther;
    QFile::setPermissions(dir.dataPath("Share.dat"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(dir.dataPath(), readable);
    QFile::setPermissions(dir.path(), readable);
    // Privileges once dropped cannot be taken back, so this runs in a child and the test process
    // keeps its own. Groups go before the user, since an unprivileged user may not change them.
    // Exit codes: 90 privileges not dropped, 1 start-up, 2 opening or counting, 3 wrong count.
    const ChildResult child = inChild([](QByteArray*) {
        // Root ignores permission bits: read as an unprivileged user.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return 90;
        Catalogue cat;
        cat.setReadOnly(true);
        if (!cat.startUp().isOk())
            return 1;
        if (!cat.OpenCategoryFile(kShareware, 1).isOk() || !cat.CountRecords(kShareware, 1).isOk())
            return 2;
        return cat.RecordCount(kShareware) == 3 ? 0 : 3;
    });
    // Write permission returns before any check on the result, because entries of a folder without
    // it cannot be deleted when the test folder is cleared away.
    QFile::setPermissions(dir.path(), readable | QFile::WriteOwner);
    QFile::setPermissions(dir.dataPath(), readable | QFile::WriteOwner);
    EXPECT_EQ(child.code, 0);
    EXPECT_FALSE(QFile::exists(dir.dataPath("Review.dat")));
}

}  // namespace
