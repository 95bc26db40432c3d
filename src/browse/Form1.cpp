/*
 * Builds the main window and keeps its visible category, list and detail boxes in step with the
 * catalogue. The constructor only makes and connects the widgets; Load must follow it to open the
 * catalogue and fill the first list. After that a tab click swaps the panels, reopens the shared
 * file slot on the new category and refills its list, while a list click reads the selected record
 * into the detail boxes. Editing and finding are handed to command objects that work back through
 * this window. Closing the window closes the files and ends the program.
 */
#include "Form1.h"

#include "CategoryList.h"
#include "CategoryPanel.h"
#include "FindCommand.h"
#include "SearchPanel.h"
#include "TabStrip.h"
#include "TitleListModel.h"
#include "TitleStrip.h"
#include "dialogs/Modal.h"
#include "edit/EditCommands.h"
#include "presentation/Artwork.h"
#include "presentation/Banner.h"
#include "presentation/Twips.h"
#include "presentation/WindowDrag.h"
#include "presentation/WindowRegion.h"
#include "presentation/WindowSystem.h"
#include "presentation/frmAbout.h"
#include "wording/Wording.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

namespace {

// The client area's place in the whole window, and the window's size: the
// outline reaches x = 630 (the strip) and y = 459 (the bottom edge).
constexpr QPoint kClientOrigin(3, 22);
// Placed at (3, 22), the client area ends at 22 + 441 = 463, the window's full height, and at 3 +
// 625 = 628, three pixels short of its width.
constexpr QSize kClientSize(625, 441);
constexpr QSize kWindowSize(631, 463);

// One button of the bar. The name serves as object name, as key of its picture and as the argument
// of button(), which SearchPanel uses too, so a renamed button must be renamed in all these
// places.
struct BarButton {
    const char* name;
    const char* caption;
    QRect twips;
    const char* tooltip;
};

// Places are in twips within the client area. The first two buttons share x = 3840 and stand one
// above the other: the upper ends at 5880 + 345 = 6225, overlapping the lower, which starts at
// 6210, by 15.
const BarButton kBar[] = {
    {"movebutt", "&Sposta", {3840, 5880, 855, 345}, "Sposta"},
    {"copybutt", "&Copia", {3840, 6210, 855, 345}, "Copia"},
    {"modifybutt", "&Modifica", {4680, 5880, 855, 675}, "Modifica"},
    {"removebutt", "&Rimuovi", {5520, 5880, 855, 675}, "Rimuovi"},
    {"UpdateButt", "&Aggiungi", {6360, 5880, 855, 675}, "Aggiungi"},
    {"AboutButt", "A&bout ...", {7200, 5880, 735, 675}, "About..."},
    {"ExitButt", "E&xit", {7920, 5880, 735, 675}, "Exit!!"},
    {"fndfrbutt", "Tr&ova", {8640, 5880, 675, 675}, "Ricerca completa"},
};

// The main window is a plain widget, which assistive technologies would take
// for a filler: it is the application's window.
QAccessibleInterface* form1Factory(const QString& className, QObject* object)
{
    // The widget test makes the static_cast below valid; a null object or another class yields
    // null, so Qt goes on looking.
    if (className == QLatin1String("Form1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

// The order of the steps matters: the panels and commands_ must exist before the signals that use
// them are connected, and the button bar before SearchPanel, which is given one of its buttons.
Form1::Form1(Catalogue* catalogue, QWidget* parent) : QWidget(parent), catalogue_(catalogue)
{
    static const bool factoryInstalled = (QAccessible::installFactory(form1Factory), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("L'indice di ZEFIRO PLAY - by JQX"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kWindowSize);
    // Closing only hides the window, so the object stays valid for whoever owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Any free spot of the body drags the window, whichever button went down.
    WindowDrag::attach(this);
    titleStrip_ = new TitleStrip(this);
    // The two-point QRect includes both corners, so the strip is 627 by 18 pixels and ends at y =
    // 20, just above the client area.
    titleStrip_->setGeometry(QRect(QPoint(3, 3), QPoint(629, 20)));
    connect(titleStrip_, &TitleStrip::closeClicked, this, &QWidget::close);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setGeometry(QRect(kClientOrigin, kClientSize));

    strip_ = new TabStrip(client_);
    strip_->setObjectName(QStringLiteral("strip1"));
    strip_->setGeometry(twipRect(60, 0, 9255, 975));
    strip_->setFont(programFont(QStringLiteral("Franklin Gothic Medium"), 8.25));
    strip_->setAccessibleName(QStringLiteral("Categorie"));
    // tabClicked uses a tab's index as its category number, so the table's rows must be in the
    // order of panelIndex, starting at 0.
    for (const Category& c : CategoryTable())
        strip_->addTab(QIcon(Artwork::tabIcon(c.tabNumber)), QString::fromUtf8(c.tabCaption),
                       QString::fromUtf8(c.tabTooltip));
    // Selected before the strip is connected: the panel follows below, its list at Load.
    strip_->clickTab(kFirstShown);
    connect(strip_, &TabStrip::tabClicked, this, &Form1::tabClicked);

    finder_ = new FindCommand(this);
    for (const Category& c : CategoryTable()) {
        // Copied into a local so that each lambda below captures its own category number by value.
        const int cat = c.panelIndex;
        auto* p = new CategoryPanel(cat, client_);
        p->setVisible(cat == kFirstShown);
        panels_[cat] = p;
        connect(p, &CategoryPanel::listClicked, this, [this, cat] { listClicked(cat); });
        connect(p->findButton(), &QPushButton::clicked, this, [this, cat] { finder_->find(cat); });
        connect(p->resetButton(), &QPushButton::clicked, this, [this, cat] { finder_->reset(cat); });
        connect(p->findBox(), &QLineEdit::returnPressed, this, [this, cat] { finder_->find(cat); });
        connect(p->list(), &CategoryList::rightButtonDown, this, &Form1::showPopup);
    }

    // Made before the button bar and the popup menu, which connect their signals to this object.
    commands_ = new EditCommands(this, this);
    for (CategoryPanel* p : panels_)
        connect(p, &CategoryPanel::listDoubleClicked, commands_, &EditCommands::modify);

    buildButtonBar();
    buildBanner();
    buildPopupMenu();
    // The search panel raises itself above its existing siblings when it is made, so the panels,
    // bar and banner come first. It also raises the toggle button without a null check, so that
    // button must be there.
    search_ = new SearchPanel(this, button("fndfrbutt"));
    connect(button("fndfrbutt"), &QToolButton::clicked, search_, &SearchPanel::toggle);
    about_ = new frmAbout(this);
    connect(button("AboutButt"), &QToolButton::clicked, about_, &frmAbout::showAbout);
    buildCategoryKeys();
}

Form1::~Form1() = default;

void Form1::buildButtonBar()
{
    for (const BarButton& b : kBar) {
        auto* button = new QToolButton(client_);
        button->setObjectName(QLatin1String(b.name));
        const QString caption = QString::fromUtf8(b.caption);
        // The ampersand marks the letter used with Alt. For "A&bout ..." the step below cuts the
        // last four characters and the ampersand, which leaves "About" as the accessible name.
        button->setText(caption);
        // Read aloud, trailing dots are "dot dot dot"; the name is the caption without them.
        if (caption.endsWith(QLatin1String(" ...")))
            button->setAccessibleName(caption.chopped(4).remove(QLatin1Char('&')));
        button->setToolTip(QString::fromUtf8(b.tooltip));
        button->setGeometry(twipRect(b.twips.x(), b.twips.y(), b.twips.width(), b.twips.height()));
        button->setIcon(Artwork::buttonIcon(QLatin1String(b.name)));
        // The limit of 400 twips parts the two heights in the table, 345 and 675.
        const bool small = b.twips.height() < 400;
        // The two half-height buttons are too narrow for a picture beside the caption.
        button->setToolButtonStyle(small ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFont(programFont(QStringLiteral("MS Sans Serif"), 8.25));
    }
    connect(button("UpdateButt"), &QToolButton::clicked, commands_, &EditCommands::add);
    connect(button("modifybutt"), &QToolButton::clicked, commands_, &EditCommands::modify);
    connect(button("removebutt"), &QToolButton::clicked, commands_, &EditCommands::remove);
    connect(button("copybutt"), &QToolButton::clicked, commands_, &EditCommands::copy);
    connect(button("movebutt"), &QToolButton::clicked, commands_, &EditCommands::move);
    connect(button("ExitButt"), &QToolButton::clicked, this, &Form1::Exit);
}

// Siblings made later lie on top, so the black shape comes first, then the still picture, then
// pict1 in the very same place. Both pictures sit 60 twips inside the shape on each side: 120 - 60
// on the left, and 3735 - 3615 = 120 shared by left and right.
void Form1::buildBanner()
{
    auto* shape = new QFrame(client_);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(twipRect(60, 5940, 3735, 615));
    shape->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: black; border-radius: 6px; }"));

    auto* still = new QLabel(client_);
    still->setObjectName(QStringLiteral("imagezqk(1)"));
    still->setGeometry(twipRect(120, 6000, 3615, 495));
    still->setScaledContents(true);
    still->setPixmap(Artwork::imagezqk());

    auto* pict1 = new QLabel(client_);
    pict1->setObjectName(QStringLiteral("pict1"));
    pict1->setGeometry(twipRect(120, 6000, 3615, 495));
    pict1->setToolTip(QStringLiteral("Discario!! Ti piace?! :-)"));
    banner_ = new Banner(pict1, this, this);
}

void Form1::buildCategoryKeys()
{
    // As in tab widgets: the next or previous category from anywhere in the
    // window, not only from the tab strip, going round at either end.
    const struct {
        QKeySequence keys;
        int step;
    } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.keys, this);
        // Captured by value, since the table of keys is gone when this function returns.
        const int step = k.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepCategory(step); });
    }
}

void Form1::stepCategory(int step)
{
    // The search panel covers the tab strip, which cannot be clicked then either.
    if (search_->panelVisible())
        return;
    // The old panel and the focus are noted before the switch: clicking the tab changes
    // CurrentPanel, and hiding the panel moves the focus.
    const CategoryPanel* from = panels_[state_.CurrentPanel];
    QWidget* focus = QApplication::focusWidget();
    const bool inPanel = focus && from->isAncestorOf(focus);
    const bool inFindBox = focus == from->findBox();
    const int n = strip_->count();
    // Adding n keeps the left operand from going negative. With 17 tabs, a step of -1 from tab 0
    // gives (0 - 1 + 17) % 17 = 16, and a step of 1 from tab 16 gives 34 % 17 = 0. The lines below
    // need CurrentPanel to be the new category by the time clickTab returns.
    strip_->clickTab((strip_->currentIndex() + step + n) % n);
    // Hiding the old panel has sent the focus on to whatever came next; a user
    // working in a panel goes on in the same place of the new one.
    if (inPanel) {
        CategoryPanel* to = panels_[state_.CurrentPanel];
        if (inFindBox)
            to->findBox()->setFocus(Qt::ShortcutFocusReason);
        else
            to->list()->setFocus(Qt::ShortcutFocusReason);
    }
}

void Form1::buildPopupMenu()
{
    popup_ = new QMenu(QStringLiteral("edititle"), this);
    popup_->setObjectName(QStringLiteral("edititle"));
    struct Item {
        const char* name;
        const char* caption;
        void (EditCommands::*command)();
    };
    // A null name stands for a separator. Modifica must stay first, because the first action is
    // made the default one below.
    const Item items[] = {
        {"editmodifica", "Modifica", &EditCommands::modify},
        {"editcopia", "Copia", &EditCommands::copy},
        {"editsposta", "Sposta", &EditCommands::move},
        {"editrimuovi", "Rimuovi", &EditCommands::remove},
        {nullptr, "-", nullptr},
        {"editaggiungi", "Aggiungi", &EditCommands::add},
    };
    for (const Item& it : items) {
        if (!it.name) {
            popup_->addSeparator()->setObjectName(QStringLiteral("none"));
            continue;
        }
        QAction* a = popup_->addAction(QLatin1String(it.caption));
        a->setObjectName(QLatin1String(it.name));
        connect(a, &QAction::triggered, commands_, it.command);
    }
    // The default item, drawn bold.
    QAction* modifica = popup_->actions().first();
    QFont bold = modifica->font();
    bold.setBold(true);
    modifica->setFont(bold);
    popup_->setDefaultAction(modifica);
}

// Looks only among the direct children of the client area, so buttons inside the panels are not
// found. Gives null for an unknown name.
QToolButton* Form1::button(const char* objectName) const
{
    return client_->findChild<QToolButton*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
}

bool Form1::Load()
{
    // The outline is in window coordinates and clips both drawing and clicks to the window's
    // shape.
    const QRegion outline = MakeRegion(1, 1, 0, 0);
    setMask(outline);
    if (WindowSystem::isWayland()) {
        // The mask bounds only the clicks there: the window is made
        // transparent, and its background and controls are painted inside
        // the outline only.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* background = new QWidget(this);
        background->setObjectName(QStringLiteral("OutlineBackground"));
        background->setGeometry(rect());
        background->setAutoFillBackground(true);
        // The backdrop lets the mouse through, so a press on a free spot still reaches the window
        // and drags it; lowering it puts it beneath the title strip and the client area.
        background->setAttribute(Qt::WA_TransparentForMouseEvents);
        background->setMask(outline);
        background->lower();
        // A mask is in the widget's own coordinates, so the outline is shifted back by the
        // client's origin: window point (3, 22) becomes (0, 0).
        client_->setMask(outline.translated(-kClientOrigin));
    }
    // SearchPanel halves this distance at each tick of its closing slide, so it has to start from
    // the parked value.
    state_.ClosingDistance = Modulo1::kPanelParked;
    state_.LastNumber.clear();

    const Status s = catalogue_->startUp();
    // A busy catalogue gets its own wording alone, without the sentence about the folder that
    // other failures carry.
    if (s.code() == Status::Code::Busy) {
        Modal::message(this, Modal::Icon::Critical, Modal::kTitle, Wording::failure(s, Wording::Program::Window));
        return false;
    }
    if (!s.isOk()) {
        reportFailure(QStringLiteral("Impossibile aprire il catalogo nella cartella \"zibaldon\"."), s);
        return false;
    }
    // Placed before the list is filled, so what filling it may have to say
    // is shown over the window's place.
    if (QScreen* screen = QApplication::primaryScreen(); screen && !WindowSystem::isWayland())
        move(screen->availableGeometry().center() - rect().center());
    // A write killed last time has been completed or undone: said once.
    if (catalogue_->recovery().found())
        Modal::message(this, Modal::Icon::Information, Modal::kTitle, Wording::recovery(catalogue_->recovery()));
    // FillList opens no file, so the first category must already be open and counted in kShownSlot
    // once startUp has succeeded. A failed read is reported in there and does not make Load fail.
    FillList(kFirstShown);
    return true;
}

// Needs the category's file open in kShownSlot and its records counted, as tabClicked arranges.
// The titles are gathered first and given to the model in one go.
Status Form1::FillList(int cat)
{
    TitleListModel* model = panels_[cat]->model();
    std::vector<TitleListModel::Title> titles;
    titles.reserve(static_cast<size_t>(catalogue_->fileRecords(cat)));
    const Status s = catalogue_->scanTitles(Catalogue::kShownSlot, catalogue_->fileRecords(cat),
                                            [&](long long, const char* field) {
                                                TitleListModel::Title t;
                                                // Copies the field at its full fixed width; no
                                                // terminator is looked for.
                                                std::copy(field, field + t.size(), t.begin());
                                                titles.push_back(t);
                                            });
    // Done before the status is checked, so after a failed read the list shows the titles gathered
    // up to then. FindCommand::refill differs: it leaves the old list.
    model->setTitles(std::move(titles));
    if (!s.isOk())
        reportFailure(QStringLiteral("Impossibile leggere la sezione %1.").arg(category(cat).name()), s);
    else
        warnOverLimit(cat);
    warnReadOnly(cat);
    return s;
}

void Form1::warnReadOnly(int cat)
{
    // Once for a read-only catalogue, else once for each file that is.
    const int key = catalogue_->readOnly() ? -1 : cat;
    if (catalogue_->writable(cat) || warnedReadOnly_.count(key))
        return;
    // Noted before the message is shown, so another call while it is up stays quiet.
    warnedReadOnly_.insert(key);
    const QString text = key < 0
                             ? QStringLiteral(
                                   "Il catalogo in \"%1\" è in sola lettura: si può sfogliare e cercare, ma non "
                                   "vi si possono aggiungere, modificare, rimuovere, copiare o spostare elementi.")
                                   .arg(QDir(catalogue_->dataDir()).absolutePath())
                             : QStringLiteral(
                                   "Il file della sezione %1 è in sola lettura: la si può sfogliare e cercare, ma non "
                                   "modificare.")
                                   .arg(category(cat).name());
    Modal::message(this, Modal::Icon::Information, Modal::kTitle, text);
}

QByteArray Form1::selectedTitle(int cat) const
{
    return panels_[cat]->selectedTitle();
}

// Changes the list model only; nothing is written to the file here.
void Form1::addTitle(int cat, const QByteArray& titleField)
{
    panels_[cat]->model()->addTitle(titleField);
}

void Form1::warnOverLimit(int cat)
{
    // The user is warned once per category for the life of the window, however often its list is
    // refilled.
    if (!catalogue_->overLimit(cat) || warnedOverLimit_.count(cat))
        return;
    warnedOverLimit_.insert(cat);
    Modal::message(this, Modal::Icon::Exclamation, Modal::kTitle,
                   Wording::overLimit(cat, catalogue_->fileRecords(cat)));
}

void Form1::reportFailure(const QString& what, const Status& status)
{
    QString text = what;
    // The reason follows after a blank line; when there is no wording for the status, the first
    // sentence stands alone.
    if (const QString why = Wording::failure(status, Wording::Program::Window); !why.isEmpty())
        text += QStringLiteral("\n\n") + why;
    Modal::message(this, Modal::Icon::Critical, Modal::kTitle, text);
}

void Form1::tabClicked(int index)
{
    // t counts from 1 and CurrentPanel from 0: index 4 gives t = 5 and panel 4. A click on the tab
    // already shown ends here, so its list, selection and find text stay.
    const int t = index + 1;
    if (t == state_.CurrentPanel + 1)
        return;
    panels_[t - 1]->setVisible(true);
    panels_[state_.CurrentPanel]->setVisible(false);
    // A hidden list is refilled whenever its tab comes back, so its titles
    // need not take memory meanwhile (a full category holds about 5 MB).
    panels_[state_.CurrentPanel]->model()->clear();
    // Set before the file is opened, so if opening fails the window is still on the new category,
    // with an empty list.
    state_.CurrentPanel = static_cast<qint16>(t - 1);

    const int cat = t - 1;
    // The list is about to show all titles, so an old search text would not match it.
    panels_[cat]->findBox()->clear();
    // All categories take turns in this one slot, so the previous file is closed first. The count
    // made on opening is what FillList reads by.
    catalogue_->CloseFile(Catalogue::kShownSlot);
    Status s = catalogue_->openAndCount(cat, Catalogue::kShownSlot);
    if (!s.isOk()) {
        panels_[cat]->model()->clear();
        reportFailure(QStringLiteral("Impossibile aprire la sezione %1.").arg(category(cat).name()), s);
        return;
    }
    FillList(cat);
}

void Form1::listClicked(int cat)
{
    CategoryPanel* p = panels_[cat];
    const QByteArray title = p->selectedTitle();
    // The selection can also change to nothing; then there is no record to read.
    if (title.isEmpty())
        return;
    // A reference to the catalogue's own buffer for this category, so the record read stays
    // available there after this call.
    Record& buffer = catalogue_->buffer(cat);
    long long number = 0;
    Status s = catalogue_->locate(Catalogue::kShownSlot, title, &number);
    // The title is first turned into a record number, and the read runs only if that worked; s
    // then holds the failure of whichever step stopped.
    if (s.isOk())
        s = catalogue_->ReadRecord(Catalogue::kShownSlot, number, &buffer);
    if (!s.isOk()) {
        reportFailure(QStringLiteral("Impossibile leggere l'elemento \"%1\".").arg(DisplayTitle(title)), s);
        return;
    }
    p->showRecord(buffer);
}

void Form1::showPopup(const QPoint& globalPos)
{
    // Giving the default action makes Qt place the menu with that item at the pointer.
    popup_->popup(globalPos, popup_->defaultAction());
}

void Form1::Exit()
{
    // Goes through close() so that the button and the title strip end the program by the same
    // path, closeEvent.
    close();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing the other windows or quitting may bring a second close event here; the flag, set
    // before either, keeps the shutdown from running twice.
    if (!exiting_) {
        exiting_ = true;
        catalogue_->CloseAllFiles();
        // Every window goes with the main one, hidden ones included.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this)
                w->close();
        QApplication::quit();
    }
    event->accept();
}

UpdateForm* Form1::updateForm()
{
    return commands_->updateForm();
}
