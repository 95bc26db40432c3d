// The entry dialog through UpdateF: filling, answering, and the typing
// aids, driven by key and mouse events on the real widgets of the shown,
// active dialog.
#include "support/FormFixture.h"
#include "support/QuietkeyLibrary.h"

#include "dialogs/UpdateForm.h"
#include "presentation/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

// Points the control registry at a file of the test's own, which stays empty
// unless the built quiet button library registers itself there.
class ScopedRegistry {
public:
    // The members are initialised in the order of their declaration, all before the body runs, so
    // the old value is read before qputenv replaces it. An unset variable and an empty one both
    // read as an empty array; `hadPrevious_` tells them apart for the destructor.
    ScopedRegistry()
        : previous_(qgetenv("QUIETKEY_REGISTRY")), hadPrevious_(qEnvironmentVariableIsSet("QUIETKEY_REGISTRY"))
    {
        qputenv("QUIETKEY_REGISTRY", dir_.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    }
    ~ScopedRegistry()
    {
        if (hadPrevious_)
            qputenv("QUIETKEY_REGISTRY", previous_);
        else
            qunsetenv("QUIETKEY_REGISTRY");
    }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    // Destroyed only after the destructor's body has run, so the variable stops naming this folder
    // before the folder is deleted.
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// The arguments of one UpdateF call.
struct Offer {
    // Picks the layout, 0 to 4, and so the index of the boxes a test must use: with kind 2 the
    // title is txtuptitle(2). The category is a separate field and does not follow it.
    qint16 kind = 0;
    QString heading = QStringLiteral("Inserimento Review");
    QString title;
    QString number;
    QString numberLabel = QStringLiteral("Numero ZQK");
    QString vote;
    QString publisher;
    QString note;
    qint16 check = 0;
    CategoryIndex category = kReview;
    UpdateForm::Purpose purpose = UpdateForm::Purpose::Add;
};

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

QWidget* focused()
{
    return QApplication::focusWidget();
}

// The text area of a QPlainTextEdit is its viewport, a child widget, and that is where mouse
// events have to go. Keys, by contrast, are sent to the edit itself.
void click(QWidget* w)
{
    if (auto* note = qobject_cast<QPlainTextEdit*>(w))
        w = note->viewport();
    QTest::mouseClick(w, Qt::LeftButton);
}

// Types keys one by one: '\b' is Backspace, '\x0e' Ctrl+N, anything else as typed.
void type(QWidget* w, const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == u'\x0e')
            QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
        else
            QTest::keyClicks(w, QString(c));
    }
}

// The box must be a QLineEdit or a QPlainTextEdit, as the second cast is unchecked. QTextCursor
// gives a line break in a selection as a paragraph separator; turning it back into '\n' lets the
// result be compared with toPlainText().
QString selected(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->selectedText();
    return static_cast<QPlainTextEdit*>(box)->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

QColor colourOf(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

class UpdateFormTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(load());
    }

    // The tests about the case buttons rely on the dialog being built at the first call of this:
    // what they register or reset has to come before it.
    UpdateForm* dialog() { return form->updateForm(); }
    Modulo1& state() { return form->state(); }

    static void showActive(QWidget* d)
    {
        d->show();
        d->activateWindow();
        // Focus and selection depend on activation, so `user` must not act before the window is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // Headless, the dialog's window stays the focus window across a hide,
        // so the widgets never hear of its second activation: tell them.
        if (QApplication::activeWindow() != d)
            setActiveWindow(d);
    }

    // As when the user switches to another program (null) and back.
    static void setActiveWindow(QWidget* w)
    {
        // The call is deprecated in Qt, and the warning is silenced around this one line only.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(w);
        QT_WARNING_POP
    }

    // Calls UpdateF as a command would; `user` acts while the dialog is on
    // screen and active, and should end by pressing one of its buttons.
    bool open(const Offer& o, const std::function<void(UpdateForm*)>& user)
    {
        state().CurrentFormKind = o.kind;
        // The handler holds `user` by reference, so it serves this call alone. A showing that does
        // not go through open() needs a handler of its own, as in the reshow test.
        Modal::setDialogHandler([&](QDialog* d) {
            showActive(d);
            user(qobject_cast<UpdateForm*>(d));
        });
        return form->updateForm()
            ->UpdateF({.TipoForm = o.kind,
                       .TitoloFrame = o.heading,
                       .TitleUp = o.title,
                       .NumbUp = o.number,
                       .NumbTUp = o.numberLabel,
                       .VotoUp = o.vote,
                       .CasaUp = o.publisher,
                       .NoteUp = o.note,
                       .ChkUpF = o.check,
                       .category = o.category,
                       .purpose = o.purpose})
            .accepted;
    }

    // Made with the fixture, before SetUp() loads the form, so the lookup of the button library
    // already goes to the test's own file and not to the one of the machine.
    ScopedRegistry registry;
};

// Ctrl with a letter or sign gives a control code, which is the character code less 64: N is 78,
// so 14, and "]" is 93, so 29. Without Ctrl the code is that of the character, as 43 for "+". Keys
// with no code for the handlers, such as Esc, Tab, arrows and Alt combinations, give 0.
TEST(KeyPressCode, MapsKeysToTheCodesTheHandlersKnow)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Ctrl+N appears twice, once with the control character as its text and once with "n": the
    // code must be 14 either way, so it cannot be taken from the text alone.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        int code;
    } cases[] = {
        {Qt::Key_Plus, ctrl, QStringLiteral("+"), 29},             // Italian "+" key
        {Qt::Key_BracketRight, ctrl, QStringLiteral("\x1d"), 29},  // the same key on a US layout
        {Qt::Key_Equal, ctrl, QStringLiteral("="), 29},            // the US "+" key
        {Qt::Key_Plus, ctrl | Qt::KeypadModifier, QStringLiteral("+"), 29},
        {Qt::Key_Minus, ctrl, QStringLiteral("-"), 31},
        {Qt::Key_N, ctrl, QStringLiteral("\x0e"), 14},
        {Qt::Key_N, ctrl, QStringLiteral("n"), 14},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), 8},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 13},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), 13},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 32},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), 65},
        {Qt::Key_Egrave, Qt::NoModifier, QStringLiteral("è"), 0xE8},
        {Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), 43},
        {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), 0},
        {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), 0},
        {Qt::Key_Left, Qt::NoModifier, QString(), 0},
        {Qt::Key_K, Qt::AltModifier, QStringLiteral("k"), 0},
    };
    for (const auto& c : cases) {
        // The event is built by hand, so the text of either keyboard can be tried whatever layout
        // the machine has.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(keyPressCode(&event), c.code) << "key " << c.key << " text " << c.text.toStdString();
    }
}

TEST_F(UpdateFormTest, LayoutsHaveTheirMembersAtTheirPlaces)
{
    UpdateForm* f = dialog();
    EXPECT_EQ(f->objectName(), QStringLiteral("UpdateForm"));
    // At 15 twips to the pixel, the bar's 6735 twips are 449 pixels, and the lower edge of the
    // buttons, 5220 + 495 = 5715, is 381. The buttons thus end at the dialog's edge.
    EXPECT_EQ(f->size(), QSize(449, 381));
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f->MoveUpFormPicture()->objectName(), QStringLiteral("MoveUpFormPicture"));
    EXPECT_EQ(f->MoveUpFormPicture()->geometry(), twipRect(0, 0, 6735, 195));
    EXPECT_EQ(f->okupdatebutt()->text(), QStringLiteral("O&K"));
    EXPECT_EQ(f->okupdatebutt()->geometry(), twipRect(1800, 5220, 2475, 495));
    EXPECT_EQ(f->CancelUpdateButt()->text(), QStringLiteral("&Annulla"));
    EXPECT_EQ(f->CancelUpdateButt()->geometry(), twipRect(4260, 5220, 2475, 495));
    // A default or auto-default button would be pressed by Enter in a line edit. With none, Enter
    // is free to move on to the next box.
    for (QPushButton* b : f->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->objectName().toStdString();

    // The number box is half as wide where a vote stands beside it, and full otherwise.
    const QRect half = twipRect(120, 1440, 3255, 405), full = twipRect(120, 1440, 6495, 405);
    // Both notes end at the same height, 3120 + 1725 = 2280 + 2565 = 4845. The higher one starts
    // where the layouts without a publisher have room.
    const QRect noteLow = twipRect(120, 3120, 6495, 1725), noteHigh = twipRect(120, 2280, 6495, 2565);
    const struct {
        QRect number;
        bool vote, publisher;
        const char* check;
        QRect checkAt, note, counter;
    } layouts[] = {
        {half, true, true, "Recensione in breve", twipRect(4800, 360, 1815, 255), noteLow,
         twipRect(5160, 2940, 960, 195)},
        {full, false, true, nullptr, {}, noteLow, twipRect(5160, 2940, 960, 195)},
        {half, true, true, nullptr, {}, noteLow, twipRect(5160, 2940, 960, 195)},
        {full, false, false, "Gioco di copertina del CD", twipRect(4500, 360, 2115, 255), noteHigh,
         twipRect(5160, 2100, 960, 195)},
        {full, false, false, nullptr, {}, noteHigh, twipRect(5160, 2100, 960, 195)},
    };
    // A row's place in the table is the layout number, so the order of the rows must not change.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& l = layouts[k];
        const QString index = QStringLiteral("(%1)").arg(k);
        // Looks the control up by its object name, such as "txtupvoto(2)". Where a layout lacks
        // the control, both the lookup and the accessor give null, so the comparisons below hold
        // for absent controls too.
        auto named = [&](const char* array) { return f->findChild<QWidget*>(QString::fromLatin1(array) + index); };
        EXPECT_EQ(named("frup"), f->frup(k));
        EXPECT_EQ(f->frup(k)->geometry(), twipRect(0, 180, 6735, 4995));
        // The five frames lie on the same spot; they stay hidden until UpdateF shows one of them.
        EXPECT_TRUE(f->frup(k)->isHidden());
        EXPECT_EQ(named("txtuptitle"), f->txtuptitle(k));
        EXPECT_EQ(f->txtuptitle(k)->geometry(), twipRect(120, 600, 6495, 405));
        EXPECT_EQ(named("labupnumb"), f->labupnumb(k));
        EXPECT_EQ(named("txtupnumb"), f->txtupnumb(k));
        EXPECT_EQ(f->txtupnumb(k)->geometry(), l.number);
        EXPECT_EQ(named("txtupvoto"), f->txtupvoto(k));
        EXPECT_EQ(f->txtupvoto(k) != nullptr, l.vote);
        if (l.vote) {
            EXPECT_EQ(f->txtupvoto(k)->geometry(), twipRect(3360, 1440, 3255, 405));
        }
        EXPECT_EQ(named("txtupcasa"), f->txtupcasa(k));
        EXPECT_EQ(f->txtupcasa(k) != nullptr, l.publisher);
        EXPECT_EQ(named("chkup"), f->chkup(k));
        // An ASSERT, because the block below uses the check box without testing for null again.
        ASSERT_EQ(f->chkup(k) != nullptr, l.check != nullptr);
        if (l.check) {
            EXPECT_EQ(f->chkup(k)->text(), QString::fromUtf8(l.check));
            // At its place, grown leftwards only as far as its caption needs.
            const QRect at = f->chkup(k)->geometry();
            EXPECT_EQ(at.right(), l.checkAt.right());
            EXPECT_EQ(at.top(), l.checkAt.top());
            EXPECT_EQ(at.height(), l.checkAt.height());
            EXPECT_LE(at.left(), l.checkAt.left());
            EXPECT_GE(at.width(), f->chkup(k)->sizeHint().width());
        }
        EXPECT_EQ(named("txtupnote"), f->txtupnote(k));
        EXPECT_EQ(f->txtupnote(k)->geometry(), l.note);
        EXPECT_EQ(named("LABELCOUNT"), f->LABELCOUNT(k));
        EXPECT_EQ(f->LABELCOUNT(k)->geometry(), l.counter);
        EXPECT_EQ(f->LABELCOUNT(k)->text(), QStringLiteral("0"));
    }
}

TEST_F(UpdateFormTest, UpdateFFillsTheLayoutAndTheBoxesKeepWhatWasTyped)
{
    Offer o;
    o.heading = QStringLiteral("Modifica Review");
    o.title = QStringLiteral("Doom");
    o.number = QStringLiteral(" 12");
    o.vote = QStringLiteral(" 3 ");
    o.publisher = QStringLiteral("id Software");
    o.note = QStringLiteral("riga\r\nseconda");  // the stored form of a line break
    o.check = 0;                                 // the stored flag beats the vote rule
    const bool accepted = open(o, [](UpdateForm* f) {
        // Only the frame of the kind asked for is on screen; the other four stay hidden.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(f->frup(k)->isVisible(), k == 0) << k;
        EXPECT_EQ(f->frup(0)->title(), QStringLiteral("Modifica Review"));
        EXPECT_EQ(f->txtuptitle(0)->text(), QStringLiteral("Doom"));
        // The blanks around the number and the vote are taken off when the boxes are filled: " 12"
        // shows as "12" and " 3 " as "3".
        EXPECT_EQ(f->txtupnumb(0)->text(), QStringLiteral("12"));
        EXPECT_EQ(f->labupnumb(0)->text(), QStringLiteral("Numero ZQK"));
        EXPECT_EQ(f->txtupvoto(0)->text(), QStringLiteral("3"));
        EXPECT_EQ(f->txtupcasa(0)->text(), QStringLiteral("id Software"));
        EXPECT_EQ(f->txtupnote(0)->toPlainText(), QStringLiteral("riga\nseconda"));
        // The line break counts as two, as in the stored form: 4 for "riga", 2 for the break and 7
        // for "seconda" make 13, although the box itself holds a single '\n'.
        EXPECT_EQ(f->LABELCOUNT(0)->text(), QStringLiteral("13"));
        EXPECT_FALSE(f->chkup(0)->isChecked());
        QTest::keyClicks(f->txtuptitle(0), QStringLiteral("Quake"));  // replaces the selected title
        click(f->okupdatebutt());
        EXPECT_TRUE(f->isHidden());
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(state().DialogAccepted);
    // The dialog is hidden but its boxes keep their text, which is how a caller gets at what the
    // user typed once UpdateF has returned.
    EXPECT_EQ(dialog()->txtuptitle(0)->text(), QStringLiteral("Quake"));
    EXPECT_TRUE(dialog()->frup(0)->isHidden());
}

TEST_F(UpdateFormTest, CheckBoxFollowsTheFlagPassedWhateverTheVote)
{
    // The flag wins in both directions: a vote of 9, outside the range that ticks the box, comes
    // with a tick, and a vote of 3, inside it, without one. Only layouts 0 and 3 have a check box.
    const struct {
        qint16 kind;
        const char* vote;
        qint16 flag;
        bool ticked;
    } cases[] = {
        {0, "9", -1, true}, {0, "3", 0, false}, {0, "", -1, true},
        {3, "", -1, true},  {3, "", 0, false},  {3, "", 1, true},  // a stray value: set, where the user can clear it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " vote " << c.vote << " flag " << c.flag);
        Offer o;
        o.kind = c.kind;
        o.vote = QString::fromLatin1(c.vote);
        o.check = c.flag;
        open(o, [&](UpdateForm* f) {
            EXPECT_EQ(f->chkup(c.kind)->isChecked(), c.ticked);
            click(f->CancelUpdateButt());
        });
    }
}

TEST_F(UpdateFormTest, EveryWayOutButOkIsAnnulla)
{
    // Each way acts on the open dialog and must leave it hidden. The keys are tried on the title
    // and on the note separately, since a line edit and a text edit handle keys by themselves in
    // different ways.
    const struct {
        const char* way;
        std::function<void(UpdateForm*)> act;
        bool accepted;
    } ways[] = {
        {"O&K", [](UpdateForm* f) { click(f->okupdatebutt()); }, true},
        {"&Annulla", [](UpdateForm* f) { click(f->CancelUpdateButt()); }, false},
        {"Enter on a focused O&K",
         [](UpdateForm* f) {
             f->okupdatebutt()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(f->okupdatebutt(), Qt::Key_Return);
         },
         true},
        {"Enter on a focused &Annulla",
         [](UpdateForm* f) {
             f->CancelUpdateButt()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(f->CancelUpdateButt(), Qt::Key_Enter, Qt::KeypadModifier);
         },
         false},
        {"Esc in the title", [](UpdateForm* f) { QTest::keyClick(f->txtuptitle(1), Qt::Key_Escape); }, false},
        {"Esc in the note", [](UpdateForm* f) { QTest::keyClick(f->txtupnote(1), Qt::Key_Escape); }, false},
        {"window closed", [](UpdateForm* f) { f->close(); }, false},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Set to the opposite of what is expected, so a way out that forgets to write the flag is
        // noticed.
        state().DialogAccepted = !w.accepted;
        Offer o;
        o.kind = 1;
        o.title = QStringLiteral("vecchio");
        const bool answer = open(o, [&](UpdateForm* f) {
            QTest::keyClicks(f->txtuptitle(1), QStringLiteral("nuovo"));
            type(f->txtupnote(1), QStringLiteral("nota"));
            w.act(f);
            EXPECT_TRUE(f->isHidden());
        });
        EXPECT_EQ(answer, w.accepted);
        EXPECT_EQ(state().DialogAccepted, w.accepted);
        // Cancelling does not put the old text back: "nuovo" stays in the box in place of
        // "vecchio", whichever way the dialog was left.
        EXPECT_EQ(dialog()->txtuptitle(1)->text(), QStringLiteral("nuovo"));
        EXPECT_EQ(dialog()->txtupnote(1)->toPlainText(), QStringLiteral("nota"));
    }
}

TEST_F(UpdateFormTest, ReshowOffersWhatWasTypedAgain)
{
    Offer o;
    o.kind = 2;
    o.number = QStringLiteral("7");
    ASSERT_TRUE(open(o, [](UpdateForm* f) {
        click(f->txtupnumb(2));
        // The click has selected the "7" that was offered, so the typed number replaces it instead
        // of being added to it.
        QTest::keyClicks(f->txtupnumb(2), QStringLiteral("70000"));
        click(f->okupdatebutt());
    }));

    // reshow() takes no arguments and does not go through open(), so the handler is installed
    // here. The layout and the texts are those of the last UpdateF call.
    Modal::setDialogHandler([this](QDialog* d) {
        showActive(d);
        UpdateForm* f = dialog();
        EXPECT_TRUE(f->frup(2)->isVisible());
        EXPECT_EQ(f->txtupnumb(2)->text(), QStringLiteral("70000"));
        // The focus was last moved to the number box and then the dialog was closed with a button,
        // yet the new showing starts in the title.
        EXPECT_EQ(focused(), f->txtuptitle(2));
        click(f->CancelUpdateButt());
    });
    EXPECT_FALSE(dialog()->reshow().accepted);
    EXPECT_EQ(dialog()->txtupnumb(2)->text(), QStringLiteral("70000"));
}

TEST_F(UpdateFormTest, EachShowingStartsInTheTitleWithItAllSelected)
{
    for (qint16 k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        Offer o;
        o.kind = k;
        o.title = QStringLiteral("Titolo %1").arg(k);
        o.note = QStringLiteral("nota");
        open(o, [&](UpdateForm* f) {
            EXPECT_EQ(focused(), f->txtuptitle(k));
            EXPECT_EQ(f->txtuptitle(k)->selectedText(), o.title);
            // LastFocusKind says which box of a layout was entered and LastFocusIndex which layout
            // it belongs to; the case commands need both to find their box.
            EXPECT_EQ(state().LastFocusKind, UpdateForm::TitleBox);
            EXPECT_EQ(state().LastFocusIndex, k);
            click(f->txtupnote(k));  // the next showing must not start here
            EXPECT_EQ(focused(), f->txtupnote(k));
            click(f->okupdatebutt());
        });
    }
}

TEST_F(UpdateFormTest, ComingBackFromAnotherProgramLeavesFocusAndSelectionAlone)
{
    Offer o;
    o.kind = 1;
    o.publisher = QStringLiteral("Casa");
    open(o, [](UpdateForm* f) {
        QLineEdit* publisher = f->txtupcasa(1);
        click(publisher);
        // The click selected the whole of "Casa". Placing the caret at 2 drops that selection and
        // leaves a position that is neither end, so a fresh selection or a moved caret would show.
        publisher->setCursorPosition(2);
        // Takes the activation away and gives it back without hiding the dialog. This must not
        // count as a new showing, which would go to the title.
        setActiveWindow(nullptr);
        setActiveWindow(f);
        EXPECT_EQ(focused(), publisher);
        EXPECT_FALSE(publisher->hasSelectedText());
        EXPECT_EQ(publisher->cursorPosition(), 2);
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, TabbingOrClickingIntoABoxSelectsItAndRemembersIt)
{
    Offer o;
    o.kind = 2;
    o.title = QStringLiteral("Titolo");
    o.number = QStringLiteral("12");
    o.vote = QStringLiteral("4");
    o.publisher = QStringLiteral("Casa");
    o.note = QStringLiteral("prima\nseconda");
    open(o, [&](UpdateForm* f) {
        const struct {
            QWidget* box;
            qint16 kind;
            QString text;
        } order[] = {
            {f->txtupnumb(2), UpdateForm::NumberBox, o.number},
            {f->txtupvoto(2), UpdateForm::VoteBox, o.vote},
            {f->txtupcasa(2), UpdateForm::PublisherBox, o.publisher},
            {f->txtupnote(2), UpdateForm::NoteBox, o.note},
        };
        for (const auto& next : order) {
            // The key goes to whatever has the focus, so one wrong step makes the later ones fail
            // as well.
            QTest::keyClick(focused(), Qt::Key_Tab);
            EXPECT_EQ(focused(), next.box);
            EXPECT_EQ(selected(next.box), next.text);
            EXPECT_EQ(state().LastFocusKind, next.kind);
            EXPECT_EQ(state().LastFocusIndex, 2);
        }
        for (const auto& box : order) {
            // Going back to the title first makes the click on the box a real change of focus,
            // even for the note, which still has it when this loop starts.
            click(f->txtuptitle(2));
            click(box.box);
            EXPECT_EQ(selected(box.box), box.text);
            EXPECT_EQ(state().LastFocusKind, box.kind);
        }
        click(f->txtuptitle(2));
        // The title was selected by the click, so one typed letter replaces "Titolo" altogether.
        QTest::keyClicks(f->txtuptitle(2), QStringLiteral("x"));
        EXPECT_EQ(f->txtuptitle(2)->text(), QStringLiteral("x"));
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, EnterMovesOnLikeTabAndNeverClosesTheDialog)
{
    Offer o;
    open(o, [](UpdateForm* f) {
        const struct {
            QWidget* from;
            QWidget* to;
        } steps[] = {
            {f->txtuptitle(0), f->txtupnumb(0)},
            {f->txtupnumb(0), f->txtupvoto(0)},
            {f->txtupvoto(0), f->txtupcasa(0)},
            {f->txtupcasa(0), f->txtupnote(0)},
        };
        for (const auto& s : steps) {
            // Each step starts with its own click, so it does not depend on where the step before
            // has ended.
            click(s.from);
            QTest::keyClick(s.from, Qt::Key_Return);
            EXPECT_EQ(focused(), s.to) << s.from->objectName().toStdString();
            EXPECT_TRUE(f->isVisible());
        }
        // On the check box too, the last of the layout, so Enter goes on to the buttons.
        f->chkup(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->chkup(0), Qt::Key_Return);
        EXPECT_EQ(focused(), f->okupdatebutt());
        // Return moves the focus and must not toggle the box on its way.
        EXPECT_FALSE(f->chkup(0)->isChecked());
        click(f->txtupnote(0));
        QTest::keyClicks(f->txtupnote(0), QStringLiteral("a"));
        QTest::keyClick(f->txtupnote(0), Qt::Key_Enter);  // a line break there
        QTest::keyClicks(f->txtupnote(0), QStringLiteral("b"));
        EXPECT_EQ(f->txtupnote(0)->toPlainText(), QStringLiteral("a\nb"));
        EXPECT_TRUE(f->isVisible());
        click(f->okupdatebutt());
    });
}

// Tab follows the boxes as the eye reads them, the check box last: a vote
// typed after ticking the box by hand would otherwise clear the tick, and a
// number typed after the title would land in the check box.
TEST_F(UpdateFormTest, TabGoesTheWayTheBoxesReadWithTheCheckBoxLast)
{
    const struct {
        qint16 kind;
        // The accessors return different widget types, so each is wrapped in a lambda that gives a
        // QWidget*. The lambdas capture nothing and therefore convert to plain function pointers,
        // taking the dialog and the layout number.
        std::vector<QWidget* (*)(UpdateForm*, int)> order;
    } layouts[] = {
        {0,
         {[](UpdateForm* f, int k) -> QWidget* { return f->txtupnumb(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->txtupvoto(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->txtupcasa(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->txtupnote(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->chkup(k); },
          [](UpdateForm* f, int) -> QWidget* { return f->okupdatebutt(); },
          [](UpdateForm* f, int) -> QWidget* { return f->CancelUpdateButt(); }}},
        {3,
         {[](UpdateForm* f, int k) -> QWidget* { return f->txtupnumb(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->txtupnote(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->chkup(k); },
          [](UpdateForm* f, int) -> QWidget* { return f->okupdatebutt(); }}},
        {4,
         {[](UpdateForm* f, int k) -> QWidget* { return f->txtupnumb(k); },
          [](UpdateForm* f, int k) -> QWidget* { return f->txtupnote(k); },
          [](UpdateForm* f, int) -> QWidget* { return f->okupdatebutt(); }}},
    };
    for (const auto& l : layouts) {
        Offer o;
        o.kind = l.kind;
        open(o, [&](UpdateForm* f) {
            // The title is the starting point and is not listed in `order`, whose first entry is
            // where the first Tab leads.
            EXPECT_EQ(focused(), f->txtuptitle(l.kind));
            for (auto next : l.order) {
                QTest::keyClick(focused(), Qt::Key_Tab);
                EXPECT_EQ(focused(), next(f, l.kind)) << l.kind;
            }
            click(f->CancelUpdateButt());
        });
    }
    // Ticked by hand, then a vote of 6 typed: the vote comes first now, so the
    // rule runs before the user's tick, which stays.
    Offer o;
    open(o, [](UpdateForm* f) {
        // Two Tabs lead from the title past the number to the vote. The 6 lies outside 1 to 5, so
        // the box stays clear, and three more Tabs, past the publisher and the note, reach it.
        // Space can then tick it, which it would undo had the vote ticked it already.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("6"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), f->chkup(0));
        QTest::keyClick(focused(), Qt::Key_Space);
        EXPECT_TRUE(f->chkup(0)->isChecked());
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, BlanksAreRefusedInNumberAndVoteOnlyWhenTyped)
{
    using Box = QLineEdit* (UpdateForm::*)(int) const;
    // Blanks are the only thing refused: " 1 2 " becomes "12", while "-1.5e+2a" goes in as it is,
    // letter included. The title and the publisher take blanks like other characters.
    const struct {
        Box box;
        const char* typed;
        const char* result;
    } cases[] = {
        {&UpdateForm::txtupnumb, " 1 2 ", "12"},          {&UpdateForm::txtupvoto, " 4 ", "4"},
        {&UpdateForm::txtupnumb, "-1.5e+2a", "-1.5e+2a"}, {&UpdateForm::txtuptitle, "a b ", "a b "},
        {&UpdateForm::txtupcasa, "x y", "x y"},
    };
    open(Offer{}, [&](UpdateForm* f) {
        for (const auto& c : cases) {
            QLineEdit* box = (f->*c.box)(0);
            // Selects what the box holds, so a second case on the same box replaces the text of
            // the first.
            click(box);
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            EXPECT_EQ(box->text(), QString::fromLatin1(c.result)) << c.typed;
        }
        // Pasted text does not pass through the check on single keys, so its blank stays: "3 4"
        // arrives whole.
        QApplication::clipboard()->setText(QStringLiteral("3 4"));
        click(f->txtupnumb(0));
        QTest::keyClick(f->txtupnumb(0), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->txtupnumb(0)->text(), QStringLiteral("3 4"));
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, CaseShortcutsOnUsAndItalianKeys)
{
    const struct {
        Qt::Key key;
        const char* before;
        const char* after;
    } cases[] = {
        {Qt::Key_Plus, "abc Def", "ABC Def"},          // Italian "+"
        {Qt::Key_BracketRight, "abc Def", "ABC Def"},  // the same key read on a US layout
        {Qt::Key_Equal, "abc Def", "ABC Def"},         // the US "+" key
        {Qt::Key_Minus, "ABC Def", "abc Def"},
    };
    open(Offer{}, [&](UpdateForm* f) {
        QLineEdit* title = f->txtuptitle(0);
        for (const auto& c : cases) {
            title->setText(QString::fromLatin1(c.before));
            // Selects the first three of the seven characters. Only those change case, and "Def"
            // keeps its capital.
            title->setSelection(0, 3);
            QTest::keyClick(title, c.key, Qt::ControlModifier);
            EXPECT_EQ(title->text(), QString::fromLatin1(c.after)) << c.key;
            EXPECT_FALSE(title->hasSelectedText());
            // The caret ends where the selection ended, so typing goes on after the converted text
            // and does not replace it.
            EXPECT_EQ(title->cursorPosition(), 3);
            EXPECT_EQ(focused(), title);
        }

        // The number box remembered: the shortcuts change nothing and type nothing.
        click(f->txtupnumb(0));
        QTest::keyClicks(f->txtupnumb(0), QStringLiteral("ab"));
        // A selection is made on purpose: a "+" or "-" that got through as a character would
        // replace "ab".
        f->txtupnumb(0)->selectAll();
        QTest::keyClick(f->txtupnumb(0), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(f->txtupnumb(0), Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(f->txtupnumb(0)->text(), QStringLiteral("ab"));

        f->txtupnote(0)->setPlainText(QStringLiteral("Prima riga\nseconda"));
        // The click selects the whole note, so both lines are converted; the break between them
        // must survive.
        click(f->txtupnote(0));
        QTest::keyClick(f->txtupnote(0), Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_EQ(f->txtupnote(0)->toPlainText(), QStringLiteral("PRIMA RIGA\nSECONDA"));
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, CaseButtonsActOnTheRememberedBoxAndLeaveTheFocusThere)
{
    using Box = QLineEdit* (UpdateForm::*)(int) const;
    // Case changes apply to the title and the publisher, and to the note further down, but not to
    // the number or the vote. Without a selection nothing changes: with the caret at 2, "abc def"
    // stays as it is.
    const struct {
        Box box;
        const char* text;
        int start, length;  // the selection; length 0: caret at start
        bool upper;
        const char* result;
    } cases[] = {
        {&UpdateForm::txtuptitle, "abc def", 4, 3, true, "abc DEF"},
        {&UpdateForm::txtuptitle, "abc def", 2, 0, true, "abc def"},
        {&UpdateForm::txtupcasa, "ACME Corp", 0, 4, false, "acme Corp"},
        {&UpdateForm::txtupnumb, "abc", 0, 3, true, "abc"},
        {&UpdateForm::txtupvoto, "ABC", 0, 3, false, "ABC"},
    };
    open(Offer{}, [&](UpdateForm* f) {
        EXPECT_FALSE(f->hasQuietButtons());  // no library in the test's registry
        for (const auto& c : cases) {
            QLineEdit* box = (f->*c.box)(0);
            SCOPED_TRACE(box->objectName().toStdString());
            // Clicking makes this the remembered box, the one the case buttons act on. The click
            // also selects its text, which is why the caret and the selection are set afterwards.
            click(box);
            box->setText(QString::fromLatin1(c.text));
            box->setCursorPosition(c.start);
            if (c.length)
                box->setSelection(c.start, c.length);
            click(c.upper ? f->MaiuscButt() : f->MinuscButt());
            EXPECT_EQ(box->text(), QString::fromLatin1(c.result));
            // The buttons do not take the focus, so the user can go on typing in the box without
            // another click.
            EXPECT_EQ(focused(), box);
        }
        f->txtupnote(0)->setPlainText(QStringLiteral("UNA Nota"));
        click(f->txtupnote(0));
        click(f->MinuscButt());
        EXPECT_EQ(f->txtupnote(0)->toPlainText(), QStringLiteral("una nota"));
        EXPECT_EQ(focused(), f->txtupnote(0));
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, MissingQuietButtonsArePlainButtonsAndToldOncePerRun)
{
    // The notice is given once in a run of the program, and an earlier test may have used it up.
    // It is reset before dialog() builds the form, which is when the message appears.
    UpdateForm::forgetMissingButtonsNotice();
    messages.clear();
    UpdateForm* f = dialog();
    // Stops here if there is no message, since the lines below read messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Exclamation);
    EXPECT_EQ(messages[0].title, QStringLiteral("Discario"));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Quietkeyutton.Quietkeyutt")));

    const struct {
        QWidget* button;
        const char* name;
        const char* caption;
        QRect at;
    } buttons[] = {
        {f->MaiuscButt(), "MaiuscButt", "A [ Ctrl + ]", twipRect(0, 5220, 1095, 255)},
        {f->MinuscButt(), "MinuscButt", "a [ Ctrl - ] ", twipRect(0, 5460, 1095, 255)},
    };
    for (const auto& b : buttons) {
        auto* plain = qobject_cast<QPushButton*>(b.button);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->objectName(), QString::fromLatin1(b.name));
        EXPECT_EQ(plain->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(plain->geometry(), b.at);
        EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    }

    // A second dialog in the same run has plain buttons as well but says nothing more: the count
    // stays at 1.
    UpdateForm another(&state(), nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(UpdateFormTest, CaseButtonsAreQuietButtonsWhenTheLibraryIsRegistered)
{
#ifndef QUIETKEY_LIBRARY
    GTEST_SKIP() << "built without the quiet button library";
#else
    // Has to come before dialog(), because the library is looked for while the form is being
    // built. The entry goes into the file set by ScopedRegistry and vanishes with it.
    ASSERT_TRUE(registerQuietkeyLibrary());
    UpdateForm::forgetMissingButtonsNotice();
    messages.clear();
    UpdateForm* f = dialog();
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(f->hasQuietButtons());
    // The control is no push button now, but it keeps the name and the place of the plain one, so
    // code that finds it by either works with both.
    EXPECT_EQ(qobject_cast<QPushButton*>(f->MaiuscButt()), nullptr);
    EXPECT_EQ(f->MaiuscButt()->objectName(), QStringLiteral("MaiuscButt"));
    EXPECT_EQ(f->MaiuscButt()->geometry(), twipRect(0, 5220, 1095, 255));
    EXPECT_EQ(f->MinuscButt()->geometry(), twipRect(0, 5460, 1095, 255));

    Offer o;
    o.kind = 1;
    o.title = QStringLiteral("abc def");
    open(o, [](UpdateForm* shown) {
        QLineEdit* title = shown->txtuptitle(1);
        // Set after the showing, which starts with the whole title selected; otherwise "def" would
        // be converted too.
        title->setSelection(0, 3);
        click(shown->MaiuscButt());
        EXPECT_EQ(title->text(), QStringLiteral("ABC def"));
        EXPECT_EQ(focused(), title);
        title->selectAll();
        click(shown->MinuscButt());
        EXPECT_EQ(title->text(), QStringLiteral("abc def"));
        click(shown->okupdatebutt());
    });
#endif
}

TEST_F(UpdateFormTest, NoteCounterCountsLineBreaksAsTwoAndTurnsRedPastTheLimit)
{
    Offer o;
    o.kind = 4;
    // One past the limit already when offered: the counter must be red from the start, before a
    // key is typed, and the text is not cut.
    o.note = QString(1001, u'z');
    open(o, [](UpdateForm* f) {
        QLabel* counter = f->LABELCOUNT(4);
        EXPECT_EQ(counter->text(), QStringLiteral("1001"));
        EXPECT_EQ(colourOf(counter), kRed);

        QPlainTextEdit* note = f->txtupnote(4);
        // 998 letters and a line break counted as two make exactly 1000. The limit itself is still
        // allowed, so the counter is black.
        note->setPlainText(QString(998, u'x') + u'\n');
        EXPECT_EQ(counter->text(), QStringLiteral("1000"));
        EXPECT_EQ(colourOf(counter), kBlack);
        click(note);
        // The click has selected the whole note, and the next key would replace it. Moving to the
        // end drops the selection.
        note->moveCursor(QTextCursor::End);
        QTest::keyClicks(note, QStringLiteral("y"));
        EXPECT_EQ(counter->text(), QStringLiteral("1001"));
        EXPECT_EQ(colourOf(counter), kRed);
        QTest::keyClick(note, Qt::Key_Backspace);
        EXPECT_EQ(counter->text(), QStringLiteral("1000"));
        EXPECT_EQ(colourOf(counter), kBlack);
        QTest::keyClick(note, Qt::Key_Backspace);  // the line break: two gone
        EXPECT_EQ(counter->text(), QStringLiteral("998"));
        click(f->okupdatebutt());
    });
}

TEST_F(UpdateFormTest, ReviewVoteFromOneToFiveTicksShortReview)
{
    // The number at the start of the text decides: "3abc" counts as 3 and ticks, "5.5" lies above
    // 5 and does not. The limits 1 and 5 belong to the range.
    const struct {
        const char* vote;
        bool ticked;
    } cases[] = {
        {"3", true}, {"0", false}, {"6", false}, {"", false}, {"5.5", false}, {"3abc", true}, {"1", true}, {"5", true},
    };
    open(Offer{}, [&](UpdateForm* f) {
        QLineEdit* vote = f->txtupvoto(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.vote);
            // Starts from the opposite state, so the expected one can only come from the rule.
            // setChecked() does not emit clicked(), so this line itself does not pass for a click
            // by the user.
            f->chkup(0)->setChecked(!c.ticked);
            vote->selectAll();
            QTest::keyClick(vote, Qt::Key_Delete);
            QTest::keyClicks(vote, QString::fromLatin1(c.vote));
            EXPECT_EQ(f->chkup(0)->isChecked(), c.ticked);
            // The rule's change is a click of the check box.
            EXPECT_EQ(state().LastFocusKind, UpdateForm::CheckBox);
            EXPECT_EQ(state().LastFocusIndex, 0);
        }
        click(f->okupdatebutt());
    });

    // The Hardware vote has no check box to drive, and leaves the Review's alone.
    dialog()->chkup(0)->setChecked(false);
    Offer hardware;
    hardware.kind = 2;
    open(hardware, [](UpdateForm* f) {
        click(f->txtupvoto(2));
        QTest::keyClicks(f->txtupvoto(2), QStringLiteral("3"));
        EXPECT_FALSE(f->chkup(0)->isChecked());
        click(f->okupdatebutt());
    });
    // No check box was clicked on the way, so the vote box is still the one remembered. Pressing
    // O&K does not change that, as buttons are not remembered.
    EXPECT_EQ(state().LastFocusKind, UpdateForm::VoteBox);
}

TEST_F(UpdateFormTest, NumberShortcutTypesTheLastNumberWhileModifyingThreeCategories)
{
    using enum UpdateForm::Purpose;
    // After "anche" the blank brings the last number with it, so "anche " gives "anche 45". Ctrl+N
    // inserts a blank and the number at once. Where the shortcut does not apply, the blank goes in
    // as typed and Ctrl+N inserts nothing. A number written with &H is read as hexadecimal: &HFF
    // gives 255.
    const struct {
        CategoryIndex category;
        UpdateForm::Purpose purpose;
        const char* lastNumber;
        const char* keys;
        const char* note;
    } cases[] = {
        {kCheats, Modify, "45", "anche ", "anche 45"},
        {kPatch, Modify, "45", "Anche ", "Anche 45"},
        {kSoluzioni, Modify, "45", "uno, ", "uno, 45"},
        {kCheats, Modify, "45", "\x0e", " 45"},
        {kCheats, Modify, "45", "manche ", "manche 45"},   // not tied to words
        {kCheats, Modify, "45", "anche  ", "anche 45 "},   // the history was emptied
        {kCheats, Modify, "45", "ancx\bhe ", "anche 45"},  // a corrected typo
        {kCheats, Modify, "45", "ANCHE ", "ANCHE "},
        {kCheats, Modify, " 7 ", "anche ", "anche 7"},
        {kCheats, Modify, "12abc", "anche ", "anche 12"},  // its leading number
        {kCheats, Modify, "abc", "anche ", "anche "},      // no number: the blank goes in
        {kCheats, Modify, "&HFF", "anche ", "anche 255"},
        {kCheats, Modify, "&H\u0663", "anche ", "anche "},  // not a hexadecimal digit
        {kCheats, Modify, "", "anche ", "anche "},          // no add dialog yet
        {kCheats, Add, "45", "anche ", "anche "},
        {kCheats, Add, "45", "\x0e", ""},
        {kTrainers, Modify, "45", "anche ", "anche "},
        {kReview, Modify, "45", "anche ", "anche "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << category(c.category).categoryName << " / " << (c.purpose == Modify) << " / "
                                        << c.lastNumber << " / " << c.keys);
        // Read as UTF-8, since one case holds a character outside Latin-1.
        state().LastNumber = QString::fromUtf8(c.lastNumber);
        // The history lives in the shared state and outlasts a showing, so keys left from one case
        // could complete the word in the next.
        state().NoteKeyHistory.clear();
        Offer o;  // the heading stays the default one: the offer's category and purpose decide
        // The layout comes from the category, and with it the index of the note box used below.
        o.kind = static_cast<qint16>(category(c.category).formKind);
        o.category = c.category;
        o.purpose = c.purpose;
        open(o, [&](UpdateForm* f) {
            QPlainTextEdit* note = f->txtupnote(o.kind);
            click(note);
            type(note, QString::fromLatin1(c.keys));
            EXPECT_EQ(note->toPlainText(), QString::fromLatin1(c.note));
            EXPECT_FALSE(note->textCursor().hasSelection());
            // The caret must stand after the inserted number with nothing selected, so the next
            // key continues the note.
            EXPECT_EQ(note->textCursor().position(), note->toPlainText().size());
            click(f->CancelUpdateButt());
        });
    }
}

TEST_F(UpdateFormTest, NoteKeyHistoryDropsWhatBackspaceErases)
{
    state().LastNumber = QStringLiteral("45");
    state().NoteKeyHistory = QStringLiteral("x");  // carried over from an earlier use
    Offer o;
    o.kind = 4;
    o.category = kCheats;
    o.purpose = UpdateForm::Purpose::Modify;
    open(o, [&](UpdateForm* f) {
        click(f->txtupnote(4));
        type(f->txtupnote(4), QStringLiteral("ancx\bhe"));
        // The history starts as "x", takes "ancx", loses its last character to the Backspace and
        // takes "he": "xanche". The leading "x" stays, as the Backspace erased only what was typed
        // last.
        EXPECT_EQ(state().NoteKeyHistory, QStringLiteral("xanche"));
        type(f->txtupnote(4), QStringLiteral(" "));
        // Using the shortcut empties the history, so a second blank is just a blank. It worked in
        // spite of the "x" in front, because only the end of the history has to match.
        EXPECT_TRUE(state().NoteKeyHistory.isEmpty());
        click(f->CancelUpdateButt());
    });
    EXPECT_EQ(dialog()->txtupnote(4)->toPlainText(), QStringLiteral("anche 45"));
}

TEST_F(UpdateFormTest, ReleasingOverTheDragBarGivesTheFocusBack)
{
    Offer o;
    o.title = QStringLiteral("Titolo");
    o.publisher = QStringLiteral("Casa");
    o.note = QStringLiteral("nota");
    open(o, [](UpdateForm* f) {
        // The cases cover both kinds of text box and the check box, and either mouse button.
        // `keepsFocus` tells whether the focus is still in the remembered box when the bar is
        // pressed.
        const struct {
            QWidget* remembered;
            Qt::MouseButton button;
            bool keepsFocus;  // else the focus has gone to a button, which is not remembered
        } cases[] = {
            {f->txtupcasa(0), Qt::LeftButton, false},  {f->txtupcasa(0), Qt::LeftButton, true},
            {f->txtupnote(0), Qt::RightButton, false}, {f->txtupnote(0), Qt::LeftButton, true},
            {f->txtuptitle(0), Qt::LeftButton, false}, {f->chkup(0), Qt::LeftButton, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.remembered->objectName().toStdString() << " " << c.keepsFocus);
            click(c.remembered);
            // The click selected the text. Dropping the selection here, and for the note below,
            // means that the one found at the end was made by the release.
            if (auto* line = qobject_cast<QLineEdit*>(c.remembered))
                line->deselect();
            if (auto* note = qobject_cast<QPlainTextEdit*>(c.remembered))
                note->moveCursor(QTextCursor::End);
            if (!c.keepsFocus)
                f->okupdatebutt()->setFocus(Qt::TabFocusReason);
            // Press and release without a move between them: the focus must come back even when
            // the dialog has not been dragged.
            QTest::mousePress(f->MoveUpFormPicture(), c.button);
            QTest::mouseRelease(f->MoveUpFormPicture(), c.button);
            EXPECT_EQ(focused(), c.remembered);
            // A check box has no text to select, so for it the returned focus is the whole result.
            if (!qobject_cast<QCheckBox*>(c.remembered)) {
                const QString all = qobject_cast<QLineEdit*>(c.remembered)
                                        ? static_cast<QLineEdit*>(c.remembered)->text()
                                        : static_cast<QPlainTextEdit*>(c.remembered)->toPlainText();
                EXPECT_EQ(selected(c.remembered), all);
            }
        }
        click(f->okupdatebutt());
    });
}

}  // namespace
