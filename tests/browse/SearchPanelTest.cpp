// The search panel: its controls, its slide in and out, and the search across
// all categories with its report.
#include "support/FormFixture.h"

#include "browse/SearchPanel.h"
#include "browse/TabStrip.h"
#include "presentation/Artwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// These buttons are enabled and disabled together, as the panel closes and opens.
const char* const kEditing[] = {"movebutt", "copybutt", "modifybutt", "removebutt", "UpdateButt"};

class Search : public FormFixture {
protected:
    SearchPanel* search() const { return form->searchPanel(); }
    QToolButton* toggle() const { return form->button("fndfrbutt"); }
    // The lookup starts at the panel's frame, so a control of that name elsewhere in the window is
    // not found; the result is null when there is none.
    template <class W = QWidget>
    W* child(const char* name) const
    {
        return search()->frame()->findChild<W*>(QLatin1String(name));
    }
    QLineEdit* text1() const { return child<QLineEdit>("fndatxt1"); }
    QPushButton* searchButton() const { return child<QPushButton>("fndabutt"); }

    void runSearch(const QString& text)
    {
        text1()->setText(text);
        searchButton()->click();
    }
    bool togglePictureIs(const QPixmap& picture) const
    {
        // Both pictures are brought to one format first, because QImage treats images of different
        // formats as unequal even when they look the same.
        const QImage shown = toggle()->icon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        return shown == picture.toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Whether the window shows what lies under the panel and lets it be edited.
    void expectUncovered(bool uncovered, const char* where) const
    {
        EXPECT_EQ(panel(form->shownCategory())->isVisibleTo(form.get()), uncovered) << where;
        EXPECT_EQ(form->strip()->isVisibleTo(form.get()), uncovered) << where;
    }
    // Exit and the toggle are expected to be enabled in either state: the toggle is the way back
    // from the panel.
    void expectEditing(bool enabled, const char* caption, const char* where) const
    {
        for (const char* name : kEditing)
            EXPECT_EQ(form->button(name)->isEnabled(), enabled) << name << " " << where;
        EXPECT_TRUE(form->button("ExitButt")->isEnabled()) << where;
        EXPECT_TRUE(toggle()->isEnabled()) << where;
        EXPECT_EQ(toggle()->text(), QLatin1String(caption)) << where;
    }
    // Runs the slide by calling tick until the panel stops its own timer, with no waiting for real
    // time to pass.
    void slideIn()
    {
        toggle()->click();
        while (search()->timer()->isActive())
            search()->tick();
    }
};

TEST_F(Search, PanelAndItsControlsAtTheirPlaces)
{
    ASSERT_TRUE(load());
    QFrame* fndfr = search()->frame();
    EXPECT_EQ(fndfr->objectName(), QStringLiteral("fndfr"));
    EXPECT_EQ(fndfr->parentWidget(), form->client());
    // The parked place: 9360 twips are 624 pixels at 15 twips to the pixel.
    EXPECT_EQ(fndfr->geometry(), QRect(624, 0, 625, 441));
    EXPECT_EQ(search()->leftTwips(), 9360);
    EXPECT_TRUE(fndfr->isHidden());
    EXPECT_EQ(fndfr->frameShape(), QFrame::NoFrame);
    // grab renders a hidden widget too; the point lies clear of the controls, which start at 16,
    // so it shows the background.
    EXPECT_EQ(fndfr->grab().toImage().pixelColor(4, 4), QColor(Qt::black));

    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"Label11", {16, 16, 361, 25}},   {"fndatxt1", {16, 48, 225, 25}}, {"fndabutt", {256, 48, 65, 25}},
        {"fndatxt2", {16, 88, 305, 297}}, {"Image1", {336, 64, 277, 285}}, {"Shape2", {568, 384, 105, 89}},
    };
    for (const auto& p : places) {
        QWidget* w = child(p.name);
        ASSERT_TRUE(w) << p.name;
        EXPECT_EQ(w->geometry(), p.place) << p.name;
    }
    EXPECT_EQ(child<QLabel>("Label11")->text(), QStringLiteral("Ricerca di una parola in TUTTE le categorie"));
    EXPECT_EQ(searchButton()->text(), QStringLiteral("Cerca!"));
    EXPECT_TRUE(searchButton()->toolTip().startsWith(QStringLiteral("Trova i titoli in tutte le aree")));
    EXPECT_TRUE(child<QPlainTextEdit>("fndatxt2")->isReadOnly());
    EXPECT_FALSE(child<QLabel>("Image1")->pixmap().isNull());
    // The shape is filled with the button colour.
    QWidget* shape = child("Shape2");
    EXPECT_EQ(shape->grab().toImage().pixelColor(shape->rect().center()), shape->palette().color(QPalette::Button));

    EXPECT_EQ(search()->timer()->objectName(), QStringLiteral("Timer2"));
    EXPECT_EQ(search()->timer()->interval(), 50);
    EXPECT_FALSE(search()->timer()->isActive());
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("RIGHTICO")));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("LEFTICO")));

    // Stacked above the tab strip and every category panel, the toggle above it.
    const QObjectList order = form->client()->children();
    // Qt keeps sibling widgets in the children list in stacking order, the later one drawn above,
    // so a greater index means nearer to the top.
    const auto z = [&](QObject* o) { return order.indexOf(o); };
    EXPECT_GT(z(fndfr), z(form->strip()));
    for (int c = 0; c < kCategoryCount; ++c)
        EXPECT_GT(z(fndfr), z(panel(c))) << c;
    EXPECT_GT(z(toggle()), z(fndfr));
}

TEST_F(Search, SlidesInTickByTick)
{
    ASSERT_TRUE(load());
    toggle()->click();
    // A reference, not a copy: the checks in the loop read the flags as each tick leaves them.
    const Modulo1& st = form->state();
    EXPECT_TRUE(st.PanelOpening);
    EXPECT_TRUE(search()->panelVisible());
    EXPECT_TRUE(search()->timer()->isActive());
    // The click only starts the timer; the panel does not move before the first tick.
    EXPECT_EQ(search()->leftTwips(), 9360);
    expectEditing(false, "&Ritorna", "opening");
    EXPECT_TRUE(togglePictureIs(Artwork::rightIco()));
    EXPECT_EQ(form->focusWidget(), text1());

    // A second click right away, and one halfway, change nothing.
    toggle()->click();
    // Each tick halves the left edge in whole twips, dropping the fraction: 585 becomes 292. The
    // pixel place is that number divided by 15 and rounded, so 146 gives 10 and 4 gives 0. The
    // last three ticks no longer move the panel on screen, but it counts as open only at 0 twips.
    const struct {
        int twips, pixels;
    } steps[] = {{4680, 312}, {2340, 156}, {1170, 78}, {585, 39}, {292, 19}, {146, 10}, {73, 5},
                 {36, 2},     {18, 1},     {9, 1},     {4, 0},    {2, 0},    {1, 0},    {0, 0}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (i == 5)
            toggle()->click();
        search()->tick();
        const bool last = i + 1 == std::size(steps);
        const std::string where = "tick " + std::to_string(i + 1);
        EXPECT_EQ(search()->leftTwips(), steps[i].twips) << where;
        EXPECT_EQ(search()->frame()->x(), steps[i].pixels) << where;
        EXPECT_EQ(st.PanelOpening, !last) << where;
        EXPECT_FALSE(st.PanelClosing) << where;
        EXPECT_EQ(search()->timer()->isActive(), !last) << where;
        EXPECT_TRUE(search()->panelVisible()) << where;
        // The category list stays visible under the panel until it is fully in.
        expectUncovered(!last, where.c_str());
        expectEditing(false, "&Ritorna", where.c_str());
    }
    // Reaching the left edge sets the distance for the way back, in pixels: 624 is the parked
    // place.
    EXPECT_EQ(st.ClosingDistance, 624);
    EXPECT_EQ(form->focusWidget(), text1());
    // Ticks of a stopped timer do nothing.
    search()->tick();
    EXPECT_EQ(search()->leftTwips(), 0);
}

TEST_F(Search, SlidesOutTickByTickAndCanComeBack)
{
    ASSERT_TRUE(load());
    slideIn();
    ASSERT_EQ(search()->leftTwips(), 0);
    ASSERT_EQ(form->focusWidget(), text1());

    toggle()->click();
    const Modulo1& st = form->state();
    EXPECT_TRUE(st.PanelClosing);
    EXPECT_TRUE(search()->timer()->isActive());
    // Unlike opening, which hides what lies beneath only at the end, closing uncovers it at the
    // first click.
    expectUncovered(true, "closing");
    expectEditing(true, "Tr&ova", "closing");
    EXPECT_TRUE(togglePictureIs(Artwork::leftIco()));
    // The one Tab keystroke moved the focus on from the search box.
    EXPECT_EQ(form->focusWidget(), searchButton());

    // Acting on this click again would send another Tab and move the focus past the search button.
    toggle()->click();  // still at the left edge, but already closing
    EXPECT_EQ(form->focusWidget(), searchButton());
    // The way out halves the remaining distance in whole pixels, with halves rounded to the even
    // number: 39 gives 20, 5 gives 2 and 1 gives 0. Rounding halves up would keep 1 at 1, and the
    // slide would never end. The left edge is 624 less the distance.
    const int distance[] = {312, 156, 78, 39, 20, 10, 5, 2, 1, 0};
    const int left[] = {312, 468, 546, 585, 604, 614, 619, 622, 623, 624};
    for (size_t i = 0; i < std::size(distance); ++i) {
        if (i == 3)
            toggle()->click();
        search()->tick();
        const bool last = i + 1 == std::size(distance);
        const std::string where = "tick " + std::to_string(i + 1);
        EXPECT_EQ(st.ClosingDistance, distance[i]) << where;
        EXPECT_EQ(search()->frame()->x(), left[i]) << where;
        // On the way out the twips follow the pixels, so they are multiples of 15, whereas sliding
        // in counts in twips.
        EXPECT_EQ(search()->leftTwips(), left[i] * 15) << where;
        EXPECT_EQ(st.PanelClosing, !last) << where;
        EXPECT_FALSE(st.PanelOpening) << where;
        EXPECT_EQ(search()->timer()->isActive(), !last) << where;
        EXPECT_EQ(search()->panelVisible(), !last) << where;
        expectUncovered(true, where.c_str());
        expectEditing(true, "Tr&ova", where.c_str());
    }
    EXPECT_EQ(form->focusWidget(), searchButton());

    // Parked again: the next click slides it in once more.
    toggle()->click();
    EXPECT_TRUE(st.PanelOpening);
    // The first tick halves 9360 again, so nothing of the earlier slide is left over.
    search()->tick();
    EXPECT_EQ(search()->leftTwips(), 4680);
}

TEST_F(Search, TheCategoryShownWhenItSlidesInIsTheOneUncovered)
{
    ASSERT_TRUE(load());
    form->strip()->clickTab(kDemo);
    // The panel hides whichever category is shown, here Demo, and closing must bring back that one
    // and not the first.
    slideIn();
    EXPECT_FALSE(panel(kDemo)->isVisibleTo(form.get()));
    toggle()->click();
    EXPECT_TRUE(panel(kDemo)->isVisibleTo(form.get()));
    EXPECT_FALSE(panel(kReview)->isVisibleTo(form.get()));
}

const QString kFound = QStringLiteral(" elemento/i trovato/i nella sezione\r\n");

TEST_F(Search, ReportCountsEveryCategoryInTabOrder)
{
    writeCategory(kReview, {"Alpha", "alpha beta", "Gamma"});
    writeCategory(kDemo, {"Zeta"});
    writeCategory(kCheats, {"Caff\xE8"});
    ASSERT_TRUE(load());
    // The list is narrowed beforehand so that the check at the end can tell whether searching
    // everywhere disturbed it.
    panel(kReview)->findBox()->setText("gam");
    panel(kReview)->findButton()->click();
    ASSERT_EQ(listed(kReview), QStringList{"Gamma"});

    // Sections without a hit are left out of the report. The empty text matches every record,
    // which gives 3, 1 and 1, while "ALPHA" finds "Alpha" and "alpha beta" without regard to case.
    const struct {
        const char* text;
        QString report;
    } cases[] = {
        {"", " 3" + kFound + QStringLiteral("      «Review»\r\n") + " 1" + kFound + QStringLiteral("      «Demo»\r\n") +
                 " 1" + kFound + QStringLiteral("      «Cheats»\r\n")},
        {"ALPHA", " 2" + kFound + QStringLiteral("      «Review»\r\n")},
        {"zeta", " 1" + kFound + QStringLiteral("      «Demo»\r\n")},  // no singular
        {"2", " 1" + kFound + QStringLiteral("      «Review»\r\n")},   // the tag of record 3
        {"\u00C8", " 1" + kFound + QStringLiteral("      «Cheats»\r\n")},
        {"caff\u00E8", " 1" + kFound + QStringLiteral("      «Cheats»\r\n")},
        {"nulla", QStringLiteral("Nessun elemento trovato!")},
        {"\u4E2D", QStringLiteral("Nessun elemento trovato!")},  // no such character in the files
    };
    for (const auto& c : cases) {
        runSearch(QString::fromUtf8(c.text));
        EXPECT_EQ(search()->report(), c.report) << c.text;
        // The text box gives its lines back with \n, so the report's \r\n is turned into that
        // before comparing.
        EXPECT_EQ(child<QPlainTextEdit>("fndatxt2")->toPlainText(),
                  QString(c.report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << c.text;
        EXPECT_TRUE(searchButton()->isEnabled()) << c.text;
    }
    runSearch(QString(151, QLatin1Char(' ')));
    EXPECT_EQ(search()->report(), QStringLiteral("Nessun elemento trovato!"));
    EXPECT_TRUE(messages.empty());

    // Missing files were made empty and reported nowhere; the counts are fresh.
    for (const Category& c : CategoryTable())
        EXPECT_TRUE(dir.dataExists(QLatin1String(c.fileName))) << c.fileName;
    // Neither of these two tabs was opened, so the counts come from the search.
    EXPECT_EQ(catalogue.RecordCount(kCheats), 1);
    EXPECT_EQ(catalogue.RecordCount(kDemo), 1);
    // Slot 1 and the lists are untouched.
    EXPECT_EQ(catalogue.slotCategory(Catalogue::kShownSlot), kReview);
    // The search reads through a slot of its own and gives it up at the end, -1 meaning that it
    // holds no category.
    EXPECT_EQ(catalogue.slotCategory(Catalogue::kSearchSlot), -1);
    EXPECT_EQ(listed(kReview), QStringList{"Gamma"});
    EXPECT_EQ(model(kDemo)->rowCount(), 0);
}

TEST_F(Search, EnterInTheSearchBoxSearches)
{
    writeCategory(kDemo, {"Zeta"});
    ASSERT_TRUE(load());
    text1()->setText("zet");
    // Press and release are both sent, as a real keystroke would; the search has to start without
    // a click on the button.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(text1(), &key);
    }
    EXPECT_EQ(search()->report(), " 1" + kFound + QStringLiteral("      «Demo»\r\n"));
}

TEST_F(Search, UnreadableCategoriesAreNamedOnceAndTheOthersCounted)
{
    writeCategory(kReview, {"uno"});
    writeCategory(kCheats, {"uno"});
    ASSERT_TRUE(load());
    std::vector<bool> enabledDuringMessage;
    // This handler takes the place of the fixture's, so it has to record the messages itself; it
    // adds the state of the button while the box is up.
    Modal::setMessageHandler([&](const Modal::Message& m) {
        messages.push_back(m);
        enabledDuringMessage.push_back(searchButton()->isEnabled());
        return Modal::Answer::Ok;
    });
    // Both runs expect the same report: an unreadable category adds no line to it and does not
    // keep the others from being counted.
    const QString counted = " 1" + kFound + QStringLiteral("      «Review»\r\n") + " 1" + kFound +
                            QStringLiteral("      «Cheats»\r\n");

    ASSERT_TRUE(QDir().mkpath(dir.dataPath("Share.dat")));  // folders where the files should be
    runSearch("uno");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Critical);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Shareware")));
    EXPECT_EQ(search()->report(), counted);
    EXPECT_TRUE(searchButton()->isEnabled());

    messages.clear();
    ASSERT_TRUE(QFile::remove(dir.dataPath("Wads.dat")));  // made empty by the first search
    ASSERT_TRUE(QDir().mkpath(dir.dataPath("Wads.dat")));
    runSearch("uno");
    // Two unreadable categories still give one message, which names both.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Shareware")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Wads")));
    EXPECT_EQ(search()->report(), counted);
    // One entry for each search: the button is disabled while the message is up and enabled again
    // afterwards.
    EXPECT_EQ(enabledDuringMessage, (std::vector<bool>{false, false}));
    EXPECT_TRUE(searchButton()->isEnabled());
    EXPECT_EQ(catalogue.slotCategory(Catalogue::kShownSlot), kReview);
}

}  // namespace
