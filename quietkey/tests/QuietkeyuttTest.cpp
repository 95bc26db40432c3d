/*
 * Drives the button control through its public interface and with simulated mouse events, and
 * checks what it draws, reports and saves. The fixture registers the library in a temporary
 * registry, creates the control by class id in a window, and gives it a recording site. Tests then
 * act on the surface or its caption label and read the results from the control's line
 * coordinates, from grabbed pixels, or from the site's lists of notices and events. Those lists
 * keep growing, so tests clear them before the step they want to count.
 */
#include "RecordingSite.h"
#include "TemporaryRegistry.h"

#include "quietkey/ControlHost.h"
#include "quietkey/Hosting.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/PropertyBag.h"
#include "quietkey/Quietkeyutton.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <gtest/gtest.h>

using namespace quietkey;

namespace {

// The order counts: the tables of expected lines are indexed by position here, while the opposite
// side is looked up by enumerator value, so both must agree.
constexpr LineId AllLines[] = {LineId::Line1O, LineId::Line1N, LineId::Line1E, LineId::Line1S,
                               LineId::Line2O, LineId::Line2N, LineId::Line2E, LineId::Line2S};

// The line that takes the opposite side when the bevel is pressed.
LineId opposite(LineId line)
{
    // O swaps with E and N with S, within the same ring: Line1O goes to Line1E, never to a Line2
    // side.
    switch (line) {
    case LineId::Line1O: return LineId::Line1E;
    case LineId::Line1N: return LineId::Line1S;
    case LineId::Line1E: return LineId::Line1O;
    case LineId::Line1S: return LineId::Line1N;
    case LineId::Line2O: return LineId::Line2E;
    case LineId::Line2N: return LineId::Line2S;
    case LineId::Line2E: return LineId::Line2O;
    case LineId::Line2S: return LineId::Line2N;
    }
    return line;
}

// Gives each test a shown window with one freshly created control in it, created from an empty bag
// so that its properties have their defaults.
class QuietkeyuttTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before create, which looks the class up by its id. The registry member already
        // exists by now, so the registration lands in the temporary file.
        ASSERT_EQ(TemporaryRegistry::callServer("DllRegisterServer"), StatusOk);
        window.resize(300, 200);
        control = create({});
        ASSERT_NE(control, nullptr);
        window.show();
        // Drops whatever creating and showing the control reported, so that a test sees only the
        // notices it causes.
        site.notices.clear();
    }

    IQuietkeyutt* create(const PropertyBag& saved)
    {
        QString error;
        // The window becomes the parent, so a control made here lives until the window goes and no
        // test deletes it.
        IQuietkeyutt* created = ControlHost::createControl(Quietkeyutton::ClassId, &window, &site, saved, &error);
        EXPECT_NE(created, nullptr) << error.toStdString();
        return created;
    }

    QWidget* surface() { return control->widget(); }
    QLabel* label() { return surface()->findChild<QLabel*>(QStringLiteral("lblCaption")); }

    // One line is enough to tell the two states apart: Line1E is at x = width - 1 when raised and
    // moves to the left edge, x = 0, when pressed.
    void expectRaised()
    {
        EXPECT_FALSE(control->pressed());
        EXPECT_EQ(control->lineEnds(LineId::Line1E),
                  QLine(surface()->width() - 1, 0, surface()->width() - 1, surface()->height()));
    }

    // Declared first and so destroyed last: the environment is restored only after the window, the
    // control and the site are gone.
    TemporaryRegistry registry;
    RecordingSite site;  // outlives the window and so the control
    QWidget window;
    IQuietkeyutt* control = nullptr;
};

}  // namespace

TEST_F(QuietkeyuttTest, BevelAt20x10RaisedAndPressed)
{
    surface()->resize(20, 10);
    // Outer ring first, then the inner one a pixel further in. The right and bottom lines end one
    // past the last pixel, at y = 10 and x = 20, while the left and top lines stop at the corner
    // where those begin.
    const QLine raised[] = {{0, 0, 0, 9}, {0, 0, 19, 0}, {19, 0, 19, 10}, {0, 9, 20, 9},
                            {1, 1, 1, 8}, {1, 1, 18, 1}, {18, 1, 18, 9},  {1, 8, 19, 8}};
    // The same eight segments, swapped inside each ring: Line1O now has {19, 0, 19, 10}, which
    // Line1E had when raised.
    const QLine pressed[] = {{19, 0, 19, 10}, {0, 9, 20, 9}, {0, 0, 0, 9}, {0, 0, 19, 0},
                             {18, 1, 18, 9},  {1, 8, 19, 8}, {1, 1, 1, 8}, {1, 1, 18, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(control->lineEnds(AllLines[i]), raised[i]) << "raised line " << i;

    QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_TRUE(control->pressed());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(control->lineEnds(AllLines[i]), pressed[i]) << "pressed line " << i;

    QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(10, 5));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(control->lineEnds(AllLines[i]), raised[i]) << "raised again line " << i;
}

TEST_F(QuietkeyuttTest, PressedLinesTakeTheOppositeSidesAtAnySize)
{
    // At 4 by 4 the two rings fill the whole surface, with the inner one on pixels 1 and 2; 73 by
    // 17 adds odd numbers.
    for (const QSize size : {QSize(100, 36), QSize(73, 17), QSize(4, 4)}) {
        surface()->resize(size);
        QLine raised[8];
        for (int i = 0; i < 8; ++i)
            raised[i] = control->lineEnds(AllLines[i]);
        // Ties two raised lines to the real edges. Without this, the comparison below would also
        // pass if all eight lines were the same.
        EXPECT_EQ(raised[2], QLine(size.width() - 1, 0, size.width() - 1, size.height())) << size.width();
        EXPECT_EQ(raised[3], QLine(0, size.height() - 1, size.width(), size.height() - 1)) << size.width();

        QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(2, 2));
        for (int i = 0; i < 8; ++i) {
            const LineId line = AllLines[i];
            // The enumerator's value serves as index into raised, which was filled in the order of
            // AllLines. For Line1O the expected line is raised[2], that of Line1E.
            EXPECT_EQ(control->lineEnds(line), raised[static_cast<int>(opposite(line))])
                << size.width() << "x" << size.height() << " line " << i;
        }
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(2, 2));
    }
}

TEST_F(QuietkeyuttTest, LinesAreDrawnInTheirColoursUpToTheirEndPoints)
{
    // Distinct colours for the four roles, so that each pixel tells its line.
    QPalette palette = surface()->palette();
    // Raised, yellow is the outer left and top, black the outer right and bottom, white the inner
    // left and top, blue the inner right and bottom. A line keeps its colour when it changes
    // sides.
    palette.setColor(QPalette::Midlight, Qt::yellow);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Dark, Qt::blue);
    palette.setColor(QPalette::Button, Qt::gray);
    surface()->setPalette(palette);
    surface()->resize(20, 10);
    // At this size the label covers x from 3 to 17 and every row, so its text could change the
    // samples at (10, 0) and (10, 5).
    label()->hide();

    struct Pixel {
        QPoint at;
        Qt::GlobalColor raised;
        Qt::GlobalColor pressed;
    };
    // The corners show that an end point is not drawn: (19, 0) and (0, 9) have the colour of the
    // line that starts there, not of the one that ends there.
    const Pixel pixels[] = {
        {{0, 0}, Qt::yellow, Qt::black},  {{0, 5}, Qt::yellow, Qt::black},  {{10, 0}, Qt::yellow, Qt::black},
        {{19, 0}, Qt::black, Qt::yellow}, {{19, 9}, Qt::black, Qt::yellow}, {{0, 9}, Qt::black, Qt::yellow},
        {{1, 1}, Qt::white, Qt::blue},    {{18, 1}, Qt::blue, Qt::white},   {{1, 8}, Qt::blue, Qt::white},
        {{18, 8}, Qt::blue, Qt::white},   {{10, 5}, Qt::gray, Qt::gray},
    };
    const QImage raised = surface()->grab().toImage();
    QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(10, 5));
    const QImage pressed = surface()->grab().toImage();
    for (const Pixel& pixel : pixels) {
        EXPECT_EQ(raised.pixelColor(pixel.at), QColor(pixel.raised)) << pixel.at.x() << "," << pixel.at.y();
        EXPECT_EQ(pressed.pixelColor(pixel.at), QColor(pixel.pressed)) << pixel.at.x() << "," << pixel.at.y();
    }
}

TEST_F(QuietkeyuttTest, LabelIsPlacedBySizeAndStaysWhenPressed)
{
    struct Case {
        QSize size;
        QRect label;
    };
    // The label starts at x = 3 and is 5 pixels narrower than the surface, 95 for 100, which
    // leaves two columns free on the right for the bevel. Its height is 13 at each of these sizes.
    const Case cases[] = {
        {{20, 10}, {3, -2, 15, 13}},  // top (10 - 13) / 2 - 0.3 = -1.8
        {{100, 36}, {3, 10, 95, 13}},
        {{73, 17}, {3, 1, 68, 13}},
    };
    for (const Case& c : cases) {
        // The window is already shown, so the resize event arrives within this call and the label
        // has moved before the next line reads it.
        surface()->resize(c.size);
        EXPECT_EQ(label()->geometry(), c.label) << c.size.width() << "x" << c.size.height();
        QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(label()->geometry(), c.label);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(1, 1));
    }
    // No test step set an alignment, so this is the default one: centred across, at the top of the
    // label.
    EXPECT_EQ(label()->alignment(), Qt::AlignHCenter | Qt::AlignTop);
}

TEST_F(QuietkeyuttTest, AlignmentOutsideZeroToTwoIsRefusedWith380)
{
    // Starts from a value other than the default, so that a refused write which reset the property
    // would show. The notice of this write is then cleared.
    ASSERT_EQ(control->setAlignment(1), 0);
    site.notices.clear();
    for (const int value : {3, -1, 100}) {
        EXPECT_EQ(control->setAlignment(value), ErrorInvalidPropertyValue) << value;
        EXPECT_EQ(control->alignment(), 1) << value;
    }
    // A refused write must stay silent, since a notice would tell the host of a change that did
    // not happen.
    EXPECT_TRUE(site.notices.isEmpty());
    PropertyBag bag;
    control->save(bag);
    EXPECT_EQ(bag.read(QStringLiteral("alignment")), QVariant(1));

    for (const int value : {0, 1, 2}) {
        EXPECT_EQ(control->setAlignment(value), 0);
        EXPECT_EQ(control->alignment(), value);
    }
}

TEST_F(QuietkeyuttTest, EveryWriteReportsItsProperty)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    control->setForeColor(0x000000ffu);
    // The control is enabled already, and the write is still reported: a notice stands for a
    // write, not for a difference.
    control->setEnabled(true);
    control->setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
    control->setAlignment(1);
    control->setCaption(QStringLiteral("Ok"));
    control->setMouseIcon(icon);
    control->setMousePointer(99);
    // Names arrive in the order of the calls, one per write and in the spelling shown, not in the
    // bag's lower case.
    EXPECT_EQ(site.notices,
              (QStringList{"ForeColor", "Enabled", "Font", "Alignment", "Caption", "MouseIcon", "MousePointer"}));
    EXPECT_EQ(label()->text(), QStringLiteral("Ok"));
    // Red sits in the lowest byte of the colour number, so 0x000000ff gives (255, 0, 0).
    EXPECT_EQ(label()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label()->font(), QFont(QStringLiteral("DejaVu Serif"), 12));
    // With pointer 99 the cursor is the picture given as mouse icon; an equal cache key means that
    // it is the same pixmap.
    EXPECT_EQ(surface()->cursor().pixmap().cacheKey(), icon.cacheKey());
}

TEST_F(QuietkeyuttTest, DefaultsAreNotSavedAndEverythingElseRoundTrips)
{
    PropertyBag own;
    // The control's own save writes no size. The two extents in the bag below come back only
    // through ControlHost::saveControl.
    control->save(own);
    EXPECT_TRUE(own.isEmpty()) << own.toText().toStdString();
    // With no colour or font saved, the text takes the palette's button text colour and the
    // control takes the site's ambient font.
    EXPECT_EQ(label()->palette().color(QPalette::WindowText), surface()->palette().color(QPalette::ButtonText));
    EXPECT_EQ(control->font(), site.font);

    // None of these may equal its default, or it would not be written again. The order matters as
    // well, because the text forms compared at the end list the names in it.
    const PropertyBag saved{{"_extentx", 1931},
                            {"_extenty", 450},
                            {"forecolor", 0x00ff0000u},
                            {"enabled", false},
                            {"font", QFont(QStringLiteral("DejaVu Serif"), 12)},
                            {"alignment", 1},
                            {"caption", QStringLiteral("a [ Ctrl - ] ")},
                            {"mousepointer", 3}};
    IQuietkeyutt* loaded = create(saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->enabled());
    EXPECT_EQ(loaded->mousePointer(), 3);
    EXPECT_EQ(loaded->widget()->cursor().shape(), Qt::IBeamCursor);
    PropertyBag again;
    ControlHost::saveControl(*loaded, again);
    EXPECT_EQ(again, saved) << again.toText().toStdString();

    // Through the text form too, where the font travels as text.
    IQuietkeyutt* fromText = create(PropertyBag::fromText(saved.toText()));
    ASSERT_NE(fromText, nullptr);
    PropertyBag textAgain;
    ControlHost::saveControl(*fromText, textAgain);
    // Compares texts, not bags, because a font read from text is a string while one put in
    // directly is a QFont.
    EXPECT_EQ(textAgain.toText(), saved.toText());
}

TEST_F(QuietkeyuttTest, ClickingLeavesTheFocusWhereItWas)
{
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    auto* other = new QPushButton(QStringLiteral("other"), &form);
    layout->addWidget(edit);
    layout->addWidget(other);
    IQuietkeyutt* button = ControlHost::createControl(Quietkeyutton::ClassId, &form, &site, {}, nullptr);
    ASSERT_NE(button, nullptr);
    layout->addWidget(button->widget());
    form.show();
    form.activateWindow();
    // Qt reports a focus widget only while a window of the application is active, so the focus
    // checks have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    edit->setText(QStringLiteral("typed"));
    edit->setSelection(1, 3);
    ASSERT_EQ(QApplication::focusWidget(), edit);

    QTest::mouseClick(button->widget(), Qt::LeftButton);
    QTest::mouseClick(button->widget()->findChild<QLabel*>(QStringLiteral("lblCaption")), Qt::LeftButton);
    // This sends the double-click event alone, so the release that ends it has to follow by hand.
    QTest::mouseDClick(button->widget(), Qt::LeftButton);
    QTest::mouseRelease(button->widget(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Three characters from position 1 of "typed": the clicks left the selection as it was.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ype"));
    // One click on the surface and one on the label; the release after the double-click adds no
    // third.
    EXPECT_EQ(site.eventIds().count(Quietkeyutton::Click), 2);
    EXPECT_EQ(site.eventIds().count(Quietkeyutton::DblClick), 1);

    // The same click on an ordinary button does take the focus.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), other);
}

TEST_F(QuietkeyuttTest, ClicksOnSurfaceAndLabelRaiseTheSameEventsInHostUnits)
{
    struct Case {
        const char* where;
        bool onLabel;
        QPoint at;       // within the widget clicked
        QPointF hostAt;  // in the site's twips, from the control's corner
    };
    // The label's position is added before the conversion: (5, 2) in a label at (3, 10) is (8, 12)
    // on the control, so (120, 180) in twips.
    const Case cases[] = {
        {"surface", false, {50, 30}, {750, 450}},
        {"label", true, {5, 2}, {(3 + 5) * 15, (10 + 2) * 15}},
    };
    for (const Case& c : cases) {
        site.events.clear();
        QWidget* target = c.onLabel ? static_cast<QWidget*>(label()) : surface();
        QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, c.at);
        ASSERT_EQ(site.eventIds(), (QList<int>{Quietkeyutton::MouseDown, Quietkeyutton::MouseUp, Quietkeyutton::Click}))
            << c.where;
        // The first two events, MouseDown and MouseUp, carry the same four arguments: button,
        // modifier mask, x and y. Click, the third, carries none.
        for (int i = 0; i < 2; ++i) {
            const QVariantList& args = site.events[i].args;
            ASSERT_EQ(args.size(), 4);
            EXPECT_EQ(args[0], QVariant::fromValue<qint16>(LeftButton)) << c.where;
            EXPECT_EQ(args[1], QVariant::fromValue<qint16>(ShiftMask | CtrlMask)) << c.where;
            EXPECT_EQ(args[2], QVariant::fromValue(float(c.hostAt.x()))) << c.where;
            EXPECT_EQ(args[3], QVariant::fromValue(float(c.hostAt.y()))) << c.where;
        }
        EXPECT_TRUE(site.events[2].args.isEmpty());
        expectRaised();

        // A double-click reaches widgets as press, release, double-click, release.
        site.events.clear();
        QTest::mouseClick(target, Qt::LeftButton, {}, c.at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, c.at);
        // The double-click itself does not press the bevel, although its release still raises
        // MouseUp.
        EXPECT_FALSE(control->pressed());
        QTest::mouseRelease(target, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(site.eventIds(), (QList<int>{Quietkeyutton::MouseDown, Quietkeyutton::MouseUp, Quietkeyutton::Click,
                                               Quietkeyutton::DblClick, Quietkeyutton::MouseUp}))
            << c.where;
        expectRaised();

        site.events.clear();
        QTest::mouseMove(target, c.at);
        ASSERT_EQ(site.eventIds(), QList<int>{Quietkeyutton::MouseMove}) << c.where;
        EXPECT_EQ(site.events[0].args[2], QVariant::fromValue(float(c.hostAt.x()))) << c.where;
    }
}

TEST_F(QuietkeyuttTest, PressStaysUntilReleaseWhereverThePointerGoes)
{
    QTest::mousePress(surface(), Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(site.eventIds(), QList<int>{Quietkeyutton::MouseDown});
    EXPECT_EQ(site.events[0].args[0], QVariant::fromValue<qint16>(RightButton));
    EXPECT_TRUE(control->pressed());

    // Built by hand to say that the right button is held during the move: no button changed, so
    // the first argument is NoButton and the second holds RightButton.
    QMouseEvent away(QEvent::MouseMove, QPointF(250, 10), surface()->mapToGlobal(QPointF(250, 10)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(surface(), &away);
    EXPECT_EQ(site.eventIds().last(), Quietkeyutton::MouseMove);
    EXPECT_EQ(site.events.last().args[0], QVariant::fromValue<qint16>(RightButton));
    EXPECT_TRUE(control->pressed());

    // A right-button release here raises MouseUp without a Click and lets the bevel up.
    QTest::mouseRelease(surface(), Qt::RightButton, {}, QPoint(250, 10));
    EXPECT_EQ(site.eventIds(),
              (QList<int>{Quietkeyutton::MouseDown, Quietkeyutton::MouseMove, Quietkeyutton::MouseUp}));
    expectRaised();
}

TEST_F(QuietkeyuttTest, DisabledControlTakesNoMouseInput)
{
    control->setEnabled(false);
    // The label is a widget of its own that receives events directly, so both targets must ignore
    // them.
    for (QWidget* target : {surface(), static_cast<QWidget*>(label())}) {
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(4, 4));
        expectRaised();
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseMove(target, QPoint(5, 5));
    }
    EXPECT_TRUE(site.events.isEmpty());
    expectRaised();

    // Shows that the silence above came from the disabled state and that enabling brings the
    // events back.
    control->setEnabled(true);
    QTest::mouseClick(label(), Qt::LeftButton);
    EXPECT_EQ(site.eventIds().last(), Quietkeyutton::Click);
}

// What a screen reader finds: a push button named by its caption, which it
// can press although the control never takes the focus.
TEST_F(QuietkeyuttTest, AssistiveTechnologiesSeeAPushButtonTheyCanPress)
{
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    layout->addWidget(edit);
    IQuietkeyutt* button = ControlHost::createControl(Quietkeyutton::ClassId, &form, &site, {}, nullptr);
    ASSERT_NE(button, nullptr);
    layout->addWidget(button->widget());
    button->setCaption(QStringLiteral("a [ Ctrl - ] "));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    site.events.clear();

    // Qt's accessibility cache owns the interface, so the test must not delete it; the same
    // pointer serves for all the checks below.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button->widget());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::PushButton);
    // The caption's trailing space is trimmed from the name.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("a [ Ctrl - ]"));
    EXPECT_FALSE(iface->state().focusable);
    EXPECT_EQ(iface->childCount(), 0);  // the caption is the name, not a text of its own
    // An accessible name set on the widget takes precedence over the caption.
    button->widget()->setAccessibleName(QStringLiteral("Minuscole"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Minuscole"));

    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The action raises Click at once and alone, with no MouseDown or MouseUp, since no mouse took
    // part.
    EXPECT_EQ(site.eventIds(), QList<int>{Quietkeyutton::Click});
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(button->pressed());

    button->setEnabled(false);
    site.events.clear();
    EXPECT_TRUE(iface->state().disabled);
    // Assistive technology must not get past the disabled state: the action is called, but no
    // event follows.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(site.events.isEmpty());
}
