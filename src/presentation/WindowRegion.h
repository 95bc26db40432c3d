#pragma once
// The outline of the main window: a thin strip that keeps the title bar, the
// body with chamfered top corners and a step in its sides, and a separate
// rounded tab at the bottom left that frames the banner. Coordinates are
// window coordinates (title bar and frame included) in pixels at
// kTwipsPerPixel twips to a pixel; the region reproduces the pixel coverage of
// the classic GDI calls (rectangles and alternate-fill polygons exclude their
// right and bottom edges).
#include "presentation/Twips.h"

#include <QRegion>
#include <QtGlobal>

// Builds the window region. Every table point (x, y) becomes
//   X = x * horizontalScale * kTwipsPerPixel / twipsPerPixelX + horizontalOffset
//   Y = y * verticalScale   * kTwipsPerPixel / twipsPerPixelY + verticalOffset
// rounded to the nearest pixel, a half going to the even neighbour.
QRegion MakeRegion(float horizontalScale, float verticalScale, qint16 horizontalOffset, qint16 verticalOffset,
                   double twipsPerPixelX = kTwipsPerPixel, double twipsPerPixelY = kTwipsPerPixel);
