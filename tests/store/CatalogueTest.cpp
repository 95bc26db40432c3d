// Category files: start-up, counting, appends, compaction, names and order.
#include "support/testdir.h"

#include "store/Catalogue.h"
#include "store/Codepage.h"
#include "store/TitleMatcher.h"
#include "store/TitleOrder.h"

#include <gtest/gtest.h>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

// The position goes into the tag half of the title field. It counts from 0, while the record
// numbers passed to the catalogue count from 1, so record 3 carries tag 2.
Record entry(const QByteArray& title, long long pos, qint16 number = 1)
{
    Record r;
    r.title = TitleField(title, pos);
    r.number = number;
    r.note = fitField("nota di " + title, kNoteWidth);
    return r;
}

// Gives the bytes of a whole category file with tags numbered from 0 in list order. Because
// compaction renumbers the tags as well, the same helper describes a file before a change and the
// file expected after it.
QByteArray fileOf(const QList<QByteArray>& titles, int cat)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i)
        out += entry(titles[i], i).encoded(category(cat).layout);
    return out;
}

// The folder is declared before the catalogue, so it is made first and destroyed last. The
// catalogue can then close its files while their folder still exists.
class CatalogueTest : public ::testing::Test {
protected:
    TestDir dir;
    Catalogue cat;
};

TEST_F(CatalogueTest, FirstStartMakesFolderAndEmptyReview)
{
    ASSERT_TRUE(cat.startUp().isOk());
    EXPECT_TRUE(QDir(dir.dataPath()).exists());
    EXPECT_TRUE(dir.dataExists("Review.dat"));
    EXPECT_EQ(dir.readData("Review.dat").size(), 0);
    EXPECT_EQ(cat.RecordCount(kReview), 0);
    // Review.dat is the one entry listed, so start-up must not create files for the other
    // categories ahead of their use.
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
}

TEST_F(CatalogueTest, ExistingNamesAreFoundWithoutRegardToCase)
{
    QDir().mkpath(dir.path() + "/ZIBALDON");
    QFile f(dir.path() + "/ZIBALDON/review.DAT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fileOf({"a", "b"}, kReview));
    f.close();

    ASSERT_TRUE(cat.startUp().isOk());
    EXPECT_EQ(cat.RecordCount(kReview), 2);
    ASSERT_TRUE(cat.AppendRecord(kReview, entry("c", 2)).isOk());
    const QStringList names = QDir(dir.path() + "/ZIBALDON").entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{"review.DAT"});
    EXPECT_FALSE(QDir(dir.path() + "/zibaldon").exists());
    // The append has to go into the file that was found: three review records of 1256 bytes make
    // 3768. A second file under the usual spelling would have shown up in the list above.
    EXPECT_EQ(f.size(), 3 * 1256);
}

TEST_F(CatalogueTest, PartialTrailingRecordIsIgnoredThenOverwritten)
{
    // The file holds 2 * 1256 + 100 = 2612 bytes, which counts as two records. The append must
    // start at 2512, over the 100 stray bytes; writing at the end of the file would shift the new
    // record out of step.
    dir.writeData("Review.dat", fileOf({"a", "b"}, kReview) + QByteArray(100, 'z'));
    ASSERT_TRUE(cat.startUp().isOk());
    EXPECT_EQ(cat.RecordCount(kReview), 2);
    ASSERT_TRUE(cat.AppendRecord(kReview, entry("c", 2)).isOk());
    EXPECT_EQ(dir.readData("Review.dat"), fileOf({"a", "b", "c"}, kReview));
    EXPECT_EQ(cat.RecordCount(kReview), 3);
}

TEST_F(CatalogueTest, ReadWriteInPlaceTouchesOnlyThatRecord)
{
    dir.writeData("Share.dat", fileOf({"a", "b", "c"}, kShareware));
    ASSERT_TRUE(cat.startUp().isOk());
    // Slot 1 holds Review after start-up. Here it is given to the shareware file and the records
    // are counted before one is read by number.
    ASSERT_TRUE(cat.OpenCategoryFile(kShareware, 1).isOk());
    ASSERT_TRUE(cat.CountRecords(kShareware, 1).isOk());
    Record r;
    ASSERT_TRUE(cat.ReadRecord(1, 2, &r).isOk());
    EXPECT_EQ(r.title, TitleField("b", 1));
    r.number = 99;
    ASSERT_TRUE(cat.WriteRecord(1, 2, r).isOk());
    QByteArray expected = fileOf({"a", "b", "c"}, kShareware);
    // Shareware records are 1152 bytes long, so record 2 starts at 1152, and its number follows
    // the 150-byte title field. The number is stored low byte first; going from 1 to 99 changes
    // that byte alone, at 1302.
    expected[1152 + 150] = 99;
    EXPECT_EQ(dir.readData("Share.dat"), expected);
    // The file has three records, so number 4 lies past the end and must be refused.
    EXPECT_FALSE(cat.ReadRecord(1, 4, &r).isOk());
}

TEST_F(CatalogueTest, FullCategoryRefusesAppend)
{
    // Two records more than the limit, filled with blanks, since the count comes from the file's
    // size and not from its contents.
    dir.writeData("Share.dat", QByteArray(qsizetype(kMaxRecords + 2) * 1152, ' '));
    ASSERT_TRUE(cat.startUp().isOk());
    ASSERT_TRUE(cat.OpenCategoryFile(kShareware, 1).isOk());
    ASSERT_TRUE(cat.CountRecords(kShareware, 1).isOk());
    EXPECT_EQ(cat.RecordCount(kShareware), kMaxRecords);
    EXPECT_TRUE(cat.overLimit(kShareware));
    const Status s = cat.AppendRecord(kShareware, entry("x", 0));
    EXPECT_EQ(s.code(), Status::Code::TooLarge);
    EXPECT_EQ(s.kind(), Status::Kind::CategoryFull);
    EXPECT_EQ(s.category(), kShareware);
    // RecordCount() stops at the limit, but the refusal reports the number really in the file, two
    // more. The size check below confirms that nothing was written.
    EXPECT_EQ(s.count(), kMaxRecords + 2);
    EXPECT_EQ(dir.readData("Share.dat").size(), qsizetype(kMaxRecords + 2) * 1152);
}

TEST_F(CatalogueTest, SecondCopyFindsTheCatalogueBusy)
{
    ASSERT_TRUE(cat.startUp().isOk());
    Catalogue second;
    // The first catalogue is still alive here and holds the folder. The second one must be refused
    // even though both belong to the same process.
    const Status s = second.startUp();
    EXPECT_EQ(s.code(), Status::Code::Busy);
    EXPECT_EQ(s.kind(), Status::Kind::CatalogueBusy);
    // The folder that is held, for the caller to word.
    EXPECT_EQ(s.path(), cat.dataDir());
}

TEST_F(CatalogueTest, NameTakenByAFileIsReported)
{
    // A plain file takes the name the data folder needs, so the folder can be neither opened nor
    // created.
    QFile f(dir.path() + "/zibaldon");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(cat.startUp().isOk());
}

// Compaction: which record goes, what the rest become.
struct CompactCase {
    const char* name;
    QList<QByteArray> before;
    int dropRecord;  // from 1
    QList<QByteArray> after;
};

TEST_F(CatalogueTest, CompactionCases)
{
    // In the rows with two equal titles the records differ in their tags alone, 0 and 2. Taking
    // out record 3 leaves x, y and taking out record 1 leaves y, x, so a removal that looked at
    // the title without the tag would fail one of them.
    const CompactCase cases[] = {
        {"only", {"a"}, 1, {}},
        {"first of five", {"a", "b", "c", "d", "e"}, 1, {"b", "c", "d", "e"}},
        {"last", {"a", "b", "c"}, 3, {"a", "b"}},
        {"one of two equal", {"x", "y", "x"}, 3, {"x", "y"}},
        {"other of two equal", {"x", "y", "x"}, 1, {"y", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder and a catalogue of its own, declared in this order so that the
        // catalogue is closed before its folder goes away.
        TestDir d;
        d.writeData("Review.dat", fileOf(c.before, kReview));
        Catalogue k;
        ASSERT_TRUE(k.startUp().isOk());
        ASSERT_TRUE(
            k.CompactCategory(kReview, TitleField(c.before[c.dropRecord - 1], c.dropRecord - 1), c.dropRecord).isOk());
        // fileOf() numbers the remaining titles from 0, so this comparison covers the new tags
        // too. In the first-of-five row, "b" must change from tag 1 to tag 0.
        EXPECT_EQ(d.readData("Review.dat"), fileOf(c.after, kReview));
        EXPECT_EQ(k.RecordCount(kReview), c.after.size());
        EXPECT_FALSE(d.dataExists("~rev.dat"));
        EXPECT_EQ(k.slotCategory(1), kReview);
        // Appends carry on at the right place.
        ASSERT_TRUE(k.AppendRecord(kReview, entry("new", k.RecordCount(kReview))).isOk());
        // One record more than compaction left. An append that used the old count or the old file
        // would give another size or leave this file unchanged.
        EXPECT_EQ(d.readData("Review.dat").size(), (c.after.size() + 1) * 1256);
    }
}

TEST_F(CatalogueTest, CompactionKeepsEveryOtherFieldByteForByte)
{
    QByteArray before = fileOf({"a", "b", "c"}, kReview);
    // Byte 500 of the third record, far behind the title field. Once the first record is gone it
    // must turn up unchanged at 1256 + 500.
    before[1256 * 2 + 500] = '\xFF';  // any byte value survives the rewrite
    dir.writeData("Review.dat", before);
    ASSERT_TRUE(cat.startUp().isOk());
    ASSERT_TRUE(cat.CompactCategory(kReview, TitleField("a", 0), 1).isOk());
    // The expected file is the old one without its first record, with only the tags replaced. A
    // tag takes 9 bytes after the 141 of the title, so "b" goes from 1 to 0 and "c" from 2 to 1.
    QByteArray expected = before.mid(1256);
    expected.replace(141, 9, TagBuffer(0));
    expected.replace(1256 + 141, 9, TagBuffer(1));
    EXPECT_EQ(dir.readData("Review.dat"), expected);
}

TEST_F(CatalogueTest, LeftoverTemporaryFileIsEmptiedFirst)
{
    dir.writeData("Review.dat", fileOf({"a", "b"}, kReview));
    // The leftover is longer than the result, three records against one. If it were written over
    // without being emptied, two junk records would stay behind "a".
    dir.writeData("~rev.dat", fileOf({"junk", "junk", "junk"}, kReview));
    ASSERT_TRUE(cat.startUp().isOk());
    ASSERT_TRUE(cat.CompactCategory(kReview, TitleField("b", 1), 2).isOk());
    EXPECT_EQ(dir.readData("Review.dat"), fileOf({"a"}, kReview));
}

// A category file that is a symbolic link, and one with narrow permissions:
// a rewrite replaces the file the link leads to, leaves the link a link, and
// gives the new file the old one's permission bits. Both ways of rewriting.
TEST_F(CatalogueTest, RewritesFollowSymbolicLinksAndKeepPermissions)
{
    // Both ways go through the same checks below. Each returns the first status that is not ok, so
    // a failed preparation is reported instead of being hidden by a later step.
    const struct {
        const char* name;
        std::function<Status(Catalogue&)> rewrite;
    } ways[] = {
        {"removal",
         [](Catalogue& c) {
             // The patch file has to be opened in the shown slot and counted before the removal,
             // as start-up leaves Review open and not this category.
             Status s = c.OpenCategoryFile(kPatch, Catalogue::kShownSlot);
             if (s.isOk())
                 s = c.CountRecords(kPatch, Catalogue::kShownSlot);
             return s.isOk() ? c.CompactCategory(kPatch, TitleField("due", 1), 2) : s;
         }},
        {"rewrite of whole categories",
         [](Catalogue& c) {
             // A rewrite runs in three steps: begin, stage the records to add, commit. The three
             // existing records are expected to stay, so the new one takes position 3 as its tag.
             Status s = c.beginRewrite(kPatch, {});
             if (s.isOk())
                 s = c.stageRecord(kPatch, entry("quattro", 3));
             return s.isOk() ? c.commitRewrites() : s;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TestDir here;
        QDir().mkpath(here.path() + "/altrove");
        const QString real = here.path() + "/altrove/patch-vero.dat";
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fileOf({"uno", "due", "tre"}, kPatch));
        f.close();
        ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
        QDir().mkpath(here.dataPath());
        // The real file lies in another folder under another name. A rewrite that renamed its new
        // file onto the link's own path would leave the old data there and turn the link into a
        // plain file.
        ASSERT_TRUE(QFile::link(real, here.dataPath("Patch.dat")));
        here.writeData("Hardware.dat", fileOf({"h"}, 2));

        Catalogue c;
        ASSERT_TRUE(c.startUp().isOk());
        ASSERT_TRUE(way.rewrite(c).isOk());
        EXPECT_TRUE(QFileInfo(here.dataPath("Patch.dat")).isSymLink());
        EXPECT_EQ(QFileInfo(here.dataPath("Patch.dat")).symLinkTarget(), real);
        QFile changed(real);
        ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
        const QByteArray bytes = changed.readAll();
        // The removal also renumbers: "tre" moves from tag 2 to tag 1, as fileOf() writes it for a
        // list of two.
        EXPECT_EQ(bytes, std::string(way.name) == "removal" ? fileOf({"uno", "tre"}, kPatch)
                                                            : fileOf({"uno", "due", "tre", "quattro"}, kPatch));
        // permissions() also reports the current user's rights in a group of bits of its own. The
        // mask leaves those out, because only the bits set above are to be compared.
        EXPECT_EQ(QFile::permissions(real) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);  // owner, group, others
        // No temporary file may be left beside the real one, where a rewrite that follows the link
        // might have made it.
        EXPECT_EQ(QDir(here.path() + "/altrove").entryList(QDir::Files), QStringList{"patch-vero.dat"});
        EXPECT_EQ(QDir(here.dataPath()).entryList(QDir::Files | QDir::System).size(), 3);  // Review, Hardware, the link
    }
}

TEST_F(CatalogueTest, UnknownTitleChangesNothing)
{
    const QByteArray before = fileOf({"a", "b"}, kReview);
    dir.writeData("Review.dat", before);
    ASSERT_TRUE(cat.startUp().isOk());
    // The title is looked up before anything is written, so a miss leaves the bytes, the folder
    // and the open slot as they were.
    EXPECT_EQ(cat.CompactCategory(kReview, TitleField("zz", 0), 1).code(), Status::Code::NotFound);
    EXPECT_EQ(dir.readData("Review.dat"), before);
    EXPECT_FALSE(dir.dataExists("~rev.dat"));
    EXPECT_EQ(cat.slotCategory(1), kReview);
}

TEST_F(CatalogueTest, SearchCountsMatchesAndCreatesMissingFiles)
{
    dir.writeData("Review.dat", fileOf({"Alpha", "beta", "ALPINE"}, kReview));
    ASSERT_TRUE(cat.startUp().isOk());
    // The count starts at -1, so a search that returned ok without storing a result would be
    // noticed.
    int n = -1;
    ASSERT_TRUE(cat.countMatches(kReview, "alp", &n).isOk());
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(cat.countMatches(kReview, "", &n).isOk());
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(cat.countMatches(kShareware, "alp", &n).isOk());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(dir.dataExists("Share.dat"));
    // Searching leaves no category in slot 50 and does not disturb the one in slot 1, even after a
    // file had to be created for the search.
    EXPECT_EQ(cat.slotCategory(50), -1);
    EXPECT_EQ(cat.slotCategory(1), kReview);
}

TEST(TitleMatcherRules, Table)
{
    // The search covers the whole field, tag included: "12" finds "abc" at position 12 through its
    // tag but not at position 3. Blank needles match any title, and case is ignored for accented
    // letters as well.
    const struct {
        const char* needle;
        const char* title;
        int pos;
        bool match;
    } cases[] = {
        {"", "abc", 0, true},    {" ", "abc", 0, true},   {"ABC", "xabcx", 0, true}, {"abc", "XABCX", 0, true},
        {"12", "abc", 12, true}, {"12", "abc", 3, false}, {"è", "PERCHÈ", 0, true},  {"zz", "abc", 0, false},
    };
    for (const auto& c : cases) {
        const QByteArray field = TitleField(QString::fromUtf8(c.title).toLatin1(), c.pos);
        EXPECT_EQ(TitleMatcher(QString::fromUtf8(c.needle)).matches(field.constData()), c.match)
            << c.needle << " in " << c.title;
    }
    // A needle of 151 characters cannot fit into a field of 150 bytes, although every title byte
    // here equals its letter. The matcher has to refuse it without reading past the field.
    EXPECT_FALSE(TitleMatcher(QString(151, 'a')).matches(TitleField(QByteArray(141, 'a'), 0).constData()));
    EXPECT_FALSE(TitleMatcher(QStringLiteral("Ж")).matches(TitleField("abc", 0).constData()));
}

// A TitleField of title bytes and a tag given as its text.
QByteArray titleField(const QByteArray& title, const char* tag)
{
    // The tag is given as text so that rows can hold tags that TitleField() would not produce from
    // a number, such as "s 2".
    return fitField(title, kTitleWidth) + fitField(tag, kTagWidth);
}

QByteArray cp(const char* utf8)
{
    return Codepage::encode(QString::fromUtf8(utf8));
}

TEST(TitleOrderRules, Table)
{
    // A title has room for 141 bytes, so one letter added to these 140 fills its last byte. The
    // sharp s sorts as two letters and "s" as one: with the tag "s 2" behind it, the plain "s"
    // would look like "ss" if the comparison ran on into the tag.
    const QByteArray a140(140, 'a');
    // Each row: the first field sorts before the second.
    const struct {
        QByteArray first;
        QByteArray second;
    } cases[] = {
        // Letter case is ignored; tags sort as text (" 10" before " 2").
        {titleField("apple", " 5"), titleField("Banana", " 0")},
        {titleField("Apple", " 5"), titleField("banana", " 0")},
        {titleField("x", " 10"), titleField("x", " 2")},
        // Accents weigh less than the letters after them, more than none.
        {titleField(cp("èa"), " 0"), titleField("eb", " 1")},
        {titleField("e", " 0"), titleField(cp("è"), " 0")},
        // Letters that sort as two: as those two, then after them where only
        // the letters' marks differ.
        {titleField("sr", " 0"), titleField(cp("ß"), " 0")},
        {titleField("ss", " 0"), titleField(cp("ß"), " 0")},
        {titleField(cp("ß"), " 0"), titleField("st", " 0")},
        {titleField(cp("ß"), " 0"), titleField("ssa", " 0")},
        {titleField(cp("ße"), " 0"), titleField("ssf", " 0")},
        {titleField(cp("šs"), " 0"), titleField(cp("ß"), " 0")},
        {titleField("STRASSE", " 0"), titleField(cp("Straße"), " 0")},
        {titleField(cp("Straße"), " 0"), titleField("strasser", " 0")},
        {titleField("Odissea", " 0"), titleField(cp("Œuvre"), " 0")},
        {titleField("Oeuvre", " 0"), titleField(cp("Œuvre"), " 0")},
        {titleField(cp("Œuvre"), " 0"), titleField("Ofelia", " 0")},
        {titleField(cp("œuvre"), " 0"), titleField("OFELIA", " 0")},
        {titleField("Ado", " 0"), titleField(cp("Æon"), " 0")},
        {titleField("AEON", " 0"), titleField(cp("æon"), " 0")},
        {titleField(cp("Æon"), " 0"), titleField("Afa", " 0")},
        {titleField(cp("æon"), " 0"), titleField("afa", " 0")},
        // Upper and lower form are equal to the collator: the bytes decide.
        {titleField(cp("Æon"), " 0"), titleField(cp("æon"), " 0")},
        {titleField(cp("Œuvre"), " 0"), titleField(cp("œuvre"), " 0")},
        // At the end of a full title: the title ends there, letters and
        // all, and the tags come after it whatever they hold.
        {titleField(a140 + "s", "s 2"), titleField(a140 + cp("ß"), " 1")},
        {titleField(a140 + "o", "e"), titleField(a140 + cp("Œ"), " 1")},
        {titleField(a140 + cp("æ"), " 9"), titleField(a140 + "b", " 1")},
        {titleField(a140 + cp("Œ"), " 10"), titleField(a140 + cp("œ"), " 2")},
        {titleField(a140 + cp("œ"), " 10"), titleField(a140 + cp("Œ"), " 2")},
        {titleField(QByteArray(139, 'a') + cp("ßs"), " 2"), titleField(QByteArray(139, 'a') + "st", " 1")},
    };
    const TitleOrder& order = TitleOrder::instance();
    for (const auto& c : cases) {
        // less() gets bare pointers without a length, so both fields must have their full width
        // first.
        ASSERT_EQ(c.first.size(), kTitleFieldWidth);
        ASSERT_EQ(c.second.size(), kTitleFieldWidth);
        const std::string row = (Codepage::decode(c.first).simplified() + QStringLiteral(" < ") +
                                 Codepage::decode(c.second).simplified())
                                    .toStdString();
        // The order is asked both ways round. If the two fields were taken as equal, the first
        // check would fail; if each came before the other, the second would.
        EXPECT_TRUE(order.less(c.first.constData(), c.second.constData())) << row;
        EXPECT_FALSE(order.less(c.second.constData(), c.first.constData())) << row;
    }
}

// The tables against the collator itself, on random short titles over letters
// that sort as two, accents, case, blanks, dots, a tab and the soft hyphen the
// collator does not see, all with the same tag. Sorted by the tables, every
// title must be at or after its neighbour to the collator too (which, by the
// collator's own transitivity, puts every pair in its order); where the
// collator calls two titles equal, their bytes decide.
TEST(TitleOrderRules, AgreesWithTheCollator)
{
    const QString alphabet = QString::fromUtf8("aAàÁäeEéÈëoOòÖøsSšŠtTmßæÆœŒ™…. -\t") + QChar(0xA0) + QChar(0xAD);
    // A fixed seed gives the same titles in each run, so a failure can be repeated.
    std::mt19937 rng(1252);
    std::vector<QByteArray> fields;
    for (int i = 0; i < 4000; ++i) {
        QString title;
        // Lengths run from 0 to 6, so empty titles take part, and short ones make near and exact
        // duplicates likely.
        for (size_t n = rng() % 7; n > 0; --n)
            title += alphabet.at(static_cast<qsizetype>(rng() % static_cast<unsigned>(alphabet.size())));
        fields.push_back(TitleField(Codepage::encode(title), 7));
    }
    const TitleOrder& order = TitleOrder::instance();
    std::sort(fields.begin(), fields.end(),
              [&](const QByteArray& a, const QByteArray& b) { return order.less(a.constData(), b.constData()); });

    const QCollator collator = TitleOrder::collator();
    int wrong = 0;
    for (size_t i = 1; i < fields.size() && wrong < 10; ++i) {
        const QByteArray& a = fields[i - 1];
        const QByteArray& b = fields[i];
        const QString ta = DisplayTitle(a), tb = DisplayTitle(b);
        const int expected = collator.compare(ta, tb);
        // When the collator finds no difference, the earlier field must not have the larger bytes.
        // Zero is allowed too, because the random titles can repeat exactly.
        const bool ok = expected < 0 ||
                        (expected == 0 && std::memcmp(a.constData(), b.constData(), kTitleFieldWidth) <= 0);
        EXPECT_TRUE(ok) << "[" << DisplayTitleBytes(a).toHex(' ').toStdString() << "] before ["
                        << DisplayTitleBytes(b).toHex(' ').toStdString() << "], collator says " << expected;
        wrong += ok ? 0 : 1;
        // The answer does not depend on the side.
        EXPECT_EQ(order.compare(a.constData(), b.constData()) < 0, order.compare(b.constData(), a.constData()) > 0);
    }
}

// The primary keys against compare() itself, every pair of a set of fields
// made of every byte value (letters most of all, blanks, letters that sort as
// two, characters the collator passes over), many sharing their start: where
// two keys differ, compare() orders the fields as the keys do.
TEST(TitleOrderRules, KeysOrderAsCompareDoes)
{
    // The digits stand in a literal of their own because a hex escape takes in every hex digit
    // that follows: written together, \x01 and the digits would be read as one escape.
    const QByteArray common = cp("aAàeEèsSß æÆœŒ…") + "\xAD\t\x01" + "0123456789";
    std::mt19937 rng(1031);
    std::vector<QByteArray> fields;
    for (int i = 0; i < 700; ++i) {
        // About one field in three starts as a copy of an earlier one, which gives pairs that
        // differ only late. The others start blank.
        QByteArray field = i > 0 && rng() % 3 == 0 ? fields[rng() % fields.size()] : QByteArray(kTitleFieldWidth, ' ');
        // Up to 11 bytes are changed from a random place, cut off at the field's end. The place
        // can lie in the tag, so keys are tested against changes there too.
        const int from = static_cast<int>(rng() % kTitleFieldWidth);
        for (int k = from, n = static_cast<int>(rng() % 12); k < kTitleFieldWidth && n > 0; ++k, --n)
            field[k] = rng() % 5 == 0 ? static_cast<char>(rng())
                                      : common[static_cast<qsizetype>(rng() % common.size())];
        fields.push_back(field);
    }
    const TitleOrder& order = TitleOrder::instance();
    std::vector<std::vector<uint8_t>> keys;
    for (const QByteArray& f : fields) {
        uint8_t key[TitleOrder::kMaxKeyLength];
        // primaryKey() fills the buffer and returns the length used. Both arguments are evaluated
        // before the vector is built, so it copies the finished key.
        keys.emplace_back(key, key + order.primaryKey(f.constData(), key));
        // Its start, as a sort makes it first: the key's first weights, all
        // of them where the key is shorter.
        for (const int most : {1, 16, 40}) {
            // A start may run past the number of weights asked for, so the buffer has room for
            // kMaxWeights bytes beyond the largest request of 40.
            uint8_t start[40 + TitleOrder::kMaxWeights];
            bool whole = false;
            // Only the title is measured, without its trailing blanks; the tag is not part of the
            // length handed over.
            const auto length = static_cast<int>(trimmedLength(f.constData(), kTitleWidth));
            const int n = order.primaryKeyStart(f.constData(), length, start, most, &whole);
            const auto& k = keys.back();
            ASSERT_LE(n, static_cast<int>(k.size())) << f.toHex(' ').toStdString();
            EXPECT_TRUE(std::equal(start, start + n, k.begin())) << f.toHex(' ').toStdString();
            // At least the requested weights must come back, or the entire key if it is shorter.
            // For a key of 5 bytes and a request of 16, n must be 5 and whole must be true;
            // stopping short without setting whole would fail the check below.
            EXPECT_GE(n, std::min(most, static_cast<int>(k.size())));
            if (whole || n < most) {
                EXPECT_TRUE(whole && n == static_cast<int>(k.size())) << f.toHex(' ').toStdString();
            }
        }
    }
    int wrong = 0, decided = 0;
    for (size_t i = 0; i < fields.size() && wrong < 10; ++i)
        for (size_t j = 0; j < fields.size(); ++j) {
            // Equal keys decide nothing. Such pairs are left to the finer rules of compare(), so
            // they are skipped and not counted.
            if (keys[i] == keys[j])
                continue;
            ++decided;
            // Where one key is the beginning of another, the shorter one comes first, and
            // compare() must agree with that as well.
            const bool keyLess = std::lexicographical_compare(keys[i].begin(), keys[i].end(), keys[j].begin(),
                                                              keys[j].end());
            if (keyLess != order.less(fields[i].constData(), fields[j].constData())) {
                ADD_FAILURE() << "[" << fields[i].toHex(' ').toStdString() << "] and ["
                              << fields[j].toHex(' ').toStdString() << "]";
                ++wrong;
            }
        }
    // 700 fields give 490000 ordered pairs, each field with itself included. Requiring more than
    // 400000 decided ones keeps the test from passing merely because the keys are mostly equal.
    EXPECT_GT(decided, 400000);
}

}  // namespace

namespace {

TEST(BadFiles, TagsOutOfStepStillFindTheirRecords)
{
    TestDir dir;
    // Tags that do not match positions, one that is no number, and a duplicate.
    QByteArray bytes;
    // Each tag is padded to its full 9 bytes, because it is appended as it stands and a shorter
    // one would shift the rest of the record.
    const struct {
        const char* title;
        const char* tag;
    } recs[] = {{"a", " 5       "}, {"b", "xyz      "}, {"c", " 0       "}, {"c", " 0       "}};
    for (const auto& r : recs) {
        Record rec;
        rec.title = fitField(r.title, kTitleWidth) + QByteArray(r.tag);
        bytes += rec.encoded(Layout::Review);
    }
    dir.writeData("Review.dat", bytes);
    Catalogue cat;
    ASSERT_TRUE(cat.startUp().isOk());
    long long n = 0;
    // Tag 5 would point to record 6 of a file that has four, so the record must be found by
    // comparing fields, with the tag as a hint at best.
    ASSERT_TRUE(cat.locate(1, fitField("a", 141) + " 5       ", &n).isOk());
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(cat.locate(1, fitField("b", 141) + "xyz      ", &n).isOk());
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(cat.locate(1, fitField("c", 141) + " 0       ", &n).isOk());
    // Records 3 and 4 are identical, and the search gives the first of them.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(cat.locate(1, fitField("d", 141) + " 0       ", &n).code(), Status::Code::NotFound);

    // Removing one of the two identical records drops exactly one and renumbers all tags.
    ASSERT_TRUE(cat.CompactCategory(0, fitField("c", 141) + " 0       ", 4).isOk());
    const QByteArray after = dir.readData("Review.dat");
    // Four records less one. Had both identical records gone, only two would be left.
    ASSERT_EQ(after.size(), 3 * 1256);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.mid(i * 1256 + 141, 9), TagBuffer(i));
    // The surviving twin is now the third record, and the loop above has checked that its tag
    // changed from 0 to 2.
    EXPECT_EQ(after.mid(2 * 1256, 1), QByteArray("c"));
}

}  // namespace
