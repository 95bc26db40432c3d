// Replacing several categories at once through their temporary files: what
// they hold afterwards, and that a failure or a crash at any step leaves each
// category file whole, untouched before the first rename.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "support/FaultEnv.h"
#include "support/PowerCut.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cstring>

namespace {

QByteArray records(int cat, const QList<QByteArray>& titles, long long firstTag = 0)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        r.title = TitleField(titles[i], firstTag + i);
        r.number = static_cast<qint16>(i + 7);
        r.note = fitField("nota\r\n" + titles[i], kNoteWidth);
        r.flag = -1;
        out += r.encoded(category(cat).layout);
    }
    return out;
}

// Demo with tags out of step and a partial record at the end.
QByteArray untidyDemo()
{
    QByteArray bytes = records(kDemo, {"x", "y", "z"});
    bytes.replace(kTitleWidth, kTagWidth, TagBuffer(5));
    bytes.replace(2 * 1154 + kTitleWidth, kTagWidth, QByteArray("abc      "));
    return bytes + "partial";
}

QList<QByteArray> titles(const char* stem, int count)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out << stem + QByteArray::number(i);
    return out;
}

struct Batch {
    // Review gains two records, Share (no file yet) one, Demo is renumbered.
    Batch() = default;
    // Review holds `present` records and gains `more`: more than a megabyte
    // of them makes the commit write behind its caller.
    Batch(int present, int more)
        : review(records(kReview, titles("a", present))),
          added(records(kReview, titles("c", more), present)),
          reviewAfter(review + added)
    {
    }

    QByteArray review = records(kReview, {"a", "b"});
    QByteArray added = records(kReview, {"c", "d"}, 2);
    QByteArray demo = untidyDemo();
    QByteArray reviewAfter = review + added;
    QByteArray shareAfter = records(kShareware, {"s"});
    QByteArray demoAfter = records(kDemo, {"x", "y", "z"}) + "partial";

    void lay(const TestDir& dir) const
    {
        dir.writeData("Review.dat", review);
        dir.writeData("Demo.dat", demo);
    }
    Status run(Catalogue& cat) const
    {
        Status s = cat.beginRewrite(kReview, {});
        if (s.isOk())
            s = cat.beginRewrite(kShareware, {});
        if (s.isOk())
            s = cat.beginRewrite(kDemo, {.renumberTags = true, .keepPartialTail = true});
        if (s.isOk())
            s = cat.stageRecords(kReview, added.left(1256));
        if (s.isOk())
            s = cat.stageRecords(kShareware, records(kShareware, {"s"}));
        if (s.isOk())
            s = cat.stageRecords(kReview, added.mid(1256));
        if (s.isOk())
            s = cat.commitRewrites();
        return s;
    }
};

TEST(Rewrite, SeveralCategoriesReplacedTogether)
{
    TestDir dir;
    const Batch b;
    b.lay(dir);
    Catalogue cat;
    ASSERT_TRUE(cat.startUp().isOk());
    ASSERT_TRUE(b.run(cat).isOk());
    EXPECT_EQ(dir.readData("Review.dat"), b.reviewAfter);
    EXPECT_EQ(dir.readData("Share.dat"), b.shareAfter);
    EXPECT_EQ(dir.readData("Demo.dat"), b.demoAfter);
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files), (QStringList{"Demo.dat", "Review.dat", "Share.dat"}));
    // Counts follow, and slot 1 reads the new Review file.
    EXPECT_EQ(cat.RecordCount(kReview), 4);
    EXPECT_EQ(cat.RecordCount(kShareware), 1);
    Record r;
    ASSERT_TRUE(cat.ReadRecord(Catalogue::kShownSlot, 4, &r).isOk());
    EXPECT_EQ(r.title, TitleField("d", 3));
    ASSERT_TRUE(cat.AppendRecord(kReview, Record()).isOk());
    EXPECT_EQ(dir.readData("Review.dat").size(), 5 * 1256);
}

TEST(Rewrite, RefusalsChangeNothing)
{
    TestDir dir;
    const Batch b;
    b.lay(dir);
    {
        Catalogue cat;
        ASSERT_TRUE(cat.startUp().isOk());
        ASSERT_TRUE(cat.beginRewrite(kReview, {}).isOk());
        EXPECT_EQ(cat.beginRewrite(kReview, {}).code(), Status::Code::Invalid);
        EXPECT_EQ(cat.stageRecords(kShareware, records(kShareware, {"s"})).code(), Status::Code::Invalid);  // not begun
        EXPECT_EQ(cat.stageRecords(kReview, "short").code(), Status::Code::Invalid);
        ASSERT_TRUE(cat.beginRewrite(kDemo, {.renumberTags = true, .keepPartialTail = true}).isOk());
        EXPECT_EQ(cat.stageRecords(kDemo, records(kDemo, {"w"})).code(), Status::Code::Invalid);  // tail kept
        // One record too many for the 16-bit counter.
        QByteArray full = records(kReview, {"r"}).repeated(kMaxRecords - 1);
        EXPECT_EQ(cat.stageRecords(kReview, full).code(), Status::Code::TooLarge);
        EXPECT_EQ(cat.stagedRecords(kReview), 2);
        cat.abandonRewrites();
        EXPECT_EQ(cat.RecordCount(kReview), 2);
    }
    {
        Catalogue cat;  // the destructor abandons what was begun
        ASSERT_TRUE(cat.startUp().isOk());
        ASSERT_TRUE(cat.beginRewrite(kShareware, {}).isOk());
        ASSERT_TRUE(cat.stageRecords(kShareware, records(kShareware, {"s"})).isOk());
    }
    {
        Catalogue cat;
        cat.setReadOnly(true);
        ASSERT_TRUE(cat.startUp().isOk());
        EXPECT_EQ(cat.beginRewrite(kReview, {}).code(), Status::Code::ReadOnly);
    }
    EXPECT_EQ(dir.readData("Review.dat"), b.review);
    EXPECT_EQ(dir.readData("Demo.dat"), b.demo);
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files), (QStringList{"Demo.dat", "Review.dat"}));
}

// After a run stopped at step n: categories whose rename came before n hold
// their new content, the others their old one; none is torn.
void expectWholeFiles(const Batch& b, const TestDir& dir, const std::vector<const char*>& steps, long long n,
                      bool finished, const std::string& where)
{
    // Renames go in tab order: Review, Demo, Share.
    std::vector<long long> renames;
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::strcmp(steps[i], "rename") == 0)
            renames.push_back(static_cast<long long>(i) + 1);
    ASSERT_EQ(renames.size(), 3u) << where;
    auto replaced = [&](int k) { return finished || renames[static_cast<size_t>(k)] < n; };
    EXPECT_EQ(dir.readData("Review.dat"), replaced(0) ? b.reviewAfter : b.review) << where;
    EXPECT_EQ(dir.readData("Demo.dat"), replaced(1) ? b.demoAfter : b.demo) << where;
    EXPECT_EQ(dir.readData("Share.dat"), replaced(2) ? b.shareAfter : QByteArray()) << where;
}

void expectAllOrNothingAtEveryStep(const Batch& b)
{
    // A clean run gives the steps, and every state a power cut may leave on
    // the way: opened next in another place (other inodes, in effect another
    // device), all three categories old, or all three new.
    std::vector<const char*> steps;
    {
        TestDir dir;
        b.lay(dir);
        FaultEnv env(Env::standard());
        Catalogue cat(&env);
        ASSERT_TRUE(cat.startUp().isOk());
        env.arm(FaultEnv::Mode::Off, 0);
        env.record(dir.path());
        ASSERT_TRUE(b.run(cat).isOk());
        steps = env.steps();
        const int states = PowerCut::expectAllOrNothing(env.trace(), PowerCut::read(dir.path()), true, "batch");
        EXPECT_GT(states, 20);
        std::printf("[ figures  ] power-cut states checked: %d\n", states);
    }
    const long long calls = static_cast<long long>(steps.size());
    long long recordRemoved = 0;  // the step that removes the commit record: the last removal
    for (long long i = 1; i <= calls; ++i)
        if (std::strcmp(steps[static_cast<size_t>(i - 1)], "remove") == 0)
            recordRemoved = i;
    for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::FailFrom, FaultEnv::Mode::Crash}) {
        for (long long n = 1; n <= calls; ++n) {
            const std::string where = std::to_string(static_cast<int>(mode)) + "@" + std::to_string(n) + " " +
                                      steps[n - 1];
            TestDir dir;
            b.lay(dir);
            const ChildResult child = inChild([&](QByteArray*) {
                FaultEnv env(Env::standard());
                Catalogue cat(&env);
                if (!cat.startUp().isOk())
                    return 3;
                env.arm(mode, n);
                const Status s = b.run(cat);
                return s.isOk() ? 0 : s.kind() == Status::Kind::None ? 2 : 1;
            });
            ASSERT_EQ(child.signal, 0) << where;
            const int code = child.code;
            if (mode == FaultEnv::Mode::Crash)
                ASSERT_EQ(code, FaultEnv::kCrashExitCode) << where;
            else
                ASSERT_TRUE(code == 0 || code == 1) << where << " exit " << code;
            // A failure the batch got past (a removal, say) may still succeed.
            expectWholeFiles(b, dir, steps, n, code == 0, where);
            // The next open sees the commit through or undoes it: all three
            // categories old, or all three new, and it says which.
            Catalogue next;
            ASSERT_TRUE(next.startUp().isOk()) << where;
            const bool isNew = dir.readData("Review.dat") == b.reviewAfter;
            EXPECT_EQ(dir.readData("Review.dat"), isNew ? b.reviewAfter : b.review) << where;
            EXPECT_EQ(dir.readData("Demo.dat"), isNew ? b.demoAfter : b.demo) << where;
            EXPECT_EQ(dir.readData("Share.dat"), isNew ? b.shareAfter : QByteArray()) << where;
            EXPECT_EQ(dir.dataExists("Share.dat"), isNew) << where;
            using Outcome = Catalogue::Recovery::Outcome;
            const Outcome outcome = next.recovery().outcome;
            if (code == 0) {
                EXPECT_EQ(outcome, Outcome::None) << where;
            } else if (isNew) {
                // Killed once the record was removed: there was nothing left to do.
                EXPECT_TRUE(outcome == Outcome::Completed || code == 1 ||
                            (n > recordRemoved && outcome == Outcome::None))
                    << where;
            } else {
                EXPECT_NE(outcome, Outcome::Completed) << where;
            }
            EXPECT_EQ(
                QDir(dir.dataPath()).entryList(QDir::Files | QDir::Hidden),
                isNew ? (QStringList{"Demo.dat", "Review.dat", "Share.dat"}) : (QStringList{"Demo.dat", "Review.dat"}))
                << where;
        }
    }
}

TEST(Rewrite, FailureCrashOrPowerCutAtEveryStep)
{
    expectAllOrNothingAtEveryStep(Batch());
}

// Over a megabyte to write: the rest goes to the writer thread, whose
// failures, and a crash or a power cut while it writes, leave the same.
TEST(Rewrite, WrittenBehindFailureCrashOrPowerCutAtEveryStep)
{
    expectAllOrNothingAtEveryStep(Batch(2, 900));
}

// A category whose last records are in is flushed by the writer at once,
// before the next category's records are written. Each block written starts
// its write-back, which the power cuts played back treat as nothing made
// safe: cut before the flush, the bytes written back may all be lost.
TEST(Rewrite, FinishedCategoryFlushedEarlyWriteBackPromisesNothing)
{
    TestDir dir;
    const Batch b(2, 900);
    b.lay(dir);
    FaultEnv env(Env::standard());
    Catalogue cat(&env);
    ASSERT_TRUE(cat.startUp().isOk());
    env.record(dir.path());
    ASSERT_TRUE(cat.beginRewrite(kReview, {}).isOk());
    ASSERT_TRUE(cat.stageRecords(kReview, b.added).isOk());
    ASSERT_TRUE(cat.finishStaging(kReview).isOk());
    EXPECT_EQ(cat.stageRecords(kReview, records(kReview, {"e"}, 902)).code(), Status::Code::Invalid);
    EXPECT_EQ(cat.finishStaging(kReview).code(), Status::Code::Invalid);
    EXPECT_EQ(cat.stagedRecords(kReview), 902);
    ASSERT_TRUE(cat.beginRewrite(kShareware, {}).isOk());
    ASSERT_TRUE(cat.stageRecords(kShareware, b.shareAfter).isOk());
    ASSERT_TRUE(cat.commitRewrites().isOk());
    EXPECT_EQ(dir.readData("Review.dat"), b.reviewAfter);
    EXPECT_EQ(dir.readData("Share.dat"), b.shareAfter);

    using Kind = Trace::Op::Kind;
    const Trace& trace = env.trace();
    auto inodeOf = [&](const char* name) {
        for (const Trace::Op& o : trace.ops)
            if (o.kind == Kind::Create && o.path == QStringLiteral("zibaldon/") + name)
                return o.inode;
        return -1;
    };
    const int review = inodeOf("~rev.dat"), share = inodeOf("~share.dat");
    ASSERT_GE(review, 0);
    ASSERT_GE(share, 0);
    // Review's temporary file: each write followed by the write-back of
    // exactly its bytes, then one flush, before Share's first write.
    size_t reviewSync = 0, shareWrite = 0, writes = 0;
    qint64 end = 0;
    for (size_t i = 0; i < trace.ops.size(); ++i) {
        const Trace::Op& o = trace.ops[i];
        if (o.inode == review && o.kind == Kind::Write) {
            ASSERT_LT(i + 1, trace.ops.size());
            const Trace::Op& next = trace.ops[i + 1];
            EXPECT_EQ(o.offset, end);
            EXPECT_TRUE(next.kind == Kind::WriteBack && next.offset == o.offset && next.length == o.bytes.size())
                << "write " << i;
            end += o.bytes.size();
            ++writes;
        }
        if (o.inode == review && o.kind == Kind::Sync && reviewSync == 0)
            reviewSync = i;
        if (o.inode == share && o.kind == Kind::Write && shareWrite == 0)
            shareWrite = i;
    }
    EXPECT_EQ(end, b.reviewAfter.size());
    EXPECT_GE(writes, 3u);  // one block on the caller's thread, the rest behind it
    ASSERT_GT(reviewSync, 0u);
    EXPECT_LT(reviewSync, shareWrite);

    // Review's data changes alone, on a file there from the start: written
    // and written back, all may be lost; flushed, none.
    Trace alone;
    const QString temp = QStringLiteral("zibaldon/~rev.dat");
    alone.initialFiles[temp] = QByteArray();
    for (size_t i = 0; i <= reviewSync; ++i)
        if (trace.ops[i].inode == review) {
            alone.ops.push_back(trace.ops[i]);
            alone.ops.back().inode = 0;
        }
    const Trace::Op sync = alone.ops.back();
    alone.ops.pop_back();
    EXPECT_EQ(PowerCut::durableEnd(alone).at(temp), QByteArray());
    alone.ops.push_back(sync);
    EXPECT_EQ(PowerCut::durableEnd(alone).at(temp), b.reviewAfter);
}

}  // namespace
