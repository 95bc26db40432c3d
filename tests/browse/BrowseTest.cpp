// The main window: start-up, the category panels, tab changes and details.
#include "support/FormFixture.h"

#include "browse/TabStrip.h"
#include "presentation/Twips.h"
#include "store/Record.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

using Browse = FormFixture;

// Nothing is written before load, so the start itself has to make the data folder and the file of
// the category it shows. It does so silently: an absent file counts as an empty category, not as
// an error.
TEST_F(Browse, FirstStartWithoutDataFolder)
{
    ASSERT_TRUE(load());
    EXPECT_TRUE(QDir(dir.dataPath()).exists());
    EXPECT_TRUE(dir.dataExists("Review.dat"));
    EXPECT_EQ(model(kReview)->rowCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Browse, StartShowsReviewSortedWithoutRegardToCase)
{
    writeCategory(kReview, {"beta", "Alpha", "gamma", "ALPHA", "x", "x", "x", "x", "x", "x", "x"});
    ASSERT_TRUE(load());
    EXPECT_EQ(listed(kReview), (QStringList{"Alpha", "ALPHA", "beta", "gamma", "x", "x", "x", "x", "x", "x", "x"}));
    // Equal titles sort by the text of their tags: " 10" before " 4".
    EXPECT_EQ(recordNumberOf(model(kReview)->titleField(4)), 11);
    // The seven x titles are records 5 to 11, whose tags run from " 4" to " 10": a tag is one less
    // than its record number. Compared as text, " 10" comes first, so row 4 gives record 11 and
    // row 5 gives record 5.
    EXPECT_EQ(recordNumberOf(model(kReview)->titleField(5)), 5);
    // Whole TitleFields are the items.
    EXPECT_EQ(model(kReview)->titleField(0).size(), 150);
    EXPECT_TRUE(panel(kReview)->isVisibleTo(form.get()));
    // Starting at 1 skips Review, the first category. isVisibleTo asks whether the panel would
    // show once the form does, so the check does not depend on the window being on screen.
    for (int c = 1; c < kCategoryCount; ++c)
        EXPECT_FALSE(panel(c)->isVisibleTo(form.get())) << c;
    EXPECT_EQ(form->strip()->currentIndex(), 0);
    EXPECT_FALSE(panel(kReview)->hasSelection());
}

TEST_F(Browse, EveryPanelCarriesItsNamedControls)
{
    ASSERT_TRUE(load());
    for (const Category& c : CategoryTable()) {
        // The control names are put together from two stems per category; with the detail stem rev
        // the number box is txtrevnumb. Looking them up below the frame rather than the form also
        // proves that each control sits in its own category's panel.
        const QString stem = QLatin1String(c.listStem), d = QLatin1String(c.detailStem);
        QWidget* frame = form->findChild<QWidget*>(QStringLiteral("Frame1(%1)").arg(c.panelIndex));
        ASSERT_TRUE(frame) << c.categoryName;
        for (const QString& name : {"list" + stem, "findtxt" + stem, "findbutt" + stem, "rfindbutt" + stem,
                                    "txt" + d + "numb", "txt" + d + "note"})
            EXPECT_TRUE(frame->findChild<QWidget*>(name)) << name.toStdString();
        EXPECT_EQ(frame->findChild<QLineEdit*>("txt" + d + "numb")->text(), QString::fromUtf8(c.numberLabel));
        EXPECT_EQ(form->strip()->tabText(c.panelIndex), QString::fromUtf8(c.tabCaption));
    }
    EXPECT_EQ(form->strip()->tabToolTip(12), QStringLiteral("Cheats (WQZ page's / DuNeRaZo's pages)"));
    for (const char* name :
         {"txtrevvoto", "txtrevcasa", "chkrev1", "txtprevcasa", "txthardvoto", "txthardcasa", "chkdemo1"})
        EXPECT_TRUE(form->findChild<QWidget*>(QLatin1String(name))) << name;
    for (const char* name :
         {"movebutt", "copybutt", "modifybutt", "removebutt", "UpdateButt", "AboutButt", "ExitButt", "fndfrbutt"})
        EXPECT_TRUE(form->button(name)) << name;
    EXPECT_EQ(form->button("AboutButt")->text(), QStringLiteral("A&bout ..."));
}

// The detail area of each form kind and the find row, at the places the
// window has always had them (twips within the panel; an empty rect: none).
TEST_F(Browse, DetailBoxesAndFindRowStandInTheirPlaces)
{
    struct Case {
        int cat;
        QRect number, vote, publisher, note;
        const char* flagLabel;  // null: no check box
        int noteLabelTop;
    };
    // At 15 twips to the pixel the number box of Review covers pixels 360 to 484 and the vote box
    // starts at 484, so the two share one pixel column and together are as wide as the 3735-twip
    // publisher box. A note box ends at 4485 where a check box follows at 4560, and at 4845 where
    // none does. The note label stands 360 twips above the note box.
    const Case cases[] = {
        {kReview, twipRect(5400, 600, 1875, 405), twipRect(7260, 600, 1875, 405), twipRect(5400, 1560, 3735, 405),
         twipRect(5400, 2520, 3735, 1965), "Recensione in \"breve\"", 2160},
        {kPreview,
         twipRect(5400, 600, 3735, 405),
         {},
         twipRect(5400, 1560, 3735, 405),
         twipRect(5400, 2520, 3735, 2325),
         nullptr,
         2160},
        {kHardware, twipRect(5400, 600, 1875, 405), twipRect(7260, 600, 1875, 405), twipRect(5400, 1560, 3735, 405),
         twipRect(5400, 2520, 3735, 2325), nullptr, 2160},
        {kDemo,
         twipRect(5400, 600, 3735, 405),
         {},
         {},
         twipRect(5400, 1560, 3735, 2925),
         "Gioco di copertina del CD",
         1200},
        {kShareware, twipRect(5400, 600, 3735, 405), {}, {}, twipRect(5400, 1560, 3735, 3285), nullptr, 1200},
        {kSpeciali, twipRect(5400, 600, 3735, 405), {}, {}, twipRect(5400, 1560, 3735, 3285), nullptr, 1200},
    };
    ASSERT_TRUE(load());
    for (const Case& c : cases) {
        SCOPED_TRACE(category(c.cat).categoryName);
        CategoryPanel* p = panel(c.cat);
        EXPECT_EQ(p->numberBox()->geometry(), c.number);
        // A kind without this box compares as a null rectangle, which is what the empty braces in
        // the table give.
        EXPECT_EQ(p->voteBox() ? p->voteBox()->geometry() : QRect(), c.vote);
        EXPECT_EQ(p->publisherBox() ? p->publisherBox()->geometry() : QRect(), c.publisher);
        EXPECT_EQ(p->noteBox()->geometry(), c.note);
        const QList<QLabel*> labels = p->findChildren<QLabel*>();
        const auto noteLabel = std::find_if(labels.begin(), labels.end(),
                                            [&](QLabel* l) { return l->buddy() == p->noteBox(); });
        ASSERT_NE(noteLabel, labels.end());
        EXPECT_EQ((*noteLabel)->text(), QStringLiteral("Note ..."));
        EXPECT_EQ((*noteLabel)->pos(), QPoint(px(5400), px(c.noteLabelTop)));
        ASSERT_EQ(p->flagBox() != nullptr, c.flagLabel != nullptr);
        if (c.flagLabel) {
            EXPECT_EQ(p->flagBox()->geometry(), twipRect(5400, 4560, 255, 255));
            EXPECT_EQ(p->flagBox()->accessibleName(), QString::fromUtf8(c.flagLabel));
        }
        // Only Speciali e varie has the wider find box and the narrower button.
        const bool wide = c.cat == kSpeciali;
        // Both forms end at the same right edge: 4320 + 735 and 4440 + 615 are both 5055 twips.
        // What the find box gains, 120 twips, the button gives up.
        EXPECT_EQ(p->findBox()->geometry(), twipRect(120, 240, wide ? 4335 : 4215, 285));
        EXPECT_EQ(p->findButton()->geometry(), wide ? twipRect(4440, 240, 615, 255) : twipRect(4320, 240, 735, 255));
    }
}

TEST_F(Browse, TabChangeRebuildsListAndEmptiesFindBox)
{
    writeCategory(kReview, {"r1", "r2"});
    writeCategory(kShareware, {"s1"});
    ASSERT_TRUE(load());
    // The row selected and the text typed here are what the return to this tab must find gone.
    select(kReview, 0);
    panel(kReview)->findBox()->setText("r");

    form->strip()->clickTab(kShareware);
    EXPECT_EQ(form->shownCategory(), kShareware);
    EXPECT_TRUE(panel(kShareware)->isVisibleTo(form.get()));
    EXPECT_FALSE(panel(kReview)->isVisibleTo(form.get()));
    EXPECT_EQ(listed(kShareware), QStringList{"s1"});
    EXPECT_EQ(catalogue.slotCategory(1), kShareware);
    EXPECT_EQ(catalogue.RecordCount(kShareware), 1);

    form->strip()->clickTab(kReview);
    EXPECT_TRUE(panel(kReview)->findBox()->text().isEmpty());
    EXPECT_FALSE(panel(kReview)->hasSelection());
    EXPECT_EQ(listed(kReview).size(), 2);
}

TEST_F(Browse, ClickingTheShownTabChangesNothing)
{
    writeCategory(kReview, {"r1", "r2"});
    ASSERT_TRUE(load());
    panel(kReview)->findBox()->setText("keep");
    select(kReview, 1);
    // A rebuild would empty the box and drop the selection, as a real tab change does, so both
    // surviving shows that the click was ignored.
    form->strip()->clickTab(kReview);
    EXPECT_EQ(panel(kReview)->findBox()->text(), QStringLiteral("keep"));
    EXPECT_TRUE(panel(kReview)->hasSelection());
}

TEST_F(Browse, ShowingACategoryCreatesItsMissingFile)
{
    ASSERT_TRUE(load());
    form->strip()->clickTab(kPreview);
    EXPECT_TRUE(dir.dataExists("Preview.dat"));
    // An empty category is a file of zero bytes, with no header to write or expect.
    EXPECT_EQ(fileBytes(kPreview).size(), 0);
    EXPECT_EQ(model(kPreview)->rowCount(), 0);
}

TEST_F(Browse, SelectingAnEntryShowsItsDetails)
{
    Record r;
    // The second argument is the tag, which ties a list entry to its record; it counts from 0 and
    // must match the place at which the record is written below.
    r.title = TitleField("Gioco", 0);
    r.number = 12;
    r.vote = -5;
    r.publisher = fitField("Casa", kPublisherWidth);
    r.note = fitField("riga  uno\r\nriga due", kNoteWidth);
    r.flag = -1;
    Record zero = r;
    zero.title = TitleField("Zero", 1);
    zero.number = 0;
    zero.flag = 1;  // not -1: unticked
    dir.writeData("Review.dat", r.encoded(Layout::Review) + zero.encoded(Layout::Review));
    ASSERT_TRUE(load());

    selectTitle(kReview, "Gioco");
    // A number that is not negative is shown with a blank where the sign would stand: 12 gives "
    // 12" and 0 gives " 0", while -5 stays "-5".
    EXPECT_EQ(form->findChild<QLineEdit*>("txtrevnumb")->text(), QStringLiteral(" 12"));
    EXPECT_EQ(form->findChild<QLineEdit*>("txtrevvoto")->text(), QStringLiteral("-5"));
    EXPECT_EQ(form->findChild<QLineEdit*>("txtrevcasa")->text(), QStringLiteral("Casa"));
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("txtrevnote")->toPlainText(), QStringLiteral("riga  uno\nriga due"));
    QCheckBox* flag = form->findChild<QCheckBox*>("chkrev1");
    EXPECT_TRUE(flag->isChecked());
    flag->click();  // the user cannot change the tick
    EXPECT_TRUE(flag->isChecked());

    selectTitle(kReview, "Zero");
    EXPECT_EQ(form->findChild<QLineEdit*>("txtrevnumb")->text(), QStringLiteral(" 0"));
    EXPECT_FALSE(flag->isChecked());
}

TEST_F(Browse, NeverShownCategoryKeepsItsStartingTexts)
{
    ASSERT_TRUE(load());
    // Changing the tab fills in no details; that takes a selected entry. Until then the boxes of
    // Demo hold their labels as text.
    form->strip()->clickTab(kDemo);
    EXPECT_EQ(form->findChild<QLineEdit*>("txtdemonumb")->text(), QStringLiteral("Numero Vetro CD"));
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("txtdemonote")->toPlainText(), QStringLiteral("Note ..."));
}

TEST_F(Browse, OverfullCategoryIsShownAndTheUserTold)
{
    ASSERT_TRUE(load());
    // One record more than kMaxRecords, written after load so that the click on the tab is what
    // meets it.
    dir.writeData("Share.dat", categoryFile(kShareware, QList<QByteArray>(kMaxRecords + 1, "t")));
    form->strip()->clickTab(kShareware);
    EXPECT_EQ(model(kShareware)->rowCount(), kMaxRecords + 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("32768"));
}

TEST_F(Browse, UnreadableCategoryIsReportedNotFatal)
{
    ASSERT_TRUE(load());
    // A folder in the file's place cannot be opened as a file whatever the user's rights, so the
    // failure is certain. The path is still free at this point, because start-up does not make
    // this category's file.
    QDir().mkpath(dir.dataPath("Share.dat"));  // a folder where the file should be
    form->strip()->clickTab(kShareware);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Critical);
    EXPECT_EQ(model(kShareware)->rowCount(), 0);
    form->strip()->clickTab(kReview);
    // After the failed read, slot 1 must still accept another category, or one bad file would
    // block the whole window.
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
}

TEST_F(Browse, SecondCopyOnTheSameCatalogueStops)
{
    ASSERT_TRUE(load());
    // The second catalogue opens the same data folder while the first window still has it. It is
    // declared before the form that points to it, so it is destroyed after it.
    Catalogue other;
    Form1 second(&other);
    EXPECT_FALSE(second.Load());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("già aperto")));
    // Named by its full path: a relative one means nothing to a menu user.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("\"%1\"").arg(QDir(other.dataDir()).absolutePath())))
        << messages[0].text.toStdString();
}

// The body and the title strip drag the window with any button, until that
// button is released.
TEST_F(Browse, BodyAndTitleStripDragTheWindowWithAnyButton)
{
    ASSERT_TRUE(load());
    form->move(50, 60);
    QWidget* strip = form->findChild<QWidget*>("TitleStrip");
    ASSERT_TRUE(strip);
    // A free spot of the body: the client area with no control on it.
    QPoint free(-1, -1);
    // The scan goes in steps of 3 pixels and stops at the first point where childAt finds no
    // child; x stays at -1 until then, which is also how the assertion below notices a body with
    // no free spot.
    for (int y = 0; y < form->client()->height() && free.x() < 0; y += 3)
        for (int x = 0; x < form->client()->width() && free.x() < 0; x += 3)
            if (!form->client()->childAt(x, y))
                free = QPoint(x, y);
    ASSERT_GE(free.x(), 0);
    const struct {
        QWidget* surface;
        QPoint at;
    } surfaces[] = {{form->client(), free}, {strip, QPoint(20, 5)}};
    for (const auto& s : surfaces)
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(testing::Message() << s.surface->objectName().toStdString() << " " << button);
            // Read anew each round, since the window stays where the drag before left it.
            const QPoint start = form->pos();
            const QPoint from = s.surface->mapToGlobal(s.at);
            // Positions are given on the screen and turned into the surface's own coordinates for
            // each event, because the window, and the surface with it, moves between the events. A
            // move event names no button of its own; the held buttons travel separately.
            auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
                QMouseEvent e(type, QPointF(s.surface->mapFromGlobal(global)), QPointF(global),
                              type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
                QCoreApplication::sendEvent(s.surface, &e);
            };
            send(QEvent::MouseButtonPress, from, button);
            send(QEvent::MouseMove, from + QPoint(25, 15), button);
            send(QEvent::MouseButtonRelease, from + QPoint(25, 15), Qt::NoButton);
            // No button is held any more, so this move must leave the window alone; the final
            // position counts only the 25 by 15 pixels moved before the release.
            send(QEvent::MouseMove, from + QPoint(80, 80), Qt::NoButton);
            EXPECT_EQ(form->pos(), start + QPoint(25, 15));
        }
}

TEST_F(Browse, PopupMenuItemsInOrderWithBoldDefault)
{
    ASSERT_TRUE(load());
    QStringList names;
    for (QAction* a : form->popupMenu()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names, (QStringList{"editmodifica", "editcopia", "editsposta", "editrimuovi", "-", "editaggiungi"}));
    EXPECT_EQ(form->popupMenu()->defaultAction()->objectName(), QStringLiteral("editmodifica"));
    EXPECT_TRUE(form->popupMenu()->defaultAction()->font().bold());
}

}  // namespace
