#include "presentation/WindowRegion.h"

#include <QPoint>
#include <QPolygon>

#include <array>
#include <cmath>

namespace {

struct TablePoint {
    int x;
    int y;
};

// The title-bar strip, right and bottom edges excluded.
constexpr TablePoint StripTopLeft{3, 3};
constexpr TablePoint StripBottomRight{630, 21};

// The body: narrower above y = 92, its bottom-left corner cut away for the tab.
constexpr std::array<TablePoint, 12> BodyPoints{{
    {624, 459},
    {624, 92},
    {622, 92},
    {622, 26},
    {620, 24},
    {11, 24},
    {9, 26},
    {9, 92},
    {7, 92},
    {7, 415},
    {259, 415},
    {259, 459},
}};

// The rounded tab round the banner, 3 pixels clear of the body.
constexpr std::array<TablePoint, 8> TabPoints{{
    {252, 459},
    {256, 455},
    {256, 421},
    {253, 418},
    {10, 418},
    {7, 421},
    {7, 455},
    {11, 459},
}};

struct Scaler {
    double factorX;
    double factorY;
    int offsetX;
    int offsetY;

    // Round half to even, as the platform's conversion to an integer does;
    // std::nearbyint honours the default rounding mode, which is exactly that.
    QPoint operator()(TablePoint p) const
    {
        return {static_cast<int>(std::nearbyint(p.x * factorX + offsetX)),
                static_cast<int>(std::nearbyint(p.y * factorY + offsetY))};
    }
};

template <std::size_t N>
QRegion polygonRegion(const std::array<TablePoint, N>& points, const Scaler& scale)
{
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(N));
    for (const TablePoint& p : points)
        polygon << scale(p);
    // QRegion's polygon scan conversion follows the X11 rules, which cover the
    // same pixels as GDI's alternate-fill polygon regions: a pixel belongs to
    // the region when its centre lies inside, right and bottom edges excluded.
    return QRegion(polygon, Qt::OddEvenFill);
}

}  // namespace

QRegion MakeRegion(float horizontalScale, float verticalScale, qint16 horizontalOffset, qint16 verticalOffset,
                   double twipsPerPixelX, double twipsPerPixelY)
{
    const Scaler scale{static_cast<double>(horizontalScale) * kTwipsPerPixel / twipsPerPixelX,
                       static_cast<double>(verticalScale) * kTwipsPerPixel / twipsPerPixelY, horizontalOffset,
                       verticalOffset};

    const QPoint topLeft = scale(StripTopLeft);
    const QPoint bottomRight = scale(StripBottomRight);
    // QRect's bottom-right is inclusive; the strip's corner is not.
    QRegion result(QRect(topLeft, bottomRight - QPoint(1, 1)));

    result = result.united(polygonRegion(BodyPoints, scale));
    result = result.united(polygonRegion(TabPoints, scale));
    return result;
}
