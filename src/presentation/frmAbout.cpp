#include "presentation/frmAbout.h"

#include "presentation/Artwork.h"
#include "presentation/CaptionBar.h"
#include "presentation/FramedPicture.h"
#include "presentation/Twips.h"
#include "presentation/WindowSystem.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace {

// Sizes and places at 15 twips to a pixel.
constexpr QSize FormSize(513, 417);             // 7695 x 6255
constexpr QRect CmdOKRect(428, 384, 76, 25);    // 6420,5760 1140 x 375
constexpr QRect Image1Rect(400, 240, 105, 81);  // 6000,3600 1575 x 1215
constexpr QRect Shape1Rect(396, 236, 113, 89);  // 5940,3540 1695 x 1335
constexpr QRect Label1Rect(8, 248, 497, 161);   // 120,3720 7455 x 2415

const QString LineBreak = QStringLiteral("\n\r");

const QString Franklin = QStringLiteral("Franklin Gothic Medium");

}  // namespace

// Without the intended face the fallback may set the text taller or wider;
// step the size down until all eight lines fit the label unbroken.
void frmAbout::fitLabelFont(const QString& shown)
{
    QFont font;
    const QRect box(QPoint(0, 0), Label1->size());
    for (qreal points = 11.25; points >= 7.0; points -= 0.25) {
        font = programFont(Franklin, points);
        const QFontMetrics metrics(font);
        const QRect needed = metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, shown);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    Label1->setFont(font);
}

frmAbout::frmAbout(QWidget* mainWindow)
    : QDialog(mainWindow,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      mainWindow_(mainWindow),
      cmdOK(new QPushButton(QStringLiteral("Ritorna"), this)),
      Shape1(new QFrame(this)),
      Image1(new QLabel(this)),
      Label1(new QLabel(QStringLiteral("About ..."), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About... Discario"));
    setAccessibleName(QStringLiteral("About Discario"));  // the title's dots read as "dot dot dot"
    setFixedSize(FormSize);
    setModal(false);
    setFont(programFont(Franklin, 9.75, false, true));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Rect);
    Label1->setFont(programFont(Franklin, 11.25));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAutoFillBackground(true);
    Label1->setPalette(black);

    setUpFramedPicture(Shape1, Shape1Rect, Image1, Image1Rect, Artwork::aboutImage());
    // The picture lies over the right end of the text block, and the button
    // over its bottom-right corner.
    Shape1->raise();
    Image1->raise();
    cmdOK->raise();

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(CmdOKRect);
    cmdOK->setFont(programFont(Franklin, 12, false, true));
    // Default and cancel at once: QDialog sends Enter to the default button
    // and turns Esc into reject(); both end in done().
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Under Wayland a window hidden and shown again comes back wherever the
    // compositor puts it: the main window stays up instead, and the box,
    // modal to it, keeps it from taking input as hiding it would.
    if (WindowSystem::isWayland())
        setWindowModality(Qt::WindowModal);
    CaptionBar::install(this);
}

QString frmAbout::aboutText()
{
    const QStringList lines = {
        QStringLiteral("L'indice di ZEFIRO PLAY - Discario v9.0"),
        QString(),
        QStringLiteral("Un programma del Discario project"),
        QString(),
        QStringLiteral("Discario project, Via dell'Esempio 1, 00000 Nessuna Città"),
        QStringLiteral("Tel./fax ") + QStringLiteral("000 0000000"),
        QStringLiteral("Home Page: ") + QStringLiteral("https://discario.invalid") + QStringLiteral(", e-mail: ") +
            QStringLiteral("info@discario.invalid"),
        QStringLiteral("IRC channel on ") + QStringLiteral("irc.discario.invalid") + QStringLiteral(": #") +
            QStringLiteral("discario") + QStringLiteral(" (nick: ") + QStringLiteral("discario") + QStringLiteral(")"),
    };
    return lines.join(LineBreak);
}

void frmAbout::showAbout()
{
    if (mainWindow_ && !WindowSystem::isWayland())
        mainWindow_->hide();
    show();
    raise();
    activateWindow();
}

void frmAbout::done(int result)
{
    QDialog::done(result);
    if (mainWindow_ && !WindowSystem::isWayland())
        mainWindow_->show();
}

void frmAbout::showEvent(QShowEvent* event)
{
    if (textBuilds_ == 0) {
        text_ = aboutText();
        ++textBuilds_;
        // A label breaks lines at LF only; the CR of each pair would show as
        // a stray glyph.
        QString shown = text_;
        shown.replace(LineBreak, QStringLiteral("\n"));
        Label1->setText(shown);
        fitLabelFont(shown);
    }
    if (!centred_ && !WindowSystem::isWayland()) {
        centred_ = true;
        if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void frmAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Below the caption bar, where there is one.
    p.drawPixmap(contentsRect(), Artwork::aboutBackground());
}
