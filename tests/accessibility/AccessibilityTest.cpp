// What a screen reader finds: the accessibility tree of every window, read
// through Qt's QAccessible interfaces (the same ones the AT-SPI bridge
// publishes), the events those interfaces send as the focus moves, and the
// contrast of the program's texts in a dark palette.
#include "support/FormFixture.h"
#include "support/QuietkeyLibrary.h"

#include "browse/CategoryList.h"
#include "browse/SearchPanel.h"
#include "browse/TabStrip.h"
#include "dialogs/Modal.h"
#include "dialogs/MoveForm.h"
#include "dialogs/QtItalian.h"
#include "dialogs/UpdateForm.h"
#include "edit/EditCommands.h"
#include "presentation/WindowDrag.h"
#include "presentation/frmAbout.h"
#include "store/Record.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Roles a user acts on; a control of any other role (a filler, a client)
// would be skipped or misread by a screen reader.
bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::ComboBox:
    case QAccessible::ButtonMenu: return true;
    default: return false;
    }
}

// A name a screen reader can say: at least one word of two letters.
bool hasWords(const QString& name)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    return word.match(name).hasMatch();
}

// Every interface under `root` that is on screen, depth first, scroll bars
// (parts of their list or box, never reached by Tab) left out.
void walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit)
{
    if (!iface || iface->state().invisible || iface->role() == QAccessible::ScrollBar)
        return;
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), visit);
}

QString describe(QAccessibleInterface* iface)
{
    const QObject* o = iface->object();
    return QStringLiteral("%1 \"%2\" role %3")
        .arg(o ? o->objectName() + QLatin1Char(' ') + QLatin1String(o->metaObject()->className()) : QStringLiteral("-"),
             iface->text(QAccessible::Name))
        .arg(int(iface->role()), 0, 16);
}

// Every focusable control, and every control of an interactive role, has
// such a role and a name in words. Returns how many controls it looked at.
int expectNamedControls(QWidget* window)
{
    int controls = 0;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        const bool focusable = iface->state().focusable;
        if (!focusable && !interactive(iface->role()))
            return;
        // A list's items are its content: their names are checked where it matters.
        if (iface->role() == QAccessible::ListItem)
            return;
        ++controls;
        // A text the user may select, as a message box's, is focusable too.
        EXPECT_TRUE(interactive(iface->role()) || iface->role() == QAccessible::StaticText)
            << describe(iface).toStdString();
        EXPECT_TRUE(hasWords(iface->text(QAccessible::Name))) << describe(iface).toStdString();
    });
    return controls;
}

QAccessibleInterface* ifaceOf(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

QString nameOf(QObject* o)
{
    return ifaceOf(o)->text(QAccessible::Name);
}

void press(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr) << describe(iface).toStdString();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

// What the accessibility bus is told. Qt tells nothing while no screen
// reader listens, and headless there is no bus: the platform's accessibility
// is switched on as a reader's arrival does, and every event is kept with
// the name and state of what it is about (its item, for a list), read as it
// is sent. One at a time.
class BusLog {
public:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        QString name;
        QAccessible::State state;
    };

    BusLog()
    {
        log_ = this;
        platform()->setActive(true);
        previous_ = QAccessible::installUpdateHandler(&BusLog::record);
    }
    ~BusLog()
    {
        QAccessible::installUpdateHandler(previous_);
        platform()->setActive(false);
        log_ = nullptr;
    }
    BusLog(const BusLog&) = delete;
    BusLog& operator=(const BusLog&) = delete;

    // Starts a new stretch of events: heard() looks at those after it.
    void mark()
    {
        QApplication::processEvents();
        mark_ = events_.size();
    }
    // The events since the mark, once those still queued have been sent.
    std::vector<Event> heard()
    {
        QApplication::processEvents();
        return {events_.begin() + static_cast<std::ptrdiff_t>(mark_), events_.end()};
    }
    bool heard(QAccessible::Event type, const QObject* object)
    {
        const std::vector<Event> since = heard();
        return std::any_of(since.begin(), since.end(),
                           [&](const Event& e) { return e.type == type && e.object == object; });
    }
    // The last focus event, mark or not: where a screen reader's attention is.
    Event lastFocus()
    {
        QApplication::processEvents();
        const auto it = std::find_if(events_.rbegin(), events_.rend(),
                                     [](const Event& e) { return e.type == QAccessible::Focus; });
        return it == events_.rend() ? Event{QAccessible::InvalidEvent, nullptr, {}, {}} : *it;
    }

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    static void record(QAccessibleEvent* event)
    {
        QAccessibleInterface* iface = event->accessibleInterface();
        log_->events_.push_back({event->type(), event->object(), iface ? iface->text(QAccessible::Name) : QString(),
                                 iface ? iface->state() : QAccessible::State()});
    }

    static inline BusLog* log_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<Event> events_;
    size_t mark_ = 0;
};

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Fusion with dark colours, as a user with a dark desktop theme runs it; the
// style and palette the run had come back afterwards.
class DarkLook {
public:
    DarkLook() : style_(QApplication::style()->name()), palette_(QApplication::palette())
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark(QColor(0x35, 0x35, 0x35));  // text, base and shades follow from the button colour
        dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        QApplication::setPalette(dark);
        QApplication::processEvents();  // the widgets hear of it from posted events
    }
    ~DarkLook()
    {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
        QApplication::processEvents();
    }
    DarkLook(const DarkLook&) = delete;
    DarkLook& operator=(const DarkLook&) = delete;

private:
    QString style_;
    QPalette palette_;
};

// Every enabled text on screen in `window` against what is behind it: 4.5:1
// at least. Disabled controls, greyed on purpose, are left out.
void expectReadable(QWidget* window)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        w->ensurePolished();
        QPalette::ColorRole fg = w->foregroundRole();
        QPalette::ColorRole bg = w->backgroundRole();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
            fg = QPalette::Text;
            bg = QPalette::Base;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            if (!qobject_cast<QCheckBox*>(w)) {
                fg = QPalette::ButtonText;
                bg = QPalette::Button;
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty())
                continue;
        } else {
            continue;
        }
        // A widget that paints no background of its own shows its parent's:
        // a style sheet's, a filled widget's or the window's.
        QWidget* behind = w;
        if (bg == QPalette::Window) {
            while (!behind->isWindow() && !behind->autoFillBackground() &&
                   !behind->styleSheet().contains(QLatin1String("background")))
                behind = behind->parentWidget();
        }
        const QColor ink = w->palette().color(fg);
        QColor paper = behind->palette().color(bg);
        // The title strip paints a fixed gradient under its buttons.
        if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("TitleStrip"))
            paper = w->parentWidget()->grab().toImage().pixelColor(w->x() - 2, w->y() + w->height() / 2);
        EXPECT_GE(contrast(ink, paper), 4.5) << w->objectName().toStdString() << " " << w->metaObject()->className()
                                             << " " << ink.name().toStdString() << " on " << paper.name().toStdString();
    }
}

class Accessibility : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        writeCategory(kReview, {"Zeta Quest", "alpha Wing", "Mega Race"});
        writeCategory(kDemo, {"Demo One"});
        ASSERT_TRUE(load());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Runs `look` while the entry dialog shows layout k, then cancels it.
    void withEntryDialog(qint16 k, const QString& heading, const std::function<void(UpdateForm*)>& look)
    {
        form->state().CurrentFormKind = k;
        Modal::setDialogHandler([&](QDialog* d) {
            d->show();
            look(qobject_cast<UpdateForm*>(d));
        });
        form->updateForm()->UpdateF({.TipoForm = k,
                                     .TitoloFrame = heading,
                                     .TitleUp = QStringLiteral("Titolo di prova"),
                                     .NumbUp = QStringLiteral("12"),
                                     .NumbTUp = QStringLiteral("Numero ZQK"),
                                     .VotoUp = QStringLiteral("4"),
                                     .CasaUp = QStringLiteral("Casa"),
                                     .NoteUp = QStringLiteral("Nota")});
        Modal::setDialogHandler({});
    }
};

TEST_F(Accessibility, MainWindowIsANamedWindowOfNamedControls)
{
    QAccessibleInterface* window = ifaceOf(form.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), form->windowTitle());
    EXPECT_GT(expectNamedControls(form.get()), 20);

    const struct {
        const char* objectName;
        const char* name;
    } named[] = {
        {"findtxtreview", "Testo da trovare"},
        {"findbuttreview", "Trova"},
        {"rfindbuttreview", "Reset Trova"},
        {"listreview", "Titoli di Review"},
        {"txtrevnumb", "Numero ZQK"},
        {"txtrevvoto", "Voto"},
        {"txtrevcasa", "Distributore / Casa produttrice"},
        {"txtrevnote", "Note"},
        {"chkrev1", "Recensione in \"breve\""},
        {"UpdateButt", "Aggiungi"},
        {"AboutButt", "About"},
        {"fndfrbutt", "Trova"},
        {"MinimiseButton", "Riduci a icona"},
        {"CloseButton", "Chiudi"},
    };
    for (const auto& n : named) {
        QWidget* w = form->findChild<QWidget*>(QLatin1String(n.objectName));
        ASSERT_NE(w, nullptr) << n.objectName;
        EXPECT_EQ(nameOf(w), QString::fromUtf8(n.name)) << n.objectName;
    }
}

TEST_F(Accessibility, TheSeventeenCategoriesArePageTabsThatAPressSelects)
{
    TabStrip* strip = form->strip();
    QAccessibleInterface* list = ifaceOf(strip);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    ASSERT_EQ(list->childCount(), kCategoryCount);
    for (const Category& c : CategoryTable()) {
        QAccessibleInterface* tab = list->child(c.panelIndex);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), QString::fromUtf8(c.tabCaption).remove(QLatin1Char('&')));
        EXPECT_EQ(tab->state().selected, c.panelIndex == 0) << c.panelIndex;
        EXPECT_EQ(tab->parent(), list);
        EXPECT_EQ(list->indexOfChild(tab), c.panelIndex);
        EXPECT_TRUE(list->rect().contains(tab->rect())) << c.panelIndex;
    }
    press(list->child(3));
    EXPECT_EQ(strip->currentIndex(), 3);
    EXPECT_TRUE(panel(kDemo)->isVisible());
    EXPECT_FALSE(panel(kReview)->isVisible());
    EXPECT_TRUE(list->child(3)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);

    strip->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(list->focusChild(), list->child(3));
}

TEST_F(Accessibility, ListItemsReadAsTheirTitlesAlone)
{
    QAccessibleInterface* list = ifaceOf(panel(kReview)->list());
    EXPECT_EQ(list->role(), QAccessible::List);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        if (item->role() == QAccessible::ListItem)
            read << item->text(QAccessible::Name);
    }
    EXPECT_EQ(read, (QStringList{"alpha Wing", "Mega Race", "Zeta Quest"}));
}

// Where a screen reader's attention is after the focus moved into `list`: the
// item named, and whether it is selected; the list's interface, which a
// reader asks afterwards, says the same.
// Where a screen reader's attention is once the focus is in `list`: the last
// focus event named the item, and the list's interface, which a reader asks
// next, says whether it is selected.
void expectFocusOnItem(BusLog& bus, CategoryList* list, const QString& title, bool selected)
{
    ASSERT_EQ(QApplication::focusWidget(), list);
    const BusLog::Event focus = bus.lastFocus();
    EXPECT_EQ(focus.object, list);
    EXPECT_EQ(focus.name, title);
    EXPECT_TRUE(focus.state.focused);
    QAccessibleInterface* item = ifaceOf(list)->focusChild();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), title);
    EXPECT_EQ(bool(item->state().selected), selected) << title.toStdString();
}

TEST_F(Accessibility, EnteringAListNamesTheTitleItStandsOnAndSpaceSaysItIsSelected)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    BusLog bus;
    CategoryPanel* p = panel(kReview);
    p->findBox()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i)  // past Trova and the reset button
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Standing on the first title, nothing selected yet.
    expectFocusOnItem(bus, p->list(), QStringLiteral("alpha Wing"), false);
    EXPECT_FALSE(p->hasSelection());

    bus.mark();
    QTest::keyClick(p->list(), Qt::Key_Space);
    EXPECT_EQ(DisplayTitle(p->selectedTitle()), QStringLiteral("alpha Wing"));
    // The item the reader is on turns selected, which a reader says.
    const std::vector<BusLog::Event> events = bus.heard();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const BusLog::Event& e) {
        return e.type == QAccessible::SelectionAdd && e.name == QLatin1String("alpha Wing") && e.state.selected &&
               e.state.focused;
    }));
    expectFocusOnItem(bus, p->list(), QStringLiteral("alpha Wing"), true);

    QTest::keyClick(p->list(), Qt::Key_Down);
    expectFocusOnItem(bus, p->list(), QStringLiteral("Mega Race"), true);
    EXPECT_EQ(DisplayTitle(p->selectedTitle()), QStringLiteral("Mega Race"));
}

TEST_F(Accessibility, AListTheFocusComesBackToNamesItsSelectedTitle)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A question or the chooser takes the activation until it is answered.
    Modal::Answer answer = Modal::Answer::No;
    Modal::setMessageHandler([&](const Modal::Message&) {
        setActiveWindow(nullptr);
        return answer;
    });
    Modal::setDialogHandler([](QDialog* d) {
        setActiveWindow(nullptr);
        qobject_cast<MoveForm*>(d)->mcbutt_Click(MoveForm::kCancel);
    });
    const struct {
        const char* way;
        std::function<void()> awayAndBack;
        const char* named;  // where the reader is after
        bool selected;
    } cases[] = {
        {"Tab, Shift+Tab",
         [] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
         },
         "Zeta Quest", true},
        {"a message box",
         [&] {
             answer = Modal::Answer::No;  // "Modificare ... ?"
             form->commands()->modify();
             setActiveWindow(form.get());
         },
         "Zeta Quest", true},
        {"the chooser",
         [&] {
             answer = Modal::Answer::Yes;  // "Copiare ... ?", then the chooser, cancelled
             form->commands()->copy();
             setActiveWindow(form.get());
         },
         "Zeta Quest", true},
        // Another category and back: the list is filled anew, nothing selected.
        {"Ctrl+Tab, Ctrl+Shift+Tab",
         [] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
         },
         "alpha Wing", false},
    };
    BusLog bus;
    CategoryList* list = panel(kReview)->list();
    for (const auto& c : cases) {
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_End);
        ASSERT_EQ(DisplayTitle(panel(kReview)->selectedTitle()), QStringLiteral("Zeta Quest")) << c.way;
        bus.mark();
        c.awayAndBack();
        SCOPED_TRACE(c.way);
        ASSERT_EQ(QApplication::focusWidget(), list);
        // It went away: the item is named again, not only the list.
        EXPECT_TRUE(bus.heard(QAccessible::Focus, list));
        expectFocusOnItem(bus, list, QString::fromUtf8(c.named), c.selected);
    }
}

TEST_F(Accessibility, ReadOnlyBoxesHaveACaretTheKeysMoveLineByLine)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Record r;
    r.title = TitleField("Con note", 0);
    r.note = fitField("prima riga\r\nseconda riga\r\nterza riga", kNoteWidth);
    dir.writeData(QString::fromLatin1(category(kPreview).fileName), r.encoded(category(kPreview).layout));
    form->strip()->clickTab(kPreview);
    select(kPreview, 0);
    SearchPanel* search = form->searchPanel();

    const struct {
        const char* box;
        std::function<QPlainTextEdit*()> show;  // fills the box and returns it
    } boxes[] = {
        {"note", [&] { return panel(kPreview)->noteBox(); }},
        {"search report",
         [&] {
             search->toggle();
             while (search->timer()->isActive())
                 search->tick();
             auto* words = search->frame()->findChild<QLineEdit*>(QStringLiteral("fndatxt1"));
             words->setText(QStringLiteral("a"));
             QTest::keyClick(words, Qt::Key_Return);
             return search->frame()->findChild<QPlainTextEdit*>(QStringLiteral("fndatxt2"));
         }},
    };
    BusLog bus;
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        QPlainTextEdit* box = b.show();
        const QString text = box->toPlainText();
        ASSERT_GE(text.count(QLatin1Char('\n')), 2) << text.toStdString();
        box->setFocus(Qt::TabFocusReason);
        QAccessibleTextInterface* read = ifaceOf(box)->textInterface();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->cursorPosition(), 0);
        bus.mark();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(read->cursorPosition(), text.indexOf(QLatin1Char('\n')) + 1);
        EXPECT_TRUE(bus.heard(QAccessible::TextCaretMoved, box));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(box->textCursor().selectedText(), text.section(QLatin1Char('\n'), 2, 2));
        // Still read-only, and the mouse selects as before.
        QTest::keyClicks(box, QStringLiteral("x"));
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(box->toPlainText(), text);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
}

TEST_F(Accessibility, EntryFlagIsReachedByTabAndReadButNeverChangedAndLooksDisabled)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QByteArray demo;
    for (const auto& [title, flag] : {std::pair{"Coperto", qint16(-1)}, std::pair{"Scoperto", qint16(0)}}) {
        Record r;
        r.title = TitleField(title, demo.size() / category(kDemo).recordLength);
        r.flag = flag;
        demo += r.encoded(category(kDemo).layout);
    }
    dir.writeData(QString::fromLatin1(category(kDemo).fileName), demo);
    form->strip()->clickTab(kDemo);
    CategoryPanel* p = panel(kDemo);
    QCheckBox* flag = p->flagBox();
    ASSERT_NE(flag, nullptr);
    WindowDrag* drag = form->findChild<WindowDrag*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(drag, nullptr);

    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        selectTitle(kDemo, ticked ? "Coperto" : "Scoperto");
        p->list()->setFocus(Qt::TabFocusReason);
        // Drawn as the disabled box it always was.
        QCheckBox plain(p);
        plain.setGeometry(flag->geometry());
        plain.setChecked(ticked);
        plain.setEnabled(false);
        EXPECT_EQ(flag->grab().toImage(), plain.grab().toImage());

        p->noteBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p->noteBox(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), flag);
        QAccessibleInterface* iface = ifaceOf(flag);
        EXPECT_EQ(iface->role(), QAccessible::CheckBox);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Gioco di copertina del CD"));
        EXPECT_EQ(bool(iface->state().checked), ticked);
        EXPECT_TRUE(iface->state().focused);
        EXPECT_FALSE(iface->state().disabled);

        // Neither keys nor the mouse change it; a press drags the window as it always did.
        QTest::keyClick(flag, Qt::Key_Space);
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTest::mousePress(flag, Qt::LeftButton);
        EXPECT_TRUE(drag->dragging());
        QTest::mouseRelease(flag, Qt::LeftButton);
        EXPECT_FALSE(drag->dragging());
        EXPECT_EQ(flag->isChecked(), ticked);
        EXPECT_EQ(QApplication::focusWidget(), flag);
    }
}

TEST_F(Accessibility, EntryDialogIsNamedByItsHeadingAndEveryBoxByItsLabel)
{
    for (qint16 k = 0; k < UpdateForm::kLayoutCount; ++k) {
        withEntryDialog(k, QStringLiteral("Inserimento %1").arg(k), [&](UpdateForm* f) {
            QAccessibleInterface* dialog = ifaceOf(f);
            EXPECT_EQ(dialog->role(), QAccessible::Dialog);
            EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Inserimento %1").arg(k));
            EXPECT_GT(expectNamedControls(f), 5) << k;

            EXPECT_EQ(nameOf(f->txtuptitle(k)), QStringLiteral("Titolo"));
            EXPECT_EQ(nameOf(f->txtupnumb(k)), QStringLiteral("Numero ZQK"));
            EXPECT_EQ(nameOf(f->txtupnote(k)), QStringLiteral("Note"));
            if (f->txtupvoto(k)) {
                EXPECT_EQ(nameOf(f->txtupvoto(k)), QStringLiteral("Voto"));
            }
            if (f->txtupcasa(k)) {
                EXPECT_EQ(nameOf(f->txtupcasa(k)), QStringLiteral("Distributore / Casa produttrice"));
            }
            f->CancelUpdateButt()->click();
        });
    }
}

TEST_F(Accessibility, QuietButtonsArePushButtonsAPressReachesButNeverFocuses)
{
    ASSERT_TRUE(registerQuietkeyLibrary());  // in the run's own registry (support/gui_main.cpp)
    ASSERT_TRUE(form->updateForm()->hasQuietButtons());
    withEntryDialog(0, QStringLiteral("Inserimento Review"), [&](UpdateForm* f) {
        const struct {
            QWidget* button;
            const char* name;
            const char* after;
        } buttons[] = {
            {f->MaiuscButt(), "A [ Ctrl + ]", "TITOLO DI PROVA"},
            {f->MinuscButt(), "a [ Ctrl - ]", "titolo di prova"},
        };
        for (const auto& b : buttons) {
            QAccessibleInterface* iface = ifaceOf(b.button);
            EXPECT_EQ(iface->role(), QAccessible::PushButton);
            EXPECT_EQ(iface->text(QAccessible::Name), QLatin1String(b.name));
            EXPECT_TRUE(hasWords(iface->text(QAccessible::Description)));
            EXPECT_FALSE(iface->state().focusable);
            EXPECT_EQ(iface->childCount(), 0);
            // The title has had the focus, its whole text selected, since the dialog showed.
            f->txtuptitle(0)->selectAll();
            press(iface);
            EXPECT_EQ(f->txtuptitle(0)->text(), QLatin1String(b.after));
            EXPECT_EQ(f->focusWidget(), f->txtuptitle(0));
        }
        f->CancelUpdateButt()->click();
    });
}

TEST_F(Accessibility, ChooserButtonsAreNamedByTheirCategories)
{
    select(kReview, 0);
    bool looked = false;
    Modal::setDialogHandler([&](QDialog* d) {
        auto* chooser = qobject_cast<MoveForm*>(d);
        ASSERT_NE(chooser, nullptr);
        d->show();
        looked = true;
        QAccessibleInterface* dialog = ifaceOf(d);
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_TRUE(hasWords(dialog->text(QAccessible::Name)));
        EXPECT_EQ(expectNamedControls(d), 18);
        EXPECT_EQ(nameOf(chooser->mcbutt(0)), QStringLiteral("Annulla"));
        EXPECT_EQ(nameOf(chooser->mcbutt(8)), QStringLiteral("Temi Plus!"));
        chooser->mcbutt_Click(MoveForm::kCancel);
    });
    form->commands()->copy();
    EXPECT_TRUE(looked);
}

TEST_F(Accessibility, SearchPanelIsNamedWithNamedBoxes)
{
    SearchPanel* search = form->searchPanel();
    search->toggle();
    while (search->timer()->isActive())
        search->tick();
    ASSERT_EQ(search->leftTwips(), 0);
    QWidget* fndfr = search->frame();
    EXPECT_TRUE(hasWords(nameOf(fndfr)));
    EXPECT_EQ(nameOf(fndfr->findChild<QLineEdit*>(QStringLiteral("fndatxt1"))),
              QStringLiteral("Ricerca di una parola in TUTTE le categorie"));
    EXPECT_EQ(nameOf(fndfr->findChild<QPlainTextEdit*>(QStringLiteral("fndatxt2"))),
              QStringLiteral("Risultato della ricerca"));
    EXPECT_GT(expectNamedControls(form.get()), 10);
    // Under the panel the tab strip is gone, and the keys that change category do nothing.
    EXPECT_TRUE(ifaceOf(form->strip())->state().invisible);
    QTest::keyClick(fndfr->findChild<QLineEdit*>(QStringLiteral("fndatxt1")), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->strip()->currentIndex(), 0);
}

TEST_F(Accessibility, AboutBoxIsANamedDialog)
{
    auto* about = form->findChild<frmAbout*>();
    ASSERT_NE(about, nullptr);
    about->showAbout();
    QAccessibleInterface* dialog = ifaceOf(about);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("About Discario"));
    EXPECT_EQ(expectNamedControls(about), 1);
    about->done(0);
}

TEST_F(Accessibility, CtrlTabAndCtrlPageKeysChangeCategoryFromAnywhere)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QWidget* (*from)(Form1*, int cat);  // where the focus is, in the shown category
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
        QWidget* (*lands)(Form1*, int cat);  // where it is after, in the new one
    } steps[] = {
        {[](Form1* f, int c) -> QWidget* { return f->panel(c)->list(); }, Qt::Key_Tab, Qt::ControlModifier, 1,
         [](Form1* f, int c) -> QWidget* { return f->panel(c)->list(); }},
        {[](Form1* f, int c) -> QWidget* { return f->panel(c)->findBox(); }, Qt::Key_PageDown, Qt::ControlModifier, 2,
         [](Form1* f, int c) -> QWidget* { return f->panel(c)->findBox(); }},
        {[](Form1* f, int c) -> QWidget* { return f->panel(c)->noteBox(); }, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 1, [](Form1* f, int c) -> QWidget* { return f->panel(c)->list(); }},
        {[](Form1* f, int) -> QWidget* { return f->button("UpdateButt"); }, Qt::Key_PageUp, Qt::ControlModifier, 0,
         [](Form1* f, int) -> QWidget* { return f->button("UpdateButt"); }},
        {[](Form1* f, int) -> QWidget* { return f->strip(); }, Qt::Key_PageUp, Qt::ControlModifier, 16,
         [](Form1* f, int) -> QWidget* { return f->strip(); }},
        {[](Form1* f, int c) -> QWidget* { return f->panel(c)->list(); }, Qt::Key_Tab, Qt::ControlModifier, 0,
         [](Form1* f, int c) -> QWidget* { return f->panel(c)->list(); }},
    };
    for (const auto& s : steps) {
        const int before = form->strip()->currentIndex();
        QWidget* start = s.from(form.get(), before);
        start->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), start) << before;
        QTest::keyClick(start, s.key, s.mods);
        EXPECT_EQ(form->strip()->currentIndex(), s.to) << before;
        EXPECT_EQ(form->state().CurrentPanel, s.to) << before;
        EXPECT_TRUE(panel(s.to)->isVisible()) << before;
        EXPECT_EQ(QApplication::focusWidget(), s.lands(form.get(), s.to)) << before;
    }
}

TEST_F(Accessibility, TextsKeepTheirContrastInADarkPalette)
{
    DarkLook dark;
    ASSERT_LT(luminance(form->palette().color(QPalette::Window)), 0.05);
    expectReadable(form.get());
    // The caption the title strip draws in white over its gradient, at both ends.
    QWidget* strip = form->findChild<QWidget*>(QStringLiteral("TitleStrip"));
    const QImage title = strip->grab().toImage();
    for (const QPoint at : {QPoint(title.width() / 4, 1), QPoint(title.width() - 60, 1)})
        EXPECT_GE(contrast(Qt::white, title.pixelColor(at)), 4.5) << at.x();

    for (const QString& note : {QStringLiteral("Nota"), QString(UpdateForm::kNoteLimit + 1, QLatin1Char('x'))}) {
        withEntryDialog(0, QStringLiteral("Inserimento Review"), [&](UpdateForm* f) {
            f->txtupnote(0)->setPlainText(note);
            QLabel* counter = f->LABELCOUNT(0);
            const QColor ink = counter->palette().color(QPalette::WindowText);
            EXPECT_GE(contrast(ink, f->frup(0)->palette().color(QPalette::Window)), 4.5) << note.size();
            // Past the limit it is still a red.
            if (note.size() > UpdateForm::kNoteLimit) {
                EXPECT_TRUE(ink.red() == 255 && ink.green() == ink.blue() && ink.green() < 160)
                    << ink.name().toStdString();
            }
            expectReadable(f);
            f->CancelUpdateButt()->click();
        });
    }

    SearchPanel* search = form->searchPanel();
    search->toggle();
    while (search->timer()->isActive())
        search->tick();
    expectReadable(form.get());

    auto* about = form->findChild<frmAbout*>();
    about->showAbout();
    expectReadable(about);
    about->done(0);
}

TEST(AccessibilityMessageBox, ButtonsReadInItalian)
{
    ASSERT_TRUE(installQtItalian());
    const std::unique_ptr<QMessageBox> box = Modal::messageBox(
        nullptr, Modal::Icon::Question, Modal::kTitle, QStringLiteral("Rimuovere\n\rAlpha ?"), Modal::Buttons::YesNo);
    box->show();
    QAccessibleInterface* iface = ifaceOf(box.get());
    EXPECT_EQ(iface->text(QAccessible::Name), Modal::kTitle);
    EXPECT_EQ(expectNamedControls(box.get()), 3);  // the text and the two buttons
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sì"));
    EXPECT_EQ(box->button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("No"));
    box->hide();
}

}  // namespace
