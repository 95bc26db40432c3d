#pragma once
// The small picture the splash and the About box show on a white box
// without border: sets up the box (Shape1) and the stretched picture (Image1).
class QFrame;
class QLabel;
class QPixmap;
class QRect;

void setUpFramedPicture(QFrame* shape, const QRect& shapeRect, QLabel* image, const QRect& imageRect,
                        const QPixmap& picture);
