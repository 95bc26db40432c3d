// Composing an entry: what cannot be stored is told by field, kind and
// values, for the caller to word; what the caller knows goes in whole.
#include "store/EntryInput.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryComposition, NamesEachFieldThatCannotBeStoredAndWhy)
{
    EntryTexts t;
    // The Ω stands here twice but is reported once, and the characters come in the order they
    // first appear; é and € would not be listed, as e and € here are not.
    t.title = QString::fromUtf8("Ω e Ω, ☃ e €");
    t.number = QStringLiteral("  40000 ");
    t.vote = QStringLiteral("3");
    // The trailing blanks do not count: the length reported below is 101, not 104.
    t.publisher = QString(101, QLatin1Char('p')) + QStringLiteral("   ");
    t.note = QString(1000, QLatin1Char('n')) + QStringLiteral("  ");  // only blanks beyond: no problem
    const Composition c = composeEntry(Layout::Review, t, TagBuffer(4));
    EXPECT_FALSE(c.ok());

    ASSERT_EQ(c.problems.size(), 2u);
    EXPECT_EQ(c.problems[0].field, Field::Title);
    EXPECT_EQ(c.problems[0].kind, EntryProblem::Kind::Unencodable);
    EXPECT_EQ(c.problems[0].characters, (std::vector<char32_t>{U'Ω', U'☃'}));
    EXPECT_EQ(shownCharacters(c.problems[0].characters), QString::fromUtf8("\"Ω\" (U+03A9), \"☃\" (U+2603)"));
    EXPECT_EQ(c.problems[1].field, Field::Number);
    EXPECT_EQ(c.problems[1].kind, EntryProblem::Kind::OutOfRange);
    // The text is reported without the blanks around it. 40000 is beyond 32767, the most a qint16
    // holds.
    EXPECT_EQ(c.problems[1].text, QStringLiteral("40000"));

    // Text that is too long is listed apart from the problems, and the record still gets it, cut
    // to the field's width.
    ASSERT_EQ(c.overlong.size(), 1u);
    EXPECT_EQ(c.overlong[0].field, Field::Publisher);
    EXPECT_EQ(c.overlong[0].kind, EntryProblem::Kind::TooLong);
    EXPECT_EQ(c.overlong[0].length, 101);
    EXPECT_EQ(c.overlong[0].width, kPublisherWidth);
    EXPECT_EQ(c.record.publisher, QByteArray(kPublisherWidth, 'p'));
}

TEST(EntryComposition, TakesTheTagAndAStoredFlagAsGiven)
{
    EntryTexts t;
    t.title = QStringLiteral("Demo");
    t.number = QStringLiteral("7");
    // A stored flag wins over the tick: 5 stays 5 though unticked, and 0 stays 0 though ticked.
    // Only without one does the tick decide, giving -1 or 0.
    const struct {
        std::optional<qint16> asStored;
        bool ticked;
        qint16 flag;
    } cases[] = {{std::nullopt, true, -1}, {std::nullopt, false, 0}, {qint16(5), false, 5}, {qint16(0), true, 0}};
    for (const auto& f : cases) {
        // The same texts serve every case, so both flag members are set anew each time.
        t.flag = f.ticked;
        t.flagAsStored = f.asStored;
        const Composition c = composeEntry(Layout::Demo, t, TagBuffer(32766));
        ASSERT_TRUE(c.ok());
        EXPECT_EQ(c.record.flag, f.flag);
        EXPECT_EQ(c.record.title, TitleField("Demo", 32766));
    }
}

}  // namespace
