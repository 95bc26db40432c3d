// Remove, the no-selection paths of every command and the mouse routes.
#include "EditFixture.h"

#include "browse/TabStrip.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using Remove = EditFixture;

// One removal and its expected outcome. The entry to remove must be one of titles, and left is
// titles without it, in the same order, because the checks go through left by record position.
struct RemoveCase {
    int cat;
    QList<QByteArray> titles;
    QByteArray removed;
    QList<QByteArray> left;  // file order after the removal
};

// The cases remove the first of five entries, the last of three and the only one. Titles carry
// their zero-based position as a tag, while recordAt counts from 1, so the record at recordAt(cat,
// i + 1) must carry tag i.
TEST_F(Remove, DropsTheEntryAndRenumbersTheRest)
{
    const RemoveCase cases[] = {
        {kShareware, {"uno", "due", "tre", "quattro", "cinque"}, "uno", {"due", "tre", "quattro", "cinque"}},
        {kPatch, {"uno", "due", "tre"}, "tre", {"uno", "due"}},
        {kSpeciali, {"solo"}, "solo", {}},
    };
    for (const RemoveCase& c : cases)
        writeCategory(c.cat, c.titles);
    // A category that no case touches. The comparison after the loop shows that removing entries
    // elsewhere left its file byte for byte as written.
    writeCategory(kReview, {"altro"});
    ASSERT_TRUE(load());
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(category(c.cat).categoryName);
        // Cleared each round, so that message 0 below is this case's question and not one left
        // from the case before.
        messages.clear();
        form->strip()->clickTab(c.cat);
        // Taken before the removal and used only when the last entry goes, to compare what is left
        // with the start of the old file.
        const QByteArray before = fileBytes(c.cat);
        const int len = category(c.cat).recordLength;
        selectTitle(c.cat, c.removed);
        press("removebutt");

        ASSERT_EQ(messages.size(), 1u);
        expectMessage(0, Modal::Icon::Question, "Discario", "Rimuovere\n\r" + QString::fromLatin1(c.removed) + " ?");
        EXPECT_EQ(messages[0].buttons, Modal::Buttons::YesNo);
        // An ASSERT, because the loop below reads that many records. Removing "uno" from five must
        // leave exactly 4 * len bytes, so the file really gets shorter and no blank record stays
        // behind.
        ASSERT_EQ(fileBytes(c.cat).size(), c.left.size() * len);
        for (int i = 0; i < c.left.size(); ++i) {
            const Record r = recordAt(c.cat, i + 1);
            // "due" was record 2 with tag 1. Once "uno" is gone it must be record 1 with tag 0,
            // while its note moves along unchanged.
            EXPECT_EQ(r.title, TitleField(c.left[i], i)) << i;
            EXPECT_EQ(r.note, fitField("note " + c.left[i], kNoteWidth));
        }
        // When the last record goes, no other changes position, so the remaining bytes must equal
        // the old start of the file. For "solo" that is before.left(0), an empty file.
        if (c.removed == c.titles.last()) {
            EXPECT_EQ(fileBytes(c.cat), before.left(c.left.size() * len));
        }
        // The count, the list and the file must agree after the removal. The category stays in
        // slot 1, nothing is selected any more, and the temporary file of the rewrite is gone.
        EXPECT_EQ(catalogue.RecordCount(c.cat), c.left.size());
        EXPECT_EQ(catalogue.slotCategory(1), c.cat);
        EXPECT_EQ(listed(c.cat).size(), c.left.size());
        EXPECT_FALSE(panel(c.cat)->hasSelection());
        EXPECT_FALSE(dir.dataExists(QString::fromLatin1(category(c.cat).tempFileName)));
    }
    EXPECT_EQ(fileBytes(kReview), categoryFile(kReview, {"altro"}));
}

// Both entries read "doppio" in the list, and only the tag tells them apart: 0 for the first
// record, 2 for the third. Taking out the wrong one would leave "mezzo" as record 1 instead of
// record 2.
TEST_F(Remove, OfTwoEqualTitlesOnlyTheSelectedGoes)
{
    writeCategory(kReview, {"doppio", "mezzo", "doppio"});
    ASSERT_TRUE(load());
    const int row = model(kReview)->rowOf(TitleField("doppio", 2));
    ASSERT_GE(row, 0);
    select(kReview, row);
    press("removebutt");
    ASSERT_EQ(recordsOnDisk(kReview), 2);
    EXPECT_EQ(recordAt(kReview, 1).title, TitleField("doppio", 0));
    EXPECT_EQ(recordAt(kReview, 1).note, fitField("note doppio", kNoteWidth));
    EXPECT_EQ(recordAt(kReview, 2).title, TitleField("mezzo", 1));
}

TEST_F(Remove, NoKeepsFileListAndSelection)
{
    writeCategory(kReview, {"a", "b"});
    ASSERT_TRUE(load());
    const QByteArray before = fileBytes(kReview);
    select(kReview, 1);
    // Queues the reply to the one question that follows. Tests that queue nothing see the removal
    // go through, so without this line the entry would be gone.
    answers = {Modal::Answer::No};
    press("removebutt");
    EXPECT_EQ(fileBytes(kReview), before);
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
    EXPECT_EQ(selectedTitle(kReview), TitleField("b", 1));
}

TEST_F(Remove, NarrowedListShowsEverythingAfterwardsAndDetailsStay)
{
    writeCategory(kReview, {"mela", "pera", "melone"});
    ASSERT_TRUE(load());
    // The later selection in the narrowed list is of the same entry, so the number read here is
    // also the one on show when the removal happens.
    select(kReview, 0);  // "mela": its details are shown
    const QString shownNumber = panel(kReview)->numberBox()->text();
    // A list narrowed as a find leaves it.
    std::vector<TitleListModel::Title> narrowed(2);
    for (int i = 0; i < 2; ++i) {
        // The tags are the positions in the file, not in the narrowed list: "melone" keeps 2
        // although it is now on row 1. The tag must still match the record it names.
        const QByteArray t = TitleField(i == 0 ? "mela" : "melone", i == 0 ? 0 : 2);
        std::copy(t.begin(), t.end(), narrowed[static_cast<size_t>(i)].begin());
    }
    model(kReview)->setTitles(narrowed);
    selectTitle(kReview, "mela");
    press("removebutt");
    // After the removal the file holds "pera" and then "melone", but the list is expected in
    // alphabetical order. "pera" is back although the narrowed list had left it out.
    EXPECT_EQ(listed(kReview), (QStringList{"melone", "pera"}));
    EXPECT_EQ(panel(kReview)->numberBox()->text(), shownNumber);
    EXPECT_FALSE(panel(kReview)->hasSelection());
}

TEST_F(Remove, FailedRewriteKeepsTheFileAndRefillsTheList)
{
    writeCategory(kReview, {"a", "b", "c"});
    ASSERT_TRUE(load());
    const QByteArray before = fileBytes(kReview);
    // A folder now stands at the temporary file's path, so opening a file there for writing fails
    // and the rewrite cannot start.
    ASSERT_TRUE(QDir().mkpath(dir.dataPath("~rev.dat")));  // the temporary file cannot be made
    // The list is cut down to "b" alone, with the tag of its true position. Only a refill from the
    // file can then bring back the three titles expected at the end.
    model(kReview)->clear();
    model(kReview)->addTitle(TitleField("b", 1));
    select(kReview, 0);
    press("removebutt");
    EXPECT_EQ(fileBytes(kReview), before);
    // Message 0 is the question, answered yes, and message 1 reports the failure. The count, slot
    // and file must all still describe three entries.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].icon, Modal::Icon::Critical);
    EXPECT_TRUE(messages[1].text.contains("resta com'era")) << messages[1].text.toStdString();
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
    EXPECT_EQ(catalogue.RecordCount(kReview), 3);
}

TEST_F(Remove, StaleItemIsNotActedOn)
{
    writeCategory(kReview, {"a", "b"});
    ASSERT_TRUE(load());
    // Tag 1 points at record 2, which holds "b", so the item's title and the record disagree. This
    // is the state the removal has to notice before it touches the file.
    model(kReview)->addTitle(TitleField("fantasma", 1));  // not what record 2 holds
    selectTitle(kReview, "fantasma");
    const QByteArray before = fileBytes(kReview);
    messages.clear();  // selecting it already said it is not in the file
    press("removebutt");
    EXPECT_EQ(fileBytes(kReview), before);
    // The single message is the error, so the question was never put. The list has also been
    // refilled, which drops "fantasma".
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Critical);
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
}

// ---- Commands that need a selection -----------------------------------------

TEST_F(Remove, EveryCommandWithoutSelectionOnlySaysSo)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(load());
    noDialogExpected();
    const QByteArray before = fileBytes(kReview);
    struct Route {
        const char* name;
        std::function<void()> run;
    };
    // The four buttons and the four popup entries lead to the same commands, so each must give the
    // same message and nothing else. The lambdas capture the fixture and run only inside this
    // test.
    const Route routes[] = {
        {"modifybutt", [&] { press("modifybutt"); }},     {"removebutt", [&] { press("removebutt"); }},
        {"copybutt", [&] { press("copybutt"); }},         {"movebutt", [&] { press("movebutt"); }},
        {"editmodifica", [&] { popup("editmodifica"); }}, {"editrimuovi", [&] { popup("editrimuovi"); }},
        {"editcopia", [&] { popup("editcopia"); }},       {"editsposta", [&] { popup("editsposta"); }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        messages.clear();
        r.run();
        ASSERT_EQ(messages.size(), 1u);
        expectMessage(0, Modal::Icon::Exclamation, "Discario error", "Selezionare prima un titolo!");
        EXPECT_EQ(messages[0].buttons, Modal::Buttons::Ok);
    }
    EXPECT_EQ(fileBytes(kReview), before);
}

// ---- Mouse routes ----------------------------------------------------------------

class Routes : public EditFixture {
protected:
    // Sends one event to the viewport, which is where Qt item views take mouse input and whose
    // coordinates visualRect uses. The row must be laid out and visible, so the tests show the
    // form first. On release the held buttons are none, as in a real event.
    void mouse(QEvent::Type type, Qt::MouseButton button, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QAbstractItemView* list = panel(kReview)->list();
        const QPoint at = list->visualRect(model(kReview)->index(row)).center();
        QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
        QCoreApplication::sendEvent(list->viewport(), &e);
    }
    void click(Qt::MouseButton button, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, button, row, mods);
        mouse(QEvent::MouseButtonRelease, button, row, mods);
    }
    // Follows the order in which Qt delivers a double click: press, release, double click,
    // release. The first click therefore arrives as an ordinary one before the double click does.
    void doubleClick(Qt::MouseButton button, int row)
    {
        click(button, row);
        mouse(QEvent::MouseButtonDblClick, button, row);
        mouse(QEvent::MouseButtonRelease, button, row);
    }
};

// Only the left button selects, and nothing the user does unselects: the
// commands always find the entry the user picked last.
TEST_F(Routes, TheSelectionStaysThroughCtrlAndTheOtherButtons)
{
    writeCategory(kReview, {"a", "b", "c"});
    ASSERT_TRUE(load());
    form->show();
    noDialogExpected();
    click(Qt::LeftButton, 0);
    ASSERT_EQ(selectedTitle(kReview), TitleField("a", 0));
    const QString shownNote = panel(kReview)->noteBox()->toPlainText();
    // Each action could take the selection off row 0 in a plain Qt view: Ctrl with a click or
    // Space can toggle the current item, and the other buttons are pressed on row 2.
    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"Ctrl+click on the selected item", [&] { click(Qt::LeftButton, 0, Qt::ControlModifier); }},
        {"Ctrl+Space",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
             QCoreApplication::sendEvent(panel(kReview)->list(), &key);
         }},
        {"middle click on another item", [&] { click(Qt::MiddleButton, 2); }},
        {"middle double click", [&] { doubleClick(Qt::MiddleButton, 2); }},
        {"right double click", [&] { doubleClick(Qt::RightButton, 2); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        // Selects row 0 again, so that an action that does disturb the selection fails alone and
        // does not spoil the next ones.
        click(Qt::LeftButton, 0);
        a.act();
        // A right click opens the popup menu. It is closed here because an open popup would take
        // the mouse input meant for the list.
        form->popupMenu()->hide();
        EXPECT_EQ(selectedTitle(kReview), TitleField("a", 0));
        EXPECT_EQ(panel(kReview)->noteBox()->toPlainText(), shownNote);
        EXPECT_TRUE(messages.empty());  // a double click of another button modifies nothing
    }
    // The last pointer action was on row 2, yet the command must ask about "a". The answer is No
    // because only the question matters.
    answers = {Modal::Answer::No};
    press("modifybutt");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Modificare\n\ra ?"));
}

TEST_F(Routes, PopupActsOnTheSelectedItemNotTheOneUnderThePointer)
{
    writeCategory(kReview, {"a", "b", "c"});
    ASSERT_TRUE(load());
    form->show();
    select(kReview, 0);
    // The press and release are on "c" while "a" is selected. The menu must open without moving
    // the selection, and its command must then remove "a", leaving "b" and "c".
    mouse(QEvent::MouseButtonPress, Qt::RightButton, 2);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, 2);
    EXPECT_TRUE(form->popupMenu()->isVisible());
    EXPECT_EQ(selectedTitle(kReview), TitleField("a", 0));
    popup("editrimuovi");
    form->popupMenu()->hide();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Rimuovere\n\ra ?"));
    EXPECT_EQ(listed(kReview), (QStringList{"b", "c"}));
}

// Starts with "a" selected and double clicks on "b". The first click of the pair selects "b", so
// the question must name it, and only one question may appear.
TEST_F(Routes, DoubleClickModifiesTheItemUnderThePointer)
{
    writeCategory(kReview, {"a", "b", "c"});
    ASSERT_TRUE(load());
    form->show();
    select(kReview, 0);
    answers = {Modal::Answer::No};
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, 1);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 1);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, 1);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 1);
    ASSERT_EQ(messages.size(), 1u);
    expectMessage(0, Modal::Icon::Question, "Discario", "Modificare\n\rb ?");
}

}  // namespace
