// The commit record: only a whole record counts, and what an open decides
// from one it finds, by what the files hold.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/ContentHash.h"
#include "store/Journal.h"
#include "support/FaultEnv.h"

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
    c.what = QStringLiteral("importazione di 3 righe da \"nuovi file.csv\"");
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
    EXPECT_EQ(part.what, sample(2).what);
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].target, "Review.dat");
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
    Journal::Commit both() const
    {
        Journal::Commit c;
        c.what = "prova";
        c.entries = {entry(kReview, reviewNew), entry(kDemo, demoNew)};
        return c;
    }
    // Review's third record written in place.
    Journal::Commit write() const
    {
        Journal::Commit c;
        c.what = "prova";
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
    c.what = "prova";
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
         quiet},
        {"version 1, an inode of nothing there", H::Old, H::New, H::Old, H::Nothing,
         [](const TestDir& d, const Scene& s) { return versionOne(d, s, false); }, Outcome::Undone, false, false,
         quiet},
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
            EXPECT_EQ(r.outcome, c.outcome) << r.text().toStdString();
            EXPECT_TRUE(r.text().contains("prova")) << r.text().toStdString();
            EXPECT_EQ(dir.readData("Review.dat"), c.reviewNew ? scene.reviewNew : scene.reviewOld);
            EXPECT_EQ(dir.readData("Demo.dat"), c.demoNew ? scene.demoNew : scene.demoOld);
            EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files | QDir::Hidden), c.left);
            if (c.outcome == Outcome::Corrupt) {
                // Nothing may write over the record until someone looks.
                EXPECT_TRUE(r.text().contains("non corrisponde")) << r.text().toStdString();
                EXPECT_EQ(cat.AppendRecord(kReview, Record()).code(), Status::Code::Invalid);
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
        EXPECT_TRUE(cat.recovery().text().contains("Riaprire il catalogo dove si può scrivere"))
            << cat.recovery().text().toStdString();
        EXPECT_EQ(cat.recovery().categories, (QStringList{"Review", "Demo"}));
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
