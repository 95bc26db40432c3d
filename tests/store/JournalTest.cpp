// The commit record: only a whole record counts, and what an open decides
// from one it finds, by what the files hold.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/ContentHash.h"
#include "store/Journal.h"
#include "support/FaultEnv.h"
#include "support/Said.h"

#include <gtest/gtest.h>
#include <QDir>
#include <functional>

namespace {

QByteArray records(int cat, const QList<QByteArray>& titles)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        r.title = TitleField(titles[i], i);
        r.note = fitField("nota " + titles[i], kNoteWidth);
        out += r.encoded(category(cat).layout);
    }
    return out;
}

Journal::Commit sample(int version)
{
    Journal::Commit c;
    c.version = version;
    if (version == 1)
        c.operation.phrase = QStringLiteral("importazione di 3 righe da \"nuovi file.csv\"");
    else
        c.operation = {.code = Journal::Operation::Code::Import, .count = 3, .subject = "nuovi file.csv"};
    Journal::Entry review, demo;
    review.cat = kReview;
    review.bytes = 2512;
    review.temp = "~rev.dat";
    review.target = "Review.dat";
    demo.cat = kDemo;
    demo.bytes = 0;
    demo.temp = "/mnt/altro disco/~demo.dat";
    demo.target = "/mnt/altro disco/demo vera.dat";
    if (version == 1) {
        review.identity = "2049:77";
        demo.identity = "2049:78";
    } else {
        review.checksum = 0x0123456789ABCDEFull;
        demo.checksum = ContentHash::of(QByteArray());
        Journal::Write w;
        w.cat = kPatch;
        w.offset = 3 * 1152;
        w.target = "Patch.dat";
        w.bytes = records(kPatch, {"p"});
        c.writes.push_back(w);
        w.offset = 0;
        w.make = true;
        c.writes.push_back(w);
    }
    c.entries = {review, demo};
    return c;
}

TEST(Journal, OnlyAWholeRecordCounts)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const QByteArray bytes = Journal::encode(sample(version));
        EXPECT_TRUE(bytes.startsWith("discario commit " + QByteArray::number(version) + "\n"));
        Journal::Commit back;
        ASSERT_TRUE(Journal::decode(bytes, &back));
        EXPECT_TRUE(back == sample(version));
        // Cut anywhere, as a kill or a power cut while writing it would: never whole.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(Journal::decode(bytes.left(n), &back)) << n;
        // Any byte changed: the checksum or the layout says so.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            QByteArray bad = bytes;
            bad[i] = static_cast<char>(bad[i] ^ 0x01);
            EXPECT_FALSE(Journal::decode(bad, &back)) << i;
        }
        EXPECT_FALSE(Journal::decode(bytes + "x\n", &back));
    }
    // What a record cut short still tells: the operation and its whole lines.
    const QByteArray bytes = Journal::encode(sample(2));
    Journal::Commit part;
    EXPECT_FALSE(Journal::decode(bytes.left(bytes.indexOf("file ", bytes.indexOf("file ") + 1)), &part));
    EXPECT_EQ(part.operation, sample(2).operation);
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].target, "Review.dat");
}

// The operation is a code and its subjects, never a phrase: the record reads
// the same whatever language the program speaks.
TEST(Journal, OperationIsACodeWithItsSubjects)
{
    using Code = Journal::Operation::Code;
    struct Case {
        Journal::Operation op;
        QByteArray line;  // as the record holds it; empty: no line at all
    };
    const Case cases[] = {
        {{}, ""},
        {{.code = Code::Add, .cat = kReview, .subject = "Un titolo"}, "op add Review Un%20titolo\n"},
        {{.code = Code::Modify, .cat = kDemo, .subject = "x"}, "op modify Demo x\n"},
        {{.code = Code::Copy, .cat = kPatch, .subject = "x"}, "op copy Patch x\n"},
        {{.code = Code::Move, .cat = kReview, .to = kDemo, .subject = "x"}, "op move Review Demo x\n"},
        {{.code = Code::Remove, .cat = kReview, .subject = "x"}, "op remove Review x\n"},
        {{.code = Code::Import, .count = 5, .subject = "nuovi.csv"}, "op import 5 nuovi.csv\n"},
        {{.code = Code::Renumber}, "op renumber\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Journal::Commit record = sample(2);
        record.operation = c.op;
        const QByteArray bytes = Journal::encode(record);
        const qsizetype at = bytes.indexOf('\n') + 1;
        EXPECT_EQ(bytes.mid(at, c.line.size()), c.line);
        EXPECT_TRUE(bytes.mid(at).startsWith(c.line.isEmpty() ? QByteArray("file ") : c.line));
        Journal::Commit back;
        ASSERT_TRUE(Journal::decode(bytes, &back));
        EXPECT_EQ(back.operation, c.op);
    }
}

// ---- What an open does with a record it finds ----

using Outcome = Catalogue::Recovery::Outcome;

// Review and Demo, each with its content before and after an interrupted
// commit, and the record that commit wrote.
struct Scene {
    QByteArray reviewOld = records(kReview, {"a", "b"});
    QByteArray reviewNew = records(kReview, {"a", "b", "c"});
    QByteArray demoOld = records(kDemo, {"x"});
    QByteArray demoNew = records(kDemo, {"x", "y"});

    static Journal::Entry entry(int cat, const QByteArray& content)
    {
        Journal::Entry e;
        e.cat = cat;
        e.bytes = content.size();
        e.checksum = ContentHash::of(content);
        e.temp = QLatin1String(category(cat).tempFileName);
        e.target = QLatin1String(category(cat).fileName);
        return e;
    }
    // The operation the version 2 records of the scene name.
    static Journal::Operation moving()
    {
        return {.code = Journal::Operation::Code::Move, .cat = kReview, .to = kDemo, .subject = "prova"};
    }
    Journal::Commit both() const
    {
        Journal::Commit c;
        c.operation = moving();
        c.entries = {entry(kReview, reviewNew), entry(kDemo, demoNew)};
        return c;
    }
    // Review's third record written in place.
    Journal::Commit write() const
    {
        Journal::Commit c;
        c.operation = moving();
        Journal::Write w;
        w.cat = kReview;
        w.offset = reviewOld.size();
        w.target = "Review.dat";
        w.bytes = reviewNew.mid(reviewOld.size());
        c.writes.push_back(w);
        return c;
    }
};

// The record's bytes without the line that makes it whole.
QByteArray cutShort(const Journal::Commit& c)
{
    const QByteArray bytes = Journal::encode(c);
    return bytes.left(bytes.lastIndexOf("end "));
}

// What a file holds before the open: nothing, its old content, its new one,
// or part of the new one (the first 1000 bytes; for Review, its old records
// and 600 bytes of the one written after them).
enum class Holds { Nothing, Old, New, Torn };

QByteArray content(Holds h, const QByteArray& old, const QByteArray& fresh)
{
    switch (h) {
    case Holds::Nothing: return QByteArray();
    case Holds::Old: return old;
    case Holds::New: return fresh;
    case Holds::Torn: return fresh.left(old.size() + 600);
    }
    return QByteArray();
}

// A version 1 record of Review's replacement: the temporary file's inode, or
// one of nothing.
QByteArray versionOne(const TestDir& d, const Scene& s, bool realInode)
{
    Journal::Commit c;
    c.version = 1;
    c.operation.phrase = "prova";
    c.entries = {Scene::entry(kReview, s.reviewNew), Scene::entry(kDemo, s.demoNew)};
    for (Journal::Entry& e : c.entries) {
        e.temp = "./zibaldon/" + e.temp;
        e.target = "./zibaldon/" + e.target;
        e.identity = "0:0";
    }
    if (realInode) {
        EXPECT_TRUE(Env::standard()->fileIdentity(d.dataPath("~rev.dat"), &c.entries[0].identity).isOk());
        c.entries.pop_back();
    }
    return Journal::encode(c);
}

struct RecoveryCase {
    const char* name;
    Holds review, reviewTemp, demo, demoTemp;
    std::function<QByteArray(const TestDir&, const Scene&)> record;
    Outcome outcome;
    bool reviewNew, demoNew;  // afterwards
    QStringList left;         // what the data folder holds afterwards
    int version = 2;
};

TEST(Recovery, DecidesByWhatTheFilesHold)
{
    using H = Holds;
    const QStringList quiet{"Demo.dat", "Review.dat"};
    const QStringList kept{"Demo.dat", "Review.dat", "~commit.jnl", "~demo.dat"};
    auto both = [](const TestDir&, const Scene& s) { return Journal::encode(s.both()); };
    auto bothCut = [](const TestDir&, const Scene& s) { return cutShort(s.both()); };
    const RecoveryCase cases[] = {
        {"both temporary files whole", H::Old, H::New, H::Old, H::New, both, Outcome::Completed, true, true, quiet},
        {"one renamed already, the other's temporary file whole", H::New, H::Nothing, H::Old, H::New, both,
         Outcome::Completed, true, true, quiet},
        {"a temporary file torn, nothing renamed", H::Old, H::New, H::Old, H::Torn, both, Outcome::Undone, false, false,
         quiet},
        {"one renamed, the other's temporary file torn", H::New, H::Nothing, H::Old, H::Torn, both, Outcome::Corrupt,
         true, false, kept},
        {"record cut short, temporary files whole", H::Old, H::New, H::Old, H::Nothing, bothCut, Outcome::Undone, false,
         false, quiet},
        {"record cut short, a category new", H::New, H::Nothing, H::Old, H::New, bothCut, Outcome::Corrupt, true, false,
         kept},
        {"a write to redo, torn in its file", H::Torn, H::Nothing, H::Old, H::Nothing,
         [](const TestDir&, const Scene& s) { return Journal::encode(s.write()); }, Outcome::Completed, true, false,
         quiet},
        {"a write in a record cut short", H::Old, H::Nothing, H::Old, H::Nothing,
         [](const TestDir&, const Scene& s) { return cutShort(s.write()); }, Outcome::Undone, false, false, quiet},
        {"version 1, the temporary file with the inode recorded", H::Old, H::New, H::Old, H::Nothing,
         [](const TestDir& d, const Scene& s) { return versionOne(d, s, true); }, Outcome::Completed, true, false,
         quiet, 1},
        {"version 1, an inode of nothing there", H::Old, H::New, H::Old, H::Nothing,
         [](const TestDir& d, const Scene& s) { return versionOne(d, s, false); }, Outcome::Undone, false, false, quiet,
         1},
    };
    const Scene scene;
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const std::pair<QString, QByteArray> files[] = {
            {"Review.dat", content(c.review, scene.reviewOld, scene.reviewNew)},
            {"~rev.dat", content(c.reviewTemp, scene.reviewOld, scene.reviewNew)},
            {"Demo.dat", content(c.demo, scene.demoOld, scene.demoNew)},
            {"~demo.dat", content(c.demoTemp, scene.demoOld, scene.demoNew)},
        };
        for (const auto& [name, bytes] : files)
            if (!bytes.isNull())
                dir.writeData(name, bytes);
        dir.writeData(Journal::kFileName, c.record(dir, scene));
        {
            Catalogue cat;
            ASSERT_TRUE(cat.startUp().isOk());
            const Catalogue::Recovery& r = cat.recovery();
            EXPECT_EQ(r.outcome, c.outcome) << said(r);
            // The interrupted operation as its record names it: a code, or
            // the first version's phrase as it is.
            if (c.version == 1)
                EXPECT_EQ(r.operation, Journal::Operation{.phrase = "prova"});
            else
                EXPECT_EQ(r.operation, Scene::moving());
            EXPECT_EQ(dir.readData("Review.dat"), c.reviewNew ? scene.reviewNew : scene.reviewOld);
            EXPECT_EQ(dir.readData("Demo.dat"), c.demoNew ? scene.demoNew : scene.demoOld);
            EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files | QDir::Hidden), c.left);
            if (c.outcome == Outcome::Corrupt) {
                // Nothing may write over the record until someone looks.
                EXPECT_EQ(r.failure.kind(), Status::Kind::RecordMismatch) << said(r);
                EXPECT_EQ(r.failure.path(), Journal::kFileName);
                const Status refused = cat.AppendRecord(kReview, Record());
                EXPECT_EQ(refused.code(), Status::Code::Invalid);
                // Said why: the record the open could not settle.
                EXPECT_EQ(refused.kind(), Status::Kind::RecoveryUnsettled);
                ASSERT_NE(refused.cause(), nullptr);
                EXPECT_EQ(refused.cause()->kind(), Status::Kind::RecordMismatch);
                EXPECT_EQ(cat.beginRewrite(kDemo, {}).code(), Status::Code::Invalid);
            }
        }
        // Said once: the next open finds nothing more, or the same record again.
        Catalogue again;
        ASSERT_TRUE(again.startUp().isOk());
        EXPECT_EQ(again.recovery().outcome, c.outcome == Outcome::Corrupt ? Outcome::Corrupt : Outcome::None);
    }
}

// A record found where nothing can be written is only reported; the next
// open that can write completes it.
TEST(Recovery, PendingOnAReadOnlyMediumThenCompleted)
{
    TestDir dir;
    const Scene s;
    dir.writeData("Review.dat", s.reviewOld);
    dir.writeData("Demo.dat", s.demoOld);
    dir.writeData("~rev.dat", s.reviewNew);
    dir.writeData("~demo.dat", s.demoNew);
    dir.writeData(Journal::kFileName, Journal::encode(s.both()));
    {
        FaultEnv env(Env::standard());
        env.setReadOnlyMedium(true);
        Catalogue cat(&env);
        ASSERT_TRUE(cat.startUp().isOk());
        EXPECT_EQ(cat.recovery().outcome, Outcome::Pending);
        EXPECT_TRUE(cat.recovery().unresolved());
        EXPECT_EQ(cat.recovery().failure.kind(), Status::Kind::DataFolderNotWritable) << said(cat.recovery());
        EXPECT_EQ(cat.recovery().categories, (std::vector<int>{kReview, kDemo}));
    }
    EXPECT_EQ(dir.readData("Review.dat"), s.reviewOld);
    EXPECT_TRUE(dir.dataExists(Journal::kFileName));
    EXPECT_TRUE(dir.dataExists("~demo.dat"));
    Catalogue cat;
    ASSERT_TRUE(cat.startUp().isOk());
    EXPECT_EQ(cat.recovery().outcome, Outcome::Completed);
    EXPECT_EQ(dir.readData("Review.dat"), s.reviewNew);
    EXPECT_EQ(dir.readData("Demo.dat"), s.demoNew);
}

}  // namespace
