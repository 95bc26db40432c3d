#include "UpdateForm.h"

#include "Modal.h"
#include "dialogs/Modulo1.h"
#include "presentation/Twips.h"
#include "presentation/WindowDrag.h"
#include "presentation/WindowSystem.h"
#include "store/CategoryTable.h"
#include "store/Record.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTextCursor>

#include <cmath>
#include <utility>

#ifdef DISCARIO_HAVE_QUIETKEY
#include "quietkey/ControlHost.h"
#include "quietkey/ControlSite.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/Quietkeyutton.h"
#endif

namespace {

// Places in twips within a layout's frame. A label without a width takes
// its text's size.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

constexpr Place kTitleLabel{120, 240};
constexpr Place kTitle{120, 600, 6495, 405};
constexpr Place kNumberLabel{120, 1080, 3135, 300};
constexpr Place kNumberHalf{120, 1440, 3255, 405};  // beside the vote
constexpr Place kNumberFull{120, 1440, 6495, 405};
constexpr Place kVoteLabel{3360, 1080};
constexpr Place kVote{3360, 1440, 3255, 405};
constexpr Place kPublisherLabel{120, 1920};
constexpr Place kPublisher{120, 2280, 6495, 405};
// The note sits below the publisher, or takes its place where there is none.
constexpr Place kNoteLabelLow{120, 2760};
constexpr Place kNoteLow{120, 3120, 6495, 1725};
constexpr Place kCounterLow{5160, 2940, 960, 195};
constexpr Place kLimitLow{6120, 2940, 495, 195};
constexpr Place kNoteLabelHigh{120, 1920};
constexpr Place kNoteHigh{120, 2280, 6495, 2565};
constexpr Place kCounterHigh{5160, 2100, 960, 195};
constexpr Place kLimitHigh{6120, 2100, 495, 195};
// The check box stands above the number, its right edge at the boxes' right
// edge, as wide as its caption was drawn for; a flag not listed here gets the
// width its caption needs (buildLayout grows the box to fit).
constexpr int kCheckRight = 6615;
constexpr std::pair<Layout, int> kCheckWidths[] = {{Layout::Review, 1815}, {Layout::Demo, 2115}};

// The places of the members that move with what else a layout has. Which
// members layout k has is read from its fields (layoutInfo), never from k.
struct LayoutPlan {
    Place check;
    Place number;
    Place noteLabel, note;
    Place counter, limit;  // LABELCOUNT and the "/1000" beside it
};

LayoutPlan planOf(Layout layout)
{
    const LayoutInfo& info = layoutInfo(layout);
    int checkWidth = 0;
    for (const auto& [l, width] : kCheckWidths)
        if (l == layout)
            checkWidth = width;
    const bool low = info.hasPublisher();
    LayoutPlan p;
    p.check = {kCheckRight - checkWidth, 360, checkWidth, 255};
    p.number = info.hasVote() ? kNumberHalf : kNumberFull;
    p.noteLabel = low ? kNoteLabelLow : kNoteLabelHigh;
    p.note = low ? kNoteLow : kNoteHigh;
    p.counter = low ? kCounterLow : kCounterHigh;
    p.limit = low ? kLimitLow : kLimitHigh;
    return p;
}

constexpr int kCtrlPlus = 29;
constexpr int kCtrlMinus = 31;
constexpr int kCtrlN = 14;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kBlank = 32;

QRect placed(const Place& p)
{
    return twipRect(p.left, p.top, p.width, p.height);
}

QLabel* makeLabel(QWidget* frame, const QString& text, const Place& at, const QFont& font)
{
    auto* label = new QLabel(text, frame);
    label->setFont(font);
    if (at.width > 0) {
        label->setGeometry(placed(at));
    } else {
        label->move(px(at.left), px(at.top));
        label->adjustSize();
    }
    return label;
}

// Only blanks count: a tab or line break offered by the caller stays.
QString blanksTrimmed(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// WCAG relative luminance of a colour, 0 (black) to 1 (white).
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Pure red, the counter's warning colour. On a background darker than the red
// itself it is lightened towards white until it reads at 4.5:1; on a light one
// it stays pure red, the look the dialog has always had.
QColor warningRed(const QColor& background)
{
    const double behind = luminance(background);
    QColor red(255, 0, 0);
    if (behind >= luminance(red))
        return red;
    for (int lift = 0; lift <= 255; lift += 5) {
        red = QColor(255, lift, lift);
        if ((luminance(red) + 0.05) / (behind + 0.05) >= 4.5)
            break;
    }
    return red;
}

bool& missingButtonsNoticeGiven()
{
    static bool given = false;
    return given;
}

}  // namespace

int keyPressCode(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Alt combinations are access keys and menu keys; they type nothing.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const int key = event->key();
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Plus:
        case Qt::Key_BracketRight:
        case Qt::Key_Equal: return kCtrlPlus;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return kCtrlMinus;
        default: break;
        }
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return key - Qt::Key_A + 1;
        return 0;
    }
    switch (key) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return 0;
    default: break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).unicode() >= kBlank && text.at(0).unicode() != 127)
        return text.at(0).unicode();
    return 0;
}

UpdateForm::UpdateForm(Modulo1* state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state)
{
    setObjectName(QStringLiteral("UpdateForm"));
    setFont(programFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(px(6735), px(5715));

    moveBar_ = new QWidget(this);
    moveBar_->setObjectName(QStringLiteral("MoveUpFormPicture"));
    moveBar_->setGeometry(twipRect(0, 0, 6735, 195));
    moveBar_->setAutoFillBackground(true);
    QPalette bar = moveBar_->palette();
    bar.setColor(QPalette::Window, bar.color(QPalette::Active, QPalette::Highlight));
    moveBar_->setPalette(bar);
    moveBar_->setCursor(Qt::SizeAllCursor);
    // The window system may keep the button's release to itself when it moves
    // the dialog: give the focus back as the move starts as well.
    WindowDrag* drag = WindowDrag::attach(moveBar_);
    connect(drag, &WindowDrag::systemMoveStarted, this, &UpdateForm::restoreFocus);
    connect(drag, &WindowDrag::released, this, &UpdateForm::restoreFocus);

    // Creation order is tab order between the layouts and the buttons; within
    // a layout, buildLayout sets it.
    for (int k = 0; k < kLayoutCount; ++k)
        buildLayout(k);

    // No button is the default one: Enter in a box moves on, and presses a
    // button only when that button has the focus.
    auto makeButton = [this](const char* name, const QString& caption, const QRect& at) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(at);
        return b;
    };
    ok_ = makeButton("okupdatebutt", QStringLiteral("O&K"), twipRect(1800, 5220, 2475, 495));
    cancel_ = makeButton("CancelUpdateButt", QStringLiteral("&Annulla"), twipRect(4260, 5220, 2475, 495));
    connect(ok_, &QPushButton::clicked, this, &UpdateForm::okupdatebutt_Click);
    connect(cancel_, &QPushButton::clicked, this, &UpdateForm::CancelUpdateButt_Click);
    ok_->installEventFilter(this);
    cancel_->installEventFilter(this);

    QString missing;
    maiusc_ = makeCaseButton(QStringLiteral("MaiuscButt"), QStringLiteral("A [ Ctrl + ]"), 5220, &missing);
    minusc_ = makeCaseButton(QStringLiteral("MinuscButt"), QStringLiteral("a [ Ctrl - ] "), 5460, &missing);
    quietButtons_ = missing.isEmpty();
    if (!quietButtons_ && !missingButtonsNoticeGiven()) {
        missingButtonsNoticeGiven() = true;
        Modal::message(parentWidget() ? parentWidget() : this, Modal::Icon::Exclamation, Modal::kTitle,
                       QStringLiteral("I pulsanti \"A [ Ctrl + ]\" e \"a [ Ctrl - ]\" della finestra di "
                                      "inserimento non possono usare il controllo Quietkeyutton.Quietkeyutt:\n%1\n\n"
                                      "Al loro posto ci sono pulsanti semplici; le scorciatoie Ctrl + e Ctrl - "
                                      "funzionano comunque.")
                           .arg(missing));
    }
}

void UpdateForm::forgetMissingButtonsNotice()
{
    missingButtonsNoticeGiven() = false;
}

void UpdateForm::buildLayout(int k)
{
    const auto fields = static_cast<Layout>(k);  // the dialog's layout k is the record layout k
    const LayoutInfo& info = layoutInfo(fields);
    const LayoutPlan plan = planOf(fields);
    const QFont textFont = programFont(QStringLiteral("MS Sans Serif"), 12);
    const QString index = QStringLiteral("(%1)").arg(k);
    auto named = [&](QWidget* w, const char* array) { w->setObjectName(QString::fromLatin1(array) + index); };
    auto lineBox = [&](const char* array, const Place& at, FocusKind kind) {
        auto* box = new QLineEdit(members_[k].frame);
        named(box, array);
        box->setFont(textFont);
        box->setGeometry(placed(at));
        watch(box, kind, k);
        return box;
    };

    LayoutMembers& l = members_[static_cast<size_t>(k)];
    l.frame = new QGroupBox(this);
    named(l.frame, "frup");
    l.frame->setGeometry(twipRect(0, 180, 6735, 4995));
    l.frame->hide();

    // Each label is its box's buddy, which is what names the box for a screen
    // reader (else every box would be named after the frame).
    QLabel* titleName = makeLabel(l.frame, fieldLabel(Field::Title), kTitleLabel, textFont);
    l.title = lineBox("txtuptitle", kTitle, TitleBox);
    titleName->setBuddy(l.title);

    if (info.hasFlag()) {
        l.check = new QCheckBox(QString::fromUtf8(info.flagCaption), l.frame);
        named(l.check, "chkup");
        // Where the stand-in font is wider than the one the place was drawn
        // for, grow the box leftwards so the caption is never clipped.
        QRect place = placed(plan.check);
        if (const int need = l.check->sizeHint().width(); need > place.width())
            place.setLeft(place.right() + 1 - need);
        l.check->setGeometry(place);
        l.check->installEventFilter(this);  // Enter moves on from it as from a box
        const auto layoutIndex = static_cast<qint16>(k);
        connect(l.check, &QCheckBox::toggled, this, [this, layoutIndex] { remember(CheckBox, layoutIndex); });
    }

    l.numberLabel = makeLabel(l.frame, QString(), kNumberLabel, textFont);
    named(l.numberLabel, "labupnumb");
    l.number = lineBox("txtupnumb", plan.number, NumberBox);
    l.numberLabel->setBuddy(l.number);

    if (info.hasVote()) {
        QLabel* voteName = makeLabel(l.frame, fieldLabel(Field::Vote), kVoteLabel, textFont);
        l.vote = lineBox("txtupvoto", kVote, VoteBox);
        voteName->setBuddy(l.vote);
        connect(l.vote, &QLineEdit::textChanged, this, [this, k] { voteChanged(k); });
    }
    if (info.hasPublisher()) {
        QLabel* publisherName = makeLabel(l.frame, fieldLabel(Field::Publisher), kPublisherLabel, textFont);
        l.publisher = lineBox("txtupcasa", kPublisher, PublisherBox);
        publisherName->setBuddy(l.publisher);
    }

    QLabel* noteName = makeLabel(l.frame, fieldLabel(Field::Note), plan.noteLabel, textFont);
    l.note = new QPlainTextEdit(l.frame);
    named(l.note, "txtupnote");
    noteName->setBuddy(l.note);
    l.note->setFont(textFont);
    l.note->setGeometry(placed(plan.note));
    l.note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l.note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l.note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    l.note->setTabChangesFocus(true);
    watch(l.note, NoteBox, k);
    connect(l.note, &QPlainTextEdit::textChanged, this, [this, k] { noteChanged(k); });

    l.counter = makeLabel(l.frame, QStringLiteral("0"), plan.counter, font());
    named(l.counter, "LABELCOUNT");
    l.counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(l.frame, QStringLiteral("/%1").arg(kNoteLimit), plan.limit, font());

    // Tab (and Enter) go the way the eye reads the boxes: title; number and
    // vote; publisher; note. The check box comes last, after the vote that
    // usually sets it, so typing a vote never clears a tick set just before.
    QWidget* previous = l.title;
    for (QWidget* next :
         {static_cast<QWidget*>(l.number), static_cast<QWidget*>(l.vote), static_cast<QWidget*>(l.publisher),
          static_cast<QWidget*>(l.note), static_cast<QWidget*>(l.check)}) {
        if (!next)
            continue;
        setTabOrder(previous, next);
        previous = next;
    }
    noteChanged(k);
}

QWidget* UpdateForm::makeCaseButton(const QString& name, const QString& caption, int top, QString* missing)
{
    const bool upper = name == QLatin1String("MaiuscButt");
    const QRect at = twipRect(0, top, 1095, 255);
    QWidget* button = nullptr;
#ifdef DISCARIO_HAVE_QUIETKEY
    // The first failure tells why; the second button would fail the same way.
    if (missing->isEmpty()) {
        auto* site = new quietkey::ControlSite(this);
        QString error;
        quietkey::IQuietkeyutt* control = quietkey::ControlHost::createControl(
            Quietkeyutton::ClassId, this, site, Quietkeyutton::savedProperties(caption, 1931, 450), &error);
        if (control) {
            button = control->widget();
            // The site must outlive the control's own teardown, so it goes with the control's children.
            site->setParent(button);
            connect(site, &quietkey::ControlSite::clicked, this,
                    upper ? &UpdateForm::MaiuscButt_Click : &UpdateForm::MinuscButt_Click);
            button->move(at.topLeft());
        } else {
            delete site;
            *missing = error.isEmpty() ? QStringLiteral("controllo non creato") : error;
        }
    }
#else
    *missing = QStringLiteral("il programma è stato compilato senza la libreria Quietkey.");
#endif
    if (!button) {
        auto* plain = new QPushButton(caption, this);
        plain->setFocusPolicy(Qt::NoFocus);
        plain->setAutoDefault(false);
        plain->setGeometry(at);
        connect(plain, &QPushButton::clicked, this,
                upper ? &UpdateForm::MaiuscButt_Click : &UpdateForm::MinuscButt_Click);
        button = plain;
    }
    button->setObjectName(name);
    button->setAccessibleDescription(upper ? QStringLiteral("Rende maiuscolo il testo selezionato")
                                           : QStringLiteral("Rende minuscolo il testo selezionato"));
    button->show();
    return button;
}

void UpdateForm::watch(QWidget* box, FocusKind kind, int k)
{
    boxes_.push_back(Box{kind, static_cast<qint16>(k), box});
    box->installEventFilter(this);
    // Mouse presses of a note box arrive at its viewport.
    if (auto* note = qobject_cast<QPlainTextEdit*>(box))
        note->viewport()->installEventFilter(this);
}

const UpdateForm::LayoutMembers* UpdateForm::members(int k) const
{
    return k >= 0 && k < kLayoutCount ? &members_[static_cast<size_t>(k)] : nullptr;
}

const UpdateForm::Box* UpdateForm::boxOf(QObject* watched) const
{
    for (const Box& b : boxes_) {
        if (b.widget == watched)
            return &b;
        if (b.kind == NoteBox && static_cast<QPlainTextEdit*>(b.widget)->viewport() == watched)
            return &b;
    }
    return nullptr;
}

QGroupBox* UpdateForm::frup(int k) const
{
    return members(k) ? members(k)->frame : nullptr;
}
QLineEdit* UpdateForm::txtuptitle(int k) const
{
    return members(k) ? members(k)->title : nullptr;
}
QLineEdit* UpdateForm::txtupnumb(int k) const
{
    return members(k) ? members(k)->number : nullptr;
}
QLabel* UpdateForm::labupnumb(int k) const
{
    return members(k) ? members(k)->numberLabel : nullptr;
}
QLineEdit* UpdateForm::txtupvoto(int k) const
{
    return members(k) ? members(k)->vote : nullptr;
}
QLineEdit* UpdateForm::txtupcasa(int k) const
{
    return members(k) ? members(k)->publisher : nullptr;
}
QPlainTextEdit* UpdateForm::txtupnote(int k) const
{
    return members(k) ? members(k)->note : nullptr;
}
QCheckBox* UpdateForm::chkup(int k) const
{
    return members(k) ? members(k)->check : nullptr;
}
QLabel* UpdateForm::LABELCOUNT(int k) const
{
    return members(k) ? members(k)->counter : nullptr;
}

bool UpdateForm::showLayout(qint16 k)
{
    QGroupBox* frame = frup(k);
    // Whatever hides the dialog without a button counts as "&Annulla".
    state_->DialogAccepted = false;
    if (!frame)
        return false;
    frame->show();
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (s && !WindowSystem::isWayland())
        move(s->availableGeometry().center() - rect().center());
    Modal::exec(this);
    frame->hide();
    return state_->DialogAccepted;
}

UpdateForm::Answer UpdateForm::reshow()
{
    const bool accepted = showLayout(state_->CurrentFormKind);
    return {accepted, typedIn(state_->CurrentFormKind)};
}

EntryTexts UpdateForm::typedIn(int k) const
{
    EntryTexts t;
    const LayoutMembers* l = members(k);
    if (!l)
        return t;
    t.title = l->title->text();
    t.number = l->number->text();
    if (l->vote)
        t.vote = l->vote->text();
    if (l->publisher)
        t.publisher = l->publisher->text();
    t.note = l->note->toPlainText();
    if (l->check)
        t.flag = l->check->isChecked();
    return t;
}

QString UpdateForm::problemsMessage(const std::vector<EntryProblem>& problems) const
{
    // The number box by its label, which names the category's number.
    auto box = [&](Field field) {
        return field == Field::Number ? labupnumb(state_->CurrentFormKind)->text() : fieldLabel(field);
    };
    QStringList lines;
    for (const EntryProblem& p : problems) {
        switch (p.kind) {
        case EntryProblem::Kind::Unencodable:
            lines << QStringLiteral("La casella \"%1\" contiene caratteri che non si possono salvare: %2.")
                         .arg(box(p.field), shownCharacters(p.characters));
            break;
        case EntryProblem::Kind::OutOfRange:
            lines << QStringLiteral(
                         "Il valore \"%1\" della casella \"%2\" non si può salvare: deve essere "
                         "compreso fra -32768 e 32767.")
                         .arg(p.text, box(p.field));
            break;
        case EntryProblem::Kind::TooLong:
            lines << QStringLiteral("Il testo della casella \"%1\" è troppo lungo: %2 caratteri, al massimo %3.")
                         .arg(box(p.field))
                         .arg(p.length)
                         .arg(p.width);
            break;
        }
    }
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\nNulla è stato salvato: correggere e riprovare.");
}

void UpdateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activate: being modal, the dialog becomes the active window once per
    // showing; the window system showing it again (after a minimise) is none.
    if (event->spontaneous())
        return;
    if (QLineEdit* title = txtuptitle(state_->CurrentFormKind)) {
        title->setFocus(Qt::OtherFocusReason);
        if (const Box* b = boxOf(title))
            gotFocus(*b);
    }
}

void UpdateForm::reject()
{
    CancelUpdateButt_Click();
}

void UpdateForm::okupdatebutt_Click()
{
    state_->DialogAccepted = true;
    hide();
}

void UpdateForm::CancelUpdateButt_Click()
{
    state_->DialogAccepted = false;
    hide();
}

void UpdateForm::MaiuscButt_Click()
{
    changeCase(true);
}

void UpdateForm::MinuscButt_Click()
{
    changeCase(false);
}

void UpdateForm::changeCase(bool upper)
{
    QWidget* box = nullptr;
    switch (state_->LastFocusKind) {
    case TitleBox: box = txtuptitle(state_->LastFocusIndex); break;
    case PublisherBox: box = txtupcasa(state_->LastFocusIndex); break;
    case NoteBox: box = txtupnote(state_->LastFocusIndex); break;
    default: return;  // number, vote and check box have no case to change
    }
    if (!box)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        if (line->hasSelectedText()) {
            const QString s = line->selectedText();
            line->insert(upper ? s.toUpper() : s.toLower());
        }
    } else if (auto* note = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor c = note->textCursor();
        if (c.hasSelection()) {
            const QString s = c.selectedText();
            c.insertText(upper ? s.toUpper() : s.toLower());
            note->setTextCursor(c);
        }
    }
    box->setFocus(Qt::OtherFocusReason);
}

void UpdateForm::gotFocus(const Box& box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box.widget))
        line->selectAll();
    else if (auto* note = qobject_cast<QPlainTextEdit*>(box.widget))
        note->selectAll();
    remember(box.kind, box.layout);
}

void UpdateForm::remember(qint16 kind, qint16 layoutIndex)
{
    state_->LastFocusKind = kind;
    state_->LastFocusIndex = layoutIndex;
}

QWidget* UpdateForm::rememberedControl() const
{
    const int k = state_->LastFocusIndex;
    switch (state_->LastFocusKind) {
    case TitleBox: return txtuptitle(k);
    case PublisherBox: return txtupcasa(k);
    case NoteBox: return txtupnote(k);
    case NumberBox: return txtupnumb(k);
    case VoteBox: return txtupvoto(k);
    case CheckBox: return chkup(k);
    default: return nullptr;
    }
}

void UpdateForm::restoreFocus()
{
    QWidget* control = rememberedControl();
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    // The box may have kept the focus all along, and then no focus event selects it.
    if (const Box* b = boxOf(control))
        gotFocus(*b);
}

bool UpdateForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && keyPressCode(static_cast<QKeyEvent*>(event)) == kEnter) {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            button->click();
            return true;
        }
        if (qobject_cast<QCheckBox*>(watched)) {
            focusNextChild();
            return true;
        }
    }

    const Box* box = boxOf(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Back from another window or a popup menu: the box never lost its place.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            break;
        focusedByPress_ = reason == Qt::MouseFocusReason ? box->widget : nullptr;
        gotFocus(*box);
        break;
    }
    case QEvent::FocusOut: focusedByPress_ = nullptr; break;
    case QEvent::MouseButtonPress:
        if (focusedByPress_ == box->widget) {
            focusedByPress_ = nullptr;
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int typed = keyPressCode(static_cast<QKeyEvent*>(event));
        if (typed == 0)
            break;
        int code = typed;
        keyPress(*box, code);
        // Ctrl with "+" or "-" types nothing; it is spent on its command.
        if (code == 0 || typed == kCtrlPlus || typed == kCtrlMinus)
            return true;
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void UpdateForm::keyPress(const Box& box, int& code)
{
    if (code == kCtrlPlus)
        MaiuscButt_Click();
    else if (code == kCtrlMinus)
        MinuscButt_Click();

    if (box.kind == NoteBox) {
        if (!numberShortcutOn())
            return;
        QString& history = state_->NoteKeyHistory;
        history.append(QChar(code));
        if (code == kBackspace && history.size() >= 2)
            history.chop(2);
        if (code == kBlank && (history.endsWith(QLatin1String(", ")) || history.endsWith(QLatin1String("anche ")) ||
                               history.endsWith(QLatin1String("Anche "))))
            InsertLastNumber(code);
        else if (code == kCtrlN)
            InsertLastNumber(code);
        return;
    }

    if (code == kEnter)
        focusNextChild();  // as Tab would; the Enter itself goes on to the box, which ignores it
    else if (code == kBlank && (box.kind == NumberBox || box.kind == VoteBox))
        code = 0;
}

bool UpdateForm::numberShortcutOn() const
{
    // On while an entry of a category whose row asks for it is modified in
    // that category's layout, never while adding, and only once an add has
    // left a number to type.
    const Category& c = category(offeredCategory_);
    return offeredPurpose_ == Purpose::Modify && c.numberShortcut && c.formKind == state_->CurrentFormKind &&
           !state_->LastNumber.isEmpty();
}

void UpdateForm::InsertLastNumber(int& code)
{
    // A number box accepts any text. What does not start with a number gives
    // nothing to insert, and the key then goes in as typed; otherwise its
    // leading number is what counts, as when it is stored.
    bool found = false;
    double value = NumericValue(state_->LastNumber, &found);
    if (!found)
        return;
    if (value == 0)
        value = 0;  // no "-0"
    QPlainTextEdit* note = txtupnote(state_->CurrentFormKind);
    QTextCursor c = note->textCursor();
    c.insertText(QLatin1Char(' ') + QString::number(value, 'g', 15));
    note->setTextCursor(c);
    state_->NoteKeyHistory.clear();
    code = 0;
}

void UpdateForm::noteChanged(int k)
{
    const LayoutMembers& l = members_[static_cast<size_t>(k)];
    const QString text = l.note->toPlainText();
    // The file stores a line break as CR LF, so it counts as two.
    const qsizetype count = text.size() + text.count(QLatin1Char('\n'));
    l.counter->setText(QString::number(count));
    // The frame's own text colour (black in the default palette), red past the
    // limit; both keep to whatever palette the frame is drawn in.
    const QPalette frame = l.frame->palette();
    const QColor ink = count > kNoteLimit ? warningRed(frame.color(QPalette::Window))
                                          : frame.color(QPalette::WindowText);
    QPalette p = l.counter->palette();
    p.setColor(QPalette::WindowText, ink);
    l.counter->setPalette(p);
}

void UpdateForm::voteChanged(int k)
{
    // Only a layout whose flag follows its vote (the short review) has this rule.
    QCheckBox* check = chkup(k);
    if (!check || !layoutInfo(static_cast<Layout>(k)).voteSetsFlag)
        return;
    const double vote = NumericValue(txtupvoto(k)->text());
    check->setChecked(vote >= 1 && vote <= 5);
}

UpdateForm::Answer UpdateForm::UpdateF(const Offer& offer)
{
    const int k = offer.TipoForm;
    if (!frup(k)) {
        state_->DialogAccepted = false;  // no such layout: nothing to show or accept
        return {};
    }
    offeredCategory_ = offer.category;
    offeredPurpose_ = offer.purpose;
    frup(k)->setTitle(offer.TitoloFrame);
    // The dialog has no title bar; the heading is its title for a screen reader.
    setAccessibleName(offer.TitoloFrame);
    txtuptitle(k)->setText(offer.TitleUp);
    txtupnumb(k)->setText(blanksTrimmed(offer.NumbUp));
    labupnumb(k)->setText(offer.NumbTUp);
    txtupnote(k)->setPlainText(noteForDisplay(offer.NoteUp));
    // The vote first: the short-review rule it may set off gives way to the
    // check box state passed in, which is set last.
    if (QLineEdit* vote = txtupvoto(k))
        vote->setText(blanksTrimmed(offer.VotoUp));
    if (QLineEdit* publisher = txtupcasa(k))
        publisher->setText(offer.CasaUp);
    if (QCheckBox* check = chkup(k))
        check->setChecked(flagTicksEntryBox(offer.ChkUpF));
    const bool accepted = showLayout(offer.TipoForm);
    return {accepted, typedIn(k)};
}
