// Record layouts, texts, tags and numbers.
#include "store/Codepage.h"
#include "store/Record.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Low byte first, as records hold their numbers: 300 is 0x012C and gives 2C 01, -2 gives FE FF.
// The unsigned copy keeps the sign from being shifted into the high byte.
QByteArray le16(qint16 v)
{
    const auto u = static_cast<quint16>(v);
    return QByteArray(1, char(u & 0xFF)) + QByteArray(1, char(u >> 8));
}

// Every field has a value different from the others and from its blank, so a field left out,
// swapped or misplaced changes the bytes. 300 needs both bytes of its number, which shows their
// order.
Record sample()
{
    Record r;
    r.title = TitleField("Zeta", 12);
    r.number = 300;
    r.vote = -2;
    r.publisher = fitField("Casa", kPublisherWidth);
    r.note = fitField("riga 1\r\nriga 2", kNoteWidth);
    r.flag = -1;
    return r;
}

// Every layout, built byte by byte here, against what the store writes.
TEST(RecordLayout, EncodesEveryLayoutByteExact)
{
    const Record r = sample();
    const QByteArray title = r.title, pub = r.publisher, note = r.note;
    const struct {
        Layout layout;
        QByteArray expected;
    } cases[] = {
        {Layout::Review, title + le16(300) + le16(-2) + pub + note + le16(-1)},
        {Layout::Preview, title + le16(300) + pub + note},
        {Layout::Hardware, title + le16(300) + le16(-2) + pub + note},
        {Layout::Demo, title + le16(300) + note + le16(-1)},
        {Layout::Item, title + le16(300) + note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        // Must hold before decode below, which receives a bare pointer and no length: a shorter
        // buffer would be read past its end.
        ASSERT_EQ(c.expected.size(), layoutInfo(c.layout).recordLength);
        EXPECT_EQ(r.encoded(c.layout), c.expected);
        // Reading back gives the fields the layout has, blanks and zeros for the rest.
        const Record back = Record::decode(c.layout, c.expected.constData());
        EXPECT_EQ(back.encoded(c.layout), c.expected);
        // Review and Hardware have the vote, Review and Demo the flag; elsewhere the -2 and -1 of
        // the sample are lost on encoding and come back as 0.
        EXPECT_EQ(back.vote, layoutInfo(c.layout).hasVote() ? -2 : 0);
        EXPECT_EQ(back.flag, layoutInfo(c.layout).hasFlag() ? -1 : 0);
    }
}

// The table repeats facts that the layouts also state, and the two must agree. Tabs count from 1
// and panels from 0, so tab 1 is panel 0.
TEST(RecordLayout, CategoryTableRecordLengthsMatchLayouts)
{
    for (const Category& c : CategoryTable()) {
        EXPECT_EQ(c.recordLength, c.info().recordLength) << c.categoryName;
        EXPECT_EQ(c.formKind, static_cast<int>(c.layout)) << c.categoryName;
        EXPECT_EQ(c.panelIndex, c.tabNumber - 1);
    }
    EXPECT_EQ(category(kReview).searchSection(), QStringLiteral("      «Review»"));
    EXPECT_EQ(category(kSpeciali).chooserCaption(), QStringLiteral("       Speciali e varie"));
}

// A title field is 141 bytes of text, padded with blanks or cut, then a 9-byte tag. The tag starts
// with a blank where a minus sign would stand, and blanks fill it on the right.
TEST(TitleFieldRules, TagsAndTitles)
{
    EXPECT_EQ(TagBuffer(0), QByteArray(" 0       "));
    EXPECT_EQ(TagBuffer(12), QByteArray(" 12      "));
    EXPECT_EQ(NumberText(-3), QByteArray("-3"));
    EXPECT_EQ(NumberText(7), QByteArray(" 7"));

    const QByteArray longTitle(200, 'x');
    EXPECT_EQ(TitleField(longTitle, 0), QByteArray(141, 'x') + " 0       ");
    EXPECT_EQ(TitleField("abc", 3), "abc" + QByteArray(138, ' ') + " 3       ");
    EXPECT_EQ(TitleField("", 0).left(141), QByteArray(141, ' '));

    // The tag counts from 0 and the record number from 1, so tag 12 is record 13.
    EXPECT_EQ(recordNumberOf(TitleField("abc", 0)), 1);
    EXPECT_EQ(recordNumberOf(TitleField("abc", 12)), 13);
    // Only the blanks on the right go, together with the tag; those on the left belong to the
    // title.
    EXPECT_EQ(DisplayTitle(TitleField("  a b  ", 4)), QStringLiteral("  a b"));
}

// Blanks, tabs and line ends are skipped even between digits, and reading stops at the first
// character that does not fit: "1 2 3" is 123, "1.2.3" is 1.2. An exponent without digits is
// dropped, so "1e" is 1. Only ASCII digits count.
TEST(NumericValueRules, Table)
{
    // `found`: whether the text starts with a number at all (a 0 does not tell).
    const struct {
        const char* text;  // UTF-8
        double value;
        bool found;
    } cases[] = {
        {"", 0, false},          {"abc", 0, false},    {"12", 12, true},  {"  12  ", 12, true},
        {"1 2 3", 123, true},    {"\t-\n5", -5, true}, {"+7", 7, true},   {"7a", 7, true},
        {"12.5", 12.5, true},    {"1.2.3", 1.2, true}, {".5", 0.5, true}, {"1e3", 1000, true},
        {"1E+2x", 100, true},    {"2d2", 200, true},   {"1e", 1, true},   {"&HFF", 255, true},
        {"&hff", 255, true},     {"&O17", 15, true},   {"&H", 0, false},  {"&X1", 0, false},
        {" 12      ", 12, true}, {"-", 0, false},      {"--1", 0, false}, {"3 and 4", 3, true},
        {"0", 0, true},          {"-0.0", 0, true},    {".", 0, false},   {"&O8", 0, false},
        {"&H\u0663", 0, false},  {"\u0663", 0, false}, {"&Hg", 0, false}, {"&H 1 0", 16, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the check fails if the call leaves it
        // alone.
        bool found = !c.found;
        EXPECT_DOUBLE_EQ(NumericValue(QString::fromUtf8(c.text), &found), c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(NumericValueRules, RoundsHalfToEvenIntoSixteenBits)
{
    const struct {
        const char* text;
        std::optional<qint16> stored;
    } cases[] = {
        {"12.5", 12},
        {"13.5", 14},
        {"-2.5", -2},
        {"7a", 7},
        {"abc", 0},
        {"", 0},
        {"32767", 32767},
        {"32767.4", 32767},
        {"32767.5", std::nullopt},
        {"-32768", -32768},
        {"-32768.5", -32768},
        {"-32769", std::nullopt},
        {"1e300", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt16(NumericValue(QString::fromLatin1(c.text))), c.stored) << c.text;
}

TEST(CodepageRules, EveryByteSurvivesARoundTrip)
{
    // All 256 values, the zero byte included, so no byte found in a file may be lost or merged
    // with another.
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    QString missing;
    EXPECT_EQ(Codepage::encode(Codepage::decode(all), &missing), all);
    EXPECT_TRUE(missing.isEmpty());
    // 0x80 is the euro sign here, where Latin-1 has a control character.
    EXPECT_EQ(Codepage::decode("\x80\xE8\xAB", 3), QStringLiteral("€è«"));
}

// Each character with no byte becomes one "?", so the length in characters is kept, while the
// report names it once however often it occurs.
TEST(CodepageRules, UnencodableCharactersAreReported)
{
    QString missing;
    EXPECT_EQ(Codepage::encode(QStringLiteral("a€ЖbЖ"), &missing), QByteArray("a\x80?b?"));
    EXPECT_EQ(missing, QStringLiteral("Ж"));
    EXPECT_FALSE(Codepage::canEncode(QStringLiteral("Ж")));
    EXPECT_TRUE(Codepage::canEncode(QStringLiteral("àèìòù€")));
}

// A line break already stored as CR LF is left as it is and gains no second CR, so converting a
// note twice does no harm.
TEST(NoteText, LineBreaksAreCrLfOnDisk)
{
    EXPECT_EQ(noteForStorage(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(noteForStorage(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(noteForDisplay(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
}

}  // namespace
