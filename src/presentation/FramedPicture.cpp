/*
 * Prepares a white backing panel and a picture label, each placed at the rectangle the caller
 * passes.
 */
#include "presentation/FramedPicture.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

void setUpFramedPicture(QFrame* shape, const QRect& shapeRect, QLabel* image, const QRect& imageRect,
                        const QPixmap& picture)
{
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(shapeRect);
    shape->setFrameShape(QFrame::NoFrame);
    // With no frame shape, the panel shows only through this fill, which paints the palette's
    // Window colour set below.
    shape->setAutoFillBackground(true);
    QPalette white = shape->palette();
    white.setColor(QPalette::Window, Qt::white);
    shape->setPalette(white);

    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(imageRect);
    image->setScaledContents(true);
    image->setPixmap(picture);
}
