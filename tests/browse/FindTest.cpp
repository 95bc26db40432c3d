// Find and Reset of a category panel.
#include "support/FormFixture.h"

#include "browse/FindCommand.h"
#include "browse/SearchPanel.h"
#include "browse/TabStrip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// findWith goes through the real find box and button, so the handler behind the click is under
// test. noTitleMessages counts only the messages with exactly the nothing-found text, so other
// boxes do not pass for it.
class Find : public FormFixture {
protected:
    // Types the text and clicks the category's find button.
    void findWith(int cat, const QString& text)
    {
        panel(cat)->findBox()->setText(text);
        panel(cat)->findButton()->click();
    }
    int noTitleMessages() const
    {
        int n = 0;
        for (const Modal::Message& m : messages)
            n += m.text == QStringLiteral("Nessun titolo trovato!");
        return n;
    }
};

// Records 0..11 of Review; the tags are " 0" to " 11".
const QList<QByteArray> kReviewTitles = {"Alpha Centauri", "beta", "GAMMA ray", "Caff\xE8 nero", "delta", "epsilon",
                                         "zeta",           "eta",  "theta",     "iota",          "kappa", "lambda"};

struct FindCase {
    const char* text;
    QStringList listed;  // in list order; empty: nothing matched
};

TEST_F(Find, ListsTheTitlesThatHoldTheTextAsOneSortedList)
{
    writeCategory(kReview, kReviewTitles);
    ASSERT_TRUE(load());
    QStringList all = listed(kReview);
    ASSERT_EQ(all.size(), 12);

    // A title matches when the text stands anywhere in its whole field, tag included, whether in
    // capitals or small letters. " theta" fails because the title begins its field, with no blank
    // before it.
    const FindCase cases[] = {
        {"", all},
        {" ", all},  // every tag holds blanks
        {"gamma", {"GAMMA ray"}},
        {"ALPHA", {"Alpha Centauri"}},
        {"ETA", {"beta", "eta", "theta", "zeta"}},
        {"1", {"beta", "kappa", "lambda"}},  // tags " 1", " 10", " 11": digits found in the tag only
        {"\u00C8 N", {"Caff\u00E8 nero"}},   // accented capital against the small letter
        {"caff\u00E8", {"Caff\u00E8 nero"}},
        {" theta", {}},          // used as typed, not trimmed
        {"theta  ", {"theta"}},  // the title's filling blanks are compared too
        {"nowhere", {}},
    };
    for (const FindCase& c : cases) {
        // Cleared for each case, because the count below must be 1 for an empty result and 0 for
        // the rest.
        messages.clear();
        findWith(kReview, QString::fromUtf8(c.text));
        EXPECT_EQ(listed(kReview), c.listed) << c.text;
        EXPECT_EQ(noTitleMessages(), c.listed.isEmpty() ? 1 : 0) << c.text;
        EXPECT_TRUE(panel(kReview)->findButton()->isEnabled()) << c.text;
    }
}

TEST_F(Find, TextLongerThanTheTitleFieldMatchesNothing)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(load());
    // A TitleField holds 150 characters, so 151 cannot lie in one, even though blanks fill nearly
    // the whole field of the title "a".
    findWith(kReview, QString(151, QLatin1Char(' ')));
    EXPECT_EQ(model(kReview)->rowCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Nessun titolo trovato!"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Discario"));
    EXPECT_EQ(messages[0].buttons, Modal::Buttons::Ok);

    // 150 blanks still fit: the title's filling blanks and the tag's.
    messages.clear();
    findWith(kReview, QString(139, QLatin1Char(' ')));
    EXPECT_EQ(listed(kReview), QStringList{"a"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(Find, RereadsAndRecountsTheFileInSlotOne)
{
    writeCategory(kReview, {"old"});
    ASSERT_TRUE(load());
    writeCategory(kReview, {"old", "new one", "new two"});  // changed behind the program's back
    // The list still shows the old file's title; finding the new ones needs a fresh read. The
    // count is that of the whole file, 3, not that of the 2 titles listed.
    findWith(kReview, "new");
    EXPECT_EQ(listed(kReview), (QStringList{"new one", "new two"}));
    EXPECT_EQ(catalogue.RecordCount(kReview), 3);
    EXPECT_EQ(catalogue.slotCategory(Catalogue::kShownSlot), kReview);
    // The items are whole TitleFields, so a click still finds its record.
    select(kReview, 1);
    // Row 1 of the filtered list is "new two", the third record of the file: the number comes from
    // the tag, not from the row.
    EXPECT_EQ(recordNumberOf(model(kReview)->titleField(1)), 3);
}

TEST_F(Find, ButtonsStayDisabledUntilTheMessageIsClosed)
{
    ASSERT_TRUE(load());                      // Review is empty
    std::vector<std::pair<bool, bool>> seen;  // find, reset enabled while the box is up
    // The handler runs while the message box would be open, so it catches the buttons in the state
    // the user meets. The empty category makes each click end in a message.
    Modal::setMessageHandler([&](const Modal::Message&) {
        seen.emplace_back(panel(kReview)->findButton()->isEnabled(), panel(kReview)->resetButton()->isEnabled());
        return Modal::Answer::Ok;
    });
    panel(kReview)->findButton()->click();
    panel(kReview)->findBox()->setText("x");
    panel(kReview)->resetButton()->click();
    // Find disables its own button only, while Reset disables both for as long as it runs.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
    EXPECT_TRUE(panel(kReview)->findButton()->isEnabled());
    EXPECT_TRUE(panel(kReview)->resetButton()->isEnabled());
}

TEST_F(Find, ResetEmptiesTheBoxAndListsEverything)
{
    writeCategory(kReview, {"uno", "due", "tre"});
    ASSERT_TRUE(load());
    // The list is narrowed first, so that the full list at the end can only come from Reset.
    findWith(kReview, "uno");
    ASSERT_EQ(listed(kReview), QStringList{"uno"});
    panel(kReview)->resetButton()->click();
    EXPECT_TRUE(panel(kReview)->findBox()->text().isEmpty());
    EXPECT_EQ(listed(kReview), (QStringList{"due", "tre", "uno"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Find, ResetOfAnEmptyCategoryTellsNothingWasFound)
{
    ASSERT_TRUE(load());
    panel(kReview)->findBox()->setText("x");
    // Reset lists with an empty text by the same rule as Find, so a category without records ends
    // in the same message, once.
    panel(kReview)->resetButton()->click();
    EXPECT_EQ(model(kReview)->rowCount(), 0);
    EXPECT_EQ(noTitleMessages(), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(panel(kReview)->findBox()->text().isEmpty());
}

TEST_F(Find, EnterInTheBoxFindsLikeTheButton)
{
    writeCategory(kReview, {"Primo", "secondo", "terzo"});
    ASSERT_TRUE(load());
    QLineEdit* box = panel(kReview)->findBox();
    box->setText("ON");
    // Both halves of the keystroke are sent, so the test holds whether the box acts on the press
    // or the release. "ON" stands only in "secondo".
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(box, &key);
    }
    EXPECT_EQ(listed(kReview), QStringList{"secondo"});
    EXPECT_EQ(box->text(), QStringLiteral("ON"));
}

TEST_F(Find, SpecialiFindIsIdleWhileTheSearchPanelIsVisible)
{
    writeCategory(kReview, {"r1", "r2"});
    writeCategory(kSpeciali, {"s1", "s2"});
    ASSERT_TRUE(load());
    SearchPanel* search = form->searchPanel();
    QToolButton* toggle = form->button("fndfrbutt");
    // Ticks are called directly instead of waiting for the timer. Sliding in takes 14 and sliding
    // out 10, so 20 is enough, and the bound keeps a panel that never stops from hanging the test.
    auto slideToTheEnd = [&] {
        for (int i = 0; i < 20 && search->timer()->isActive(); ++i)
            search->tick();
    };

    // Another category's Find works while the panel slides in.
    toggle->click();
    findWith(kReview, "r2");
    EXPECT_EQ(listed(kReview), QStringList{"r2"});
    slideToTheEnd();
    toggle->click();
    slideToTheEnd();

    form->strip()->clickTab(kSpeciali);
    ASSERT_EQ(listed(kSpeciali).size(), 2);
    toggle->click();
    ASSERT_TRUE(search->panelVisible());
    // A Find that ran would leave one row, so two rows show that the click did nothing; the button
    // must stay usable all the same.
    findWith(kSpeciali, "s1");
    EXPECT_EQ(listed(kSpeciali).size(), 2);
    EXPECT_TRUE(panel(kSpeciali)->findButton()->isEnabled());
    // Reset still empties the box and leaves its button usable.
    panel(kSpeciali)->resetButton()->click();
    EXPECT_TRUE(panel(kSpeciali)->findBox()->text().isEmpty());
    EXPECT_TRUE(panel(kSpeciali)->resetButton()->isEnabled());
    EXPECT_TRUE(messages.empty());

    // Fully in and sliding out again: still visible, still idle.
    slideToTheEnd();
    toggle->click();
    // One tick takes the panel part of the way out; Find on Speciali comes back only when the
    // slide has ended.
    search->tick();
    findWith(kSpeciali, "s1");
    EXPECT_EQ(listed(kSpeciali).size(), 2);
    slideToTheEnd();
    ASSERT_FALSE(search->panelVisible());
    findWith(kSpeciali, "s1");
    EXPECT_EQ(listed(kSpeciali), QStringList{"s1"});
}

TEST_F(Find, UnreadableFileIsReportedAndTheListKept)
{
    writeCategory(kReview, {"uno", "due"});
    ASSERT_TRUE(load());
    // The file has to go first, since a folder cannot be made where a file of that name stands.
    ASSERT_TRUE(QFile::remove(dir.dataPath("Review.dat")));
    ASSERT_TRUE(QDir().mkpath(dir.dataPath("Review.dat")));  // a folder where the file should be

    for (QPushButton* button : {panel(kReview)->findButton(), panel(kReview)->resetButton()}) {
        messages.clear();
        // Had Find gone through, "uno" would leave one row; the failed read must leave both rows
        // in place.
        panel(kReview)->findBox()->setText("uno");
        button->click();
        ASSERT_EQ(messages.size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(messages[0].icon, Modal::Icon::Critical);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Review"))) << messages[0].text.toStdString();
        EXPECT_EQ(listed(kReview), (QStringList{"due", "uno"}));
        EXPECT_TRUE(panel(kReview)->findButton()->isEnabled());
        EXPECT_TRUE(panel(kReview)->resetButton()->isEnabled());
    }
}

}  // namespace
