#include "SearchPanel.h"

#include "CategoryPanel.h"
#include "Form1.h"
#include "TabStrip.h"
#include "presentation/Artwork.h"
#include "presentation/Twips.h"
#include "store/SearchReport.h"
#include "wording/Wording.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kParkedPixels = Modulo1::kPanelParked;
constexpr int kParkedTwips = kParkedPixels * kTwipsPerPixel;
constexpr int kSlideIntervalMs = 50;

// The buttons that change the catalogue; none of them may run while the panel
// covers the category that they would work on.
const char* const kEditingButtons[] = {"movebutt", "copybutt", "modifybutt", "removebutt", "UpdateButt"};

// Half of a non-negative whole number, a half going to the even neighbour.
int halfToEven(int v)
{
    int h = v / 2;
    if (v % 2 != 0 && h % 2 != 0)
        ++h;
    return h;
}

// A rounded rectangle with a 2-pixel border in the palette's light colour,
// filled with the button colour. Only drawn: clicks pass through it.
class RoundedShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Light), 2));
        p.setBrush(palette().color(QPalette::Button));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

}  // namespace

SearchPanel::SearchPanel(Form1* form, QToolButton* toggleButton)
    : QObject(form), form_(form), toggle_(toggleButton), leftTwips_(kParkedTwips)
{
    fndfr_ = new QFrame(form->client());
    fndfr_->setObjectName(QStringLiteral("fndfr"));
    fndfr_->setFrameShape(QFrame::NoFrame);
    fndfr_->setStyleSheet(
        QStringLiteral("QFrame#fndfr { background-color: black; border: none; }"
                       "QLabel#Label11 { color: white; }"));
    fndfr_->setGeometry(twipRect(kParkedTwips, 0, 9375, 6615));
    fndfr_->hide();
    fndfr_->setAccessibleName(QStringLiteral("Ricerca in tutte le categorie"));
    buildChildren();
    // Above the tab strip and the category panels; the toggle above the panel.
    fndfr_->raise();
    toggle_->raise();

    rightIco_ = new QLabel(form->client());
    rightIco_->setObjectName(QStringLiteral("RIGHTICO"));
    rightIco_->setPixmap(Artwork::rightIco());
    leftIco_ = new QLabel(form->client());
    leftIco_->setObjectName(QStringLiteral("LEFTICO"));
    leftIco_->setPixmap(Artwork::leftIco());
    // Kept off the visible area: they only lend their pictures to the toggle.
    for (QLabel* ico : {rightIco_, leftIco_}) {
        ico->setGeometry(form->client()->width() + 16, 0, 32, 32);
        ico->hide();
    }

    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(kSlideIntervalMs);
    connect(timer2_, &QTimer::timeout, this, &SearchPanel::tick);
}

void SearchPanel::buildChildren()
{
    const QString demi = QStringLiteral("Franklin Gothic Demi");

    auto* label = new QLabel(QStringLiteral("Ricerca di una parola in TUTTE le categorie"), fndfr_);
    label->setObjectName(QStringLiteral("Label11"));
    label->setGeometry(twipRect(240, 240, 5415, 375));
    label->setFont(programFont(demi, 14.25, false, true));

    fndatxt1_ = new QLineEdit(fndfr_);
    fndatxt1_->setObjectName(QStringLiteral("fndatxt1"));
    fndatxt1_->setGeometry(twipRect(240, 720, 3375, 375));
    fndatxt1_->setFont(programFont(demi, 12, false, true));
    connect(fndatxt1_, &QLineEdit::returnPressed, this, &SearchPanel::search);
    label->setBuddy(fndatxt1_);  // names the box for a screen reader

    fndabutt_ = new QPushButton(QStringLiteral("Cerca!"), fndfr_);
    fndabutt_->setObjectName(QStringLiteral("fndabutt"));
    fndabutt_->setGeometry(twipRect(3840, 720, 975, 375));
    fndabutt_->setFont(programFont(demi, 12));
    fndabutt_->setToolTip(
        QStringLiteral("Trova i titoli in tutte le aree contenenti la stringa di lettere "
                       "specificate nella casella di testo a sinistra di questo pulsante"));
    connect(fndabutt_, &QPushButton::clicked, this, &SearchPanel::search);

    fndatxt2_ = new QPlainTextEdit(fndfr_);
    fndatxt2_->setObjectName(QStringLiteral("fndatxt2"));
    fndatxt2_->setGeometry(twipRect(240, 1320, 4575, 4455));
    fndatxt2_->setFont(programFont(QStringLiteral("MS Sans Serif"), 12));
    fndatxt2_->setReadOnly(true);
    // A caret for the keyboard, so a screen reader can go through the lines.
    fndatxt2_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fndatxt2_->setAccessibleName(QStringLiteral("Risultato della ricerca"));
    fndatxt2_->setTabChangesFocus(true);
    fndatxt2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* image = new QLabel(fndfr_);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipRect(5040, 960, 4155, 4275));
    image->setScaledContents(true);
    image->setPixmap(Artwork::searchImage());

    auto* shape = new RoundedShape(fndfr_);
    shape->setObjectName(QStringLiteral("Shape2"));
    shape->setGeometry(twipRect(8520, 5760, 1575, 1335));
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SearchPanel::panelVisible() const
{
    return !fndfr_->isHidden();
}

void SearchPanel::placePanel()
{
    fndfr_->move(px(leftTwips_), 0);
}

void SearchPanel::setEditingButtonsEnabled(bool enabled)
{
    for (const char* name : kEditingButtons)
        if (QToolButton* b = form_->button(name))
            b->setEnabled(enabled);
}

void SearchPanel::sendTab()
{
    // One Tab keystroke to the control that has the focus: it moves the focus
    // on as the user's Tab would.
    QWidget* target = form_->focusWidget();
    if (!target)
        target = form_;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void SearchPanel::toggle()
{
    Modulo1& st = form_->state();
    fndfr_->show();
    if (!timer2_->isActive())
        timer2_->start();
    // Only the end states start a slide, so the two flags are never set together.
    if (st.PanelOpening || st.PanelClosing)
        return;

    if (leftTwips_ == kParkedTwips) {
        toggle_->setIcon(QIcon(rightIco_->pixmap()));
        setEditingButtonsEnabled(false);
        toggle_->setText(QStringLiteral("&Ritorna"));
        st.PanelOpening = true;
        fndatxt1_->setFocus();
        return;
    }
    if (leftTwips_ != 0)
        return;

    // Fully in: uncover what lies under the panel, which then slides off it.
    form_->panel(st.CurrentPanel)->setVisible(true);
    form_->strip()->setVisible(true);
    st.PanelClosing = true;
    toggle_->setIcon(QIcon(leftIco_->pixmap()));
    setEditingButtonsEnabled(true);
    toggle_->setText(QStringLiteral("Tr&ova"));
    sendTab();
}

void SearchPanel::tick()
{
    Modulo1& st = form_->state();
    if (st.PanelOpening) {
        // The edge is held in whole twips, so the halving ends at 0 after 14
        // ticks from the parked 9360.
        leftTwips_ = halfToEven(leftTwips_);
        placePanel();
        if (leftTwips_ == 0) {
            form_->panel(st.CurrentPanel)->setVisible(false);
            form_->strip()->setVisible(false);
            st.PanelOpening = false;
            st.ClosingDistance = kParkedPixels;
            timer2_->stop();
        }
    }
    if (!st.PanelClosing)
        return;

    fndfr_->show();
    st.ClosingDistance = static_cast<qint16>(halfToEven(st.ClosingDistance));
    leftTwips_ = (kParkedPixels - st.ClosingDistance) * kTwipsPerPixel;
    placePanel();
    if (leftTwips_ == kParkedTwips) {
        fndfr_->hide();
        st.PanelClosing = false;
        timer2_->stop();
    }
}

void SearchPanel::search()
{
    fndabutt_->setEnabled(false);
    fndatxt2_->clear();
    report_.clear();

    // Every category file is opened by itself in slot 50; slot 1 and the
    // lists are not touched. A category that cannot be read is left out of
    // the report and named in one message at the end; the others still count.
    const SearchReport result = searchAllCategories(form_->catalogue(), fndatxt1_->text());
    report_ = Wording::searchReport(result);
    fndatxt2_->setPlainText(QString(report_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (!result.unread.empty())
        form_->reportFailure(Wording::searchUnread(result), result.firstFailure);
    fndabutt_->setEnabled(true);
}
