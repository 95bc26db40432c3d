#pragma once
// Window layouts are given in twips; the windows measure in pixels at
// kTwipsPerPixel twips to a pixel.
#include <QFont>
#include <QRect>
#include <QStringList>

constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}
constexpr QRect twipRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// The program's fonts by their names, with fallbacks for systems that lack them.
QFont programFont(const QString& family, double points, bool bold = false, bool italic = false);
