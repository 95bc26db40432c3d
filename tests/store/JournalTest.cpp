// The commit record: only a whole record counts, and what a start-up does
// with one it finds.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/Journal.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

Journal::Commit sample()
{
    Journal::Commit c;
    c.what = QStringLiteral("importazione di 3 righe da \"nuovi file.csv\"");
    c.entries.push_back({0, 2512, "2049:77", "./zibaldon/~rev.dat", "./zibaldon/Review.dat"});
    c.entries.push_back({3, 0, "2049:78", "/mnt/altro disco/~demo.dat", "/mnt/altro disco/demo vera.dat"});
    return c;
}

bool same(const Journal::Commit& a, const Journal::Commit& b)
{
    if (a.what != b.what || a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const Journal::Entry &x = a.entries[i], &y = b.entries[i];
        if (x.cat != y.cat || x.bytes != y.bytes || x.identity != y.identity || x.temp != y.temp ||
            x.target != y.target)
            return false;
    }
    return true;
}

TEST(Journal, OnlyAWholeRecordCounts)
{
    const QByteArray bytes = Journal::encode(sample());
    Journal::Commit back;
    ASSERT_TRUE(Journal::decode(bytes, &back));
    EXPECT_TRUE(same(back, sample()));
    // Cut anywhere, as a kill while writing it would: never whole.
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

// A record found at start-up whose temporary files are not all whole names
// a commit that never began its renames: undone, every category kept.
TEST(Journal, RecordWithoutWholeTemporaryFilesIsUndone)
{
    TestDir dir;
    dir.writeData("Review.dat", QByteArray(1256, 'r'));
    dir.writeData("~rev.dat", QByteArray(2 * 1256, 'n'));
    Journal::Commit c;
    c.what = QStringLiteral("prova");
    c.entries.push_back({0, 2 * 1256, "0:0", "./zibaldon/~rev.dat", "./zibaldon/Review.dat"});
    c.entries.push_back({3, 1154, "0:1", "./zibaldon/~demo.dat", "./zibaldon/Demo.dat"});
    dir.writeData(Journal::kFileName, Journal::encode(c));
    Catalogue cat;
    ASSERT_TRUE(cat.startUp().isOk());
    EXPECT_EQ(cat.recovery().outcome, Catalogue::Recovery::Outcome::Undone);
    EXPECT_TRUE(cat.recovery().text().contains("prova")) << cat.recovery().text().toStdString();
    EXPECT_TRUE(cat.recovery().text().contains("annullata"));
    EXPECT_EQ(dir.readData("Review.dat"), QByteArray(1256, 'r'));
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Review.dat"});
}

}  // namespace
