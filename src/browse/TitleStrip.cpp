/*
 * Paints a window's title bar by hand and places two buttons at its right end, sized from the
 * strip's height. Minimising acts on the window directly, while the close button only emits
 * closeClicked and leaves the closing to whoever listens. Icon and caption are read from the
 * window at each paint.
 */
#include "TitleStrip.h"

#include "presentation/Artwork.h"
#include "presentation/WindowDrag.h"

#include <QPainter>
#include <QToolButton>

TitleStrip::TitleStrip(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("TitleStrip"));
    auto makeButton = [this](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);  // the caption is a symbol
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        b->setStyleSheet(
            QStringLiteral("QToolButton { color: white; border: none; font-weight: bold; }"
                           "QToolButton:hover { background: rgba(255,255,255,60); }"));
        return b;
    };
    minimise_ = makeButton(QStringLiteral("_"), QStringLiteral("Riduci a icona"));
    close_ = makeButton(QStringLiteral("✕"), QStringLiteral("Chiudi"));
    minimise_->setObjectName(QStringLiteral("MinimiseButton"));
    close_->setObjectName(QStringLiteral("CloseButton"));
    connect(minimise_, &QToolButton::clicked, window, &QWidget::showMinimized);
    connect(close_, &QToolButton::clicked, this, &TitleStrip::closeClicked);
    WindowDrag::attach(this);
    // The window's icon is animated; the strip shows it.
    connect(window, &QWidget::windowIconChanged, this, qOverload<>(&QWidget::update));
}

void TitleStrip::resizeEvent(QResizeEvent*)
{
    const int h = height();
    // Square buttons with one free pixel to the right of each: at 500 by 20 the close button
    // starts at 479 and the minimise button at 458.
    close_->setGeometry(width() - h - 1, 0, h, h);
    minimise_->setGeometry(width() - 2 * h - 2, 0, h, h);
}

void TitleStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Artwork::paintTitleBar(p, rect());
    const QIcon icon = window()->windowIcon();
    int x = 3;
    if (!icon.isNull()) {
        icon.paint(&p, QRect(x, 1, height() - 2, height() - 2));
        x += height();
    }
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(9, height() - 6));
    p.setFont(f);
    p.setPen(Qt::white);
    // The caption's room ends 4 pixels short of the minimise button: at width 500 and height 20 it
    // stops at 454, the button starts at 458.
    p.drawText(QRect(x + 2, 0, width() - x - 2 * height() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               window()->windowTitle());
}
