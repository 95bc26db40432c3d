/*
 * Gives a dialog its own caption strip and outline under Wayland. The static entry point makes
 * room at the top of the dialog, then builds the bar, which watches the dialog's events from then
 * on: resizing or showing it lays out bar and outline again, and a new window title repaints the
 * text.
 */
#include "presentation/CaptionBar.h"

#include "presentation/Artwork.h"
#include "presentation/WindowDrag.h"
#include "presentation/WindowSystem.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>

CaptionBar* CaptionBar::install(QWidget* dialog)
{
    if (!WindowSystem::isWayland())
        return nullptr;
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    if (!dialog->layout()) {
        const bool fixed = dialog->minimumSize() == dialog->maximumSize();
        // Runs before the bar and its border exist, so only the dialog's own children shift; child
        // windows keep their position.
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->move(child->pos() + QPoint(0, kHeight));
        // Equal minimum and maximum mean a fixed size: 300x200 becomes 300x220, so the shifted
        // children are not cut off at the bottom.
        if (fixed)
            dialog->setFixedSize(dialog->width(), dialog->height() + kHeight);
    }
    QMargins margins = dialog->contentsMargins();
    margins.setTop(margins.top() + kHeight);
    dialog->setContentsMargins(margins);
    return new CaptionBar(dialog);
}

CaptionBar::CaptionBar(QWidget* dialog) : QWidget(dialog), border_(new QFrame(dialog))
{
    setObjectName(QStringLiteral("CaptionBar"));
    border_->setObjectName(QStringLiteral("CaptionBarBorder"));
    border_->setFrameShape(QFrame::Box);
    border_->setStyleSheet(QStringLiteral("QFrame#CaptionBarBorder { border: 1px solid #142a4a; }"));
    // Only its line is drawn; everything under it stays visible and clickable.
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    WindowDrag::attach(this);
    dialog->installEventFilter(this);
    fit();
}

void CaptionBar::fit()
{
    QWidget* dialog = parentWidget();
    setGeometry(0, 0, dialog->width(), kHeight);
    border_->setGeometry(dialog->rect());
    // The order matters: the border is raised last so that its line also runs over the bar's
    // edges.
    raise();
    border_->raise();
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            fit();
        else if (event->type() == QEvent::WindowTitleChange)
            update();
    }
    // Returning false lets the dialog still handle each event itself.
    return false;
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Artwork::paintTitleBar(p, rect());
    QFont f = font();
    f.setBold(true);
    f.setItalic(false);
    f.setPixelSize(kHeight - 7);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               parentWidget()->windowTitle());
}
