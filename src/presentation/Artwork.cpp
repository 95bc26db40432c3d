/*
 * Draws the program's pictures with QPainter: tab and button icons, the animated banner and
 * matching window icons, and the splash, About and search pictures. The functions in namespace
 * Artwork mostly ask cached() for a pixmap under a string key; on a miss it runs the drawing,
 * which goes through canvas() or, for the banner sheet, straight onto an image. applicationIcon
 * and paintTitleBar bypass the cache. Many drawing helpers leave the painter's pen and brush
 * changed, so a step sets what it needs before it paints. Pixmaps need a living application
 * object, and the cache is emptied when that object goes.
 */
#include "presentation/Artwork.h"

#include "store/CategoryTable.h"

#include <QConicalGradient>
#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

namespace {

// ---------------------------------------------------------------------------
// Palette and shared helpers

const QColor Ink(6, 12, 26);
const QColor NavyDeep(9, 16, 34);
const QColor Navy(16, 30, 58);
const QColor NavyLight(40, 70, 118);
const QColor Teal(31, 181, 168);
const QColor TealLight(110, 228, 212);
const QColor Amber(245, 166, 35);
const QColor AmberLight(255, 210, 112);
const QColor AmberDark(196, 110, 22);
const QColor Paper(240, 244, 249);
const QColor Red(226, 66, 72);

// Works on a copy, so the palette constant passed in keeps its own alpha. `alpha` runs from 0,
// invisible, to 255, opaque.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The cache lives until the application object is destroyed: pixmaps must not
// outlive the GUI they were made for.
QHash<QString, QPixmap>& cache()
{
    static QHash<QString, QPixmap> pixmaps;
    static bool cleanupRegistered = false;
    // Qt calls the routine once, as the application object is destroyed, and then forgets it.
    // Resetting the flag there lets a later application object in the same process register it
    // again; otherwise that object's pixmaps would outlive it.
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        qAddPostRoutine([] {
            pixmaps.clear();
            cleanupRegistered = false;
        });
    }
    return pixmaps;
}

// Returns the pixmap stored under `key`, drawing and storing it on the first request. The key must
// name everything the drawing depends on, such as its number or size, because a second drawing
// under the same key is never run. Nothing locks the hash, so call it from the GUI thread, where
// pixmaps belong anyway.
QPixmap cached(const QString& key, const std::function<QImage()>& draw)
{
    QHash<QString, QPixmap>& pixmaps = cache();
    const auto it = pixmaps.constFind(key);
    if (it != pixmaps.constEnd())
        return *it;
    // `draw` may call cached() itself, as bannerCell does for the sheet, and that insertion can
    // rehash the table. `it` is therefore not used after this point.
    QPixmap pixmap = QPixmap::fromImage(draw());
    pixmaps.insert(key, pixmap);
    return pixmap;
}

// A transparent canvas of w x h pixels on which `paint` draws in a design
// space of designW x designH units (so one drawing serves several sizes).
QImage canvas(int w, int h, qreal designW, qreal designH, const std::function<void(QPainter&)>& paint)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // int divided by qreal keeps the fraction: 48 pixels over 24 units scale by 2, and 16 pixels
    // over 32 units by 0.5. Pen widths and font sizes set in `paint` are design units too and
    // scale along.
    p.scale(w / designW, h / designH);
    paint(p);
    return image;
}

// The plain case: one design unit is one pixel.
QImage canvas(int w, int h, const std::function<void(QPainter&)>& paint)
{
    return canvas(w, h, w, h, paint);
}

// The size is in pixels rather than points, so text keeps its place in a picture whatever the
// screen's DPI. Families are tried in order, the generic ones last. Without hinting the outlines
// keep their shape when they are scaled or turned.
QFont makeFont(const QStringList& families, int pixelSize, QFont::Weight weight, bool italic)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Headlines: a heavy geometric face when there is one.
QFont titleFont(int pixelSize)
{
    return makeFont(
        {"Franklin Gothic Demi", "Franklin Gothic Medium", "URW Gothic", "Nimbus Sans", "DejaVu Sans", "Sans Serif"},
        pixelSize, QFont::Bold, true);
}

// Small print.
QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    return makeFont({"Franklin Gothic Medium", "Nimbus Sans", "DejaVu Sans", "Sans Serif"}, pixelSize, weight, italic);
}

// The text's baseline starts at the origin, so the path lies mostly above y = 0 and its left edge
// need not be exactly 0. Callers measure boundingRect() and then translate the path to where the
// ink should sit.
QPainterPath textPath(const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path;
}

// The amber headline look: a soft drop shadow, a vertical gold gradient and a
// thin dark rim.
void drawGoldText(QPainter& p, const QPainterPath& path, qreal shadow, qreal rim)
{
    p.fillPath(path.translated(shadow, shadow), QColor(0, 0, 0, 150));
    const QRectF b = path.boundingRect();
    // The gradient spans the path's own bounds, so the colours fall at the same relative height at
    // any text size. The close stops at 0.45 and 0.55 make the sharp change across the middle that
    // looks like metal.
    QLinearGradient gold(b.topLeft(), b.bottomLeft());
    gold.setColorAt(0.0, QColor(255, 240, 190));
    gold.setColorAt(0.45, AmberLight);
    gold.setColorAt(0.55, Amber);
    gold.setColorAt(1.0, AmberDark);
    p.fillPath(path, gold);
    // A pen of width 0 would still draw a one-pixel line, so a rim of 0 has to skip the stroke
    // altogether.
    if (rim > 0)
        p.strokePath(path, QPen(QColor(80, 40, 0, 170), rim));
}

// Draws the text twice, first dark and one unit down and right, then in its colour on `baseline`.
// The font and the colour stay set on the painter afterwards.
void drawShadowedText(QPainter& p, const QFont& font, QPointF baseline, const QString& text, const QColor& color)
{
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(baseline + QPointF(1, 1), text);
    p.setPen(color);
    p.drawText(baseline, text);
}

// A compact disc seen from above. `angle` turns its sheen clockwise, in
// degrees, so successive angles read as a spinning disc.
void drawDisc(QPainter& p, QPointF c, qreal r, qreal angle)
{
    const qreal hole = r * 0.16;
    QPainterPath body;
    // With the odd-even rule the inner ellipse is cut out of the outer one, so whatever lies
    // behind the disc shows through the hole. The sheen and the glint fill this same path and
    // leave the hole open too.
    body.setFillRule(Qt::OddEvenFill);
    body.addEllipse(c, r, r);
    body.addEllipse(c, hole, hole);

    QRadialGradient silver(c, r);
    silver.setColorAt(0.0, QColor(252, 253, 255));
    silver.setColorAt(0.4, QColor(214, 222, 233));
    silver.setColorAt(1.0, QColor(146, 161, 181));
    p.fillPath(body, silver);

    // Iridescent sheen: teal and amber bands, roughly two-fold like real
    // pressings.
    QConicalGradient sheen(c, 30.0 - angle);
    // Conical gradients run counter-clockwise, which is why the angle is subtracted above to turn
    // clockwise. The first and last stops have the same colour, so no seam shows where the circle
    // closes.
    sheen.setColorAt(0.00, withAlpha(Teal, 165));
    sheen.setColorAt(0.10, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.22, withAlpha(Amber, 160));
    sheen.setColorAt(0.33, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.50, withAlpha(Teal, 130));
    sheen.setColorAt(0.61, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.73, withAlpha(QColor(150, 120, 230), 120));
    sheen.setColorAt(0.86, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.00, withAlpha(Teal, 165));
    p.fillPath(body, sheen);

    // One bright glint breaks the symmetry so that the turn is visible.
    QConicalGradient glint(c, 110.0 - angle);
    // The glint peaks at 0.035 of a turn, 12.6 degrees past its start, and is gone at 25.2
    // degrees. With `angle` 0 its peak is at 122.6 degrees, in the upper left; with 22.5 it is at
    // 100.1, nearly at the top.
    glint.setColorAt(0.00, QColor(255, 255, 255, 0));
    glint.setColorAt(0.035, QColor(255, 255, 255, 235));
    glint.setColorAt(0.07, QColor(255, 255, 255, 0));
    glint.setColorAt(1.00, QColor(255, 255, 255, 0));
    p.fillPath(body, glint);

    // The clear clamping area round the hole.
    QPainterPath clamp;
    clamp.setFillRule(Qt::OddEvenFill);
    clamp.addEllipse(c, r * 0.36, r * 0.36);
    clamp.addEllipse(c, hole, hole);
    p.fillPath(clamp, QColor(228, 235, 243, 215));

    p.setBrush(Qt::NoBrush);
    // The lines grow with the disc but have a minimum width, so they stay visible on small ones.
    // For the outer rim, r = 88 gives 3.96 units, while r = 7.5 would give 0.34 and is raised to
    // 0.8.
    p.setPen(QPen(QColor(90, 110, 140, 170), std::max<qreal>(0.5, r * 0.025)));
    p.drawEllipse(c, r * 0.36, r * 0.36);
    p.setPen(QPen(withAlpha(Ink, 230), std::max<qreal>(0.8, r * 0.045)));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withAlpha(Ink, 200), std::max<qreal>(0.6, r * 0.03)));
    p.drawEllipse(c, hole, hole);
}

// A four-pointed sparkle.
QPolygonF sparkle(QPointF c, qreal outer, qreal inner)
{
    // Eight corners 45 degrees apart, alternating between the outer and the inner radius. The
    // start at minus 90 degrees is the top, since y grows downwards, so the four long points face
    // up, right, down and left.
    QPolygonF poly;
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * std::numbers::pi / 4.0 - std::numbers::pi / 2.0;
        const qreal rad = (i % 2 == 0) ? outer : inner;
        poly << c + QPointF(std::cos(a) * rad, std::sin(a) * rad);
    }
    return poly;
}

// The general form of sparkle(): `points` tips give twice as many corners, the first tip pointing
// straight up. Five points make ten corners 36 degrees apart. The closer `inner` is to `outer`,
// the blunter the tips.
QPolygonF star(QPointF c, qreal outer, qreal inner, int points)
{
    QPolygonF poly;
    for (int i = 0; i < points * 2; ++i) {
        const qreal a = i * std::numbers::pi / points - std::numbers::pi / 2.0;
        const qreal rad = (i % 2 == 0) ? outer : inner;
        poly << c + QPointF(std::cos(a) * rad, std::sin(a) * rad);
    }
    return poly;
}

// Faint stars, the same every time (a fixed linear congruential sequence).
// A soft teal glow fading out from centre over radius, filling area.
void drawGlow(QPainter& p, const QRectF& area, const QPointF& centre, qreal radius, int alpha)
{
    // Both stops share one hue and differ only in alpha, so the glow fades without changing
    // colour. Beyond `radius` the last, fully transparent stop goes on, so filling an area larger
    // than the circle leaves the rest untouched.
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, withAlpha(Teal, alpha));
    glow.setColorAt(1, withAlpha(Teal, 0));
    p.fillRect(area, glow);
}

// Scatters `count` small dots over `area`. `state` is the seed and is taken by value, so every
// call with the same seed starts the sequence afresh and a picture keeps its pattern. Pictures
// that should differ pass different seeds.
void drawStars(QPainter& p, const QRectF& area, int count, quint32 state)
{
    auto next = [&state] {
        // The unsigned arithmetic wraps at 32 bits, which the sequence relies on. The low 8 bits,
        // the least random ones in such a generator, are dropped; the other 24 divided by 2 to the
        // 24th give a number from 0 up to but not including 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<qreal>(state >> 8) / static_cast<qreal>(1u << 24);
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Each star takes four numbers: two for its place, one for its size and one for its alpha.
        // The radius lies between 0.4 and 1.3 and the alpha between 60 and 199. Taking one more or
        // one fewer number here would shift all the stars that follow.
        const QPointF at(area.left() + next() * area.width(), area.top() + next() * area.height());
        const qreal size = 0.4 + next() * 0.9;
        const int alpha = 60 + static_cast<int>(next() * 140);
        p.setBrush(QColor(220, 235, 255, alpha));
        p.drawEllipse(at, size, size);
    }
}

// A retro perspective floor: lines running to a vanishing point, rows closer
// together towards the horizon.
void drawGrid(QPainter& p, const QRectF& area, qreal vanishX, const QColor& color)
{
    // The clip set next would otherwise stay on the painter and cut off whatever the caller draws
    // afterwards.
    p.save();
    p.setClipRect(area);
    const qreal horizon = area.top();
    const qreal depth = area.height();
    // The gradient serves as the pen's brush and is placed in picture coordinates, not along each
    // line. A row therefore takes the strength of its own height, and the slanted lines fade out
    // towards the horizon.
    QLinearGradient fade(0, horizon, 0, area.bottom());
    fade.setColorAt(0.0, withAlpha(color, 0));
    fade.setColorAt(1.0, withAlpha(color, 150));
    p.setPen(QPen(QBrush(fade), 1.0));
    // The 29 lines stand 6 units apart at the horizon and a ninth of the width apart at the
    // bottom, about 31 units for a width of 277. The outermost end 14 ninths of the width from
    // `vanishX`, beyond the area, so that the lower corners are filled too; the clip trims them.
    for (int i = -14; i <= 14; ++i) {
        const qreal bottomX = vanishX + i * area.width() / 9.0;
        p.drawLine(QPointF(vanishX + i * 6.0, horizon), QPointF(bottomX, area.bottom() + 2));
    }
    for (int i = 1; i <= 8; ++i) {
        // Squaring t crowds the rows near the horizon. With a depth of 80 the first row lies 1.25
        // units below it, the fourth 20 and the eighth 80, at the bottom edge.
        const qreal t = static_cast<qreal>(i) / 8.0;
        const qreal y = horizon + depth * t * t;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    p.restore();
}

// ---------------------------------------------------------------------------
// Tab icons (16 x 16): one glyph per category on a rounded navy tile.

void drawTile(QPainter& p)
{
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0.0, QColor(52, 88, 140));
    g.setColorAt(1.0, QColor(13, 24, 48));
    p.setPen(QPen(Ink, 1.0));
    p.setBrush(g);
    // The half-unit inset puts the one-unit rim exactly on the outermost pixels of the 16 x 16
    // icon, where it stays sharp. The highlight line below the top edge uses half units for the
    // same reason.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1.0));
    p.drawLine(QPointF(3.5, 1.5), QPointF(12.5, 1.5));
}

// `top` and `bottom` are painter coordinates, not fractions of the shape to be filled. Callers
// pass about the extent of their shape; above and below it the end colours simply go on.
QLinearGradient vertical(qreal top, qreal bottom, const QColor& a, const QColor& b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// The rim round the glyphs that have one.
QPen glyphRim()
{
    return QPen(withAlpha(Ink, 220), 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawStarGlyph(QPainter& p)
{
    p.setPen(glyphRim());
    p.setBrush(vertical(2, 14, AmberLight, Amber));
    // The centre is at 8.6 rather than 8 because a five-pointed star reaches further up than down.
    // Its tip is at 2.4 and its two feet at about 13.6, so the star as a whole is centred in the
    // tile.
    p.drawPolygon(star(QPointF(8, 8.6), 6.2, 2.6, 5));
}

void drawEyeGlyph(QPainter& p)
{
    QPainterPath eye;
    eye.moveTo(2, 8);
    // A quadratic curve only goes halfway to its control point. With controls at y = 2 and y = 14
    // the lids reach 5 and 11, so an iris of radius 2.7 round y = 8 just fits between them.
    eye.quadTo(8, 2, 14, 8);
    eye.quadTo(8, 14, 2, 8);
    p.setPen(glyphRim());
    p.setBrush(Paper);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(5, 11, TealLight, Teal));
    p.drawEllipse(QPointF(8, 8), 2.7, 2.7);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8.9, 7.1), 0.6, 0.6);
}

void drawChipGlyph(QPainter& p)
{
    p.setPen(QPen(QColor(200, 210, 222), 1.0, Qt::SolidLine, Qt::FlatCap));
    // Three pins on each side, at 5.5, 8 and 10.5. Their inner ends reach half a unit under the
    // body, which is drawn afterwards and hides them, so no gap can open at the edge.
    for (int i = 0; i < 3; ++i) {
        const qreal at = 5.5 + i * 2.5;
        p.drawLine(QPointF(at, 2), QPointF(at, 4.5));
        p.drawLine(QPointF(at, 11.5), QPointF(at, 14));
        p.drawLine(QPointF(2, at), QPointF(4.5, at));
        p.drawLine(QPointF(11.5, at), QPointF(14, at));
    }
    p.setPen(QPen(TealLight, 0.8));
    p.setBrush(QColor(24, 40, 62));
    p.drawRoundedRect(QRectF(4, 4, 8, 8), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(6, 10, AmberLight, Amber));
    p.drawRect(QRectF(6.3, 6.3, 3.4, 3.4));
}

void drawPlayGlyph(QPainter& p)
{
    p.setPen(QPen(withAlpha(Ink, 220), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(3, 13, AmberLight, Amber));
    p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(13, 8), QPointF(5, 13)}));
}

void drawBoxGlyph(QPainter& p)
{
    p.setPen(glyphRim());
    p.setBrush(QColor(216, 134, 48));
    // The three faces meet in the corner (10, 6.5) and share their other edges in pairs, so a
    // corner must be moved in every face that uses it. The tape drawn last runs from the middle of
    // the lid's front edge to the middle of its back edge.
    p.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(10, 6.5), QPointF(10, 13.5), QPointF(2.5, 13.5)}));
    p.setBrush(AmberLight);
    p.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(5.5, 3), QPointF(13.5, 3), QPointF(10, 6.5)}));
    p.setBrush(AmberDark);
    p.drawPolygon(QPolygonF({QPointF(10, 6.5), QPointF(13.5, 3), QPointF(13.5, 10), QPointF(10, 13.5)}));
    p.setPen(QPen(Teal, 1.2));
    p.drawLine(QPointF(6.2, 6.5), QPointF(9.6, 3));
}

void drawFilmGlyph(QPainter& p)
{
    p.setPen(QPen(QColor(200, 210, 222), 0.7));
    p.setBrush(QColor(22, 26, 38));
    p.drawRect(QRectF(3, 1.8, 10, 12.4));
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    // The holes repeat every 2.8 units from 3.0 on, so the last pair starts at 11.4 and ends at
    // 12.8, inside the strip, which ends at 14.2.
    for (int i = 0; i < 4; ++i) {
        const qreal y = 3.0 + i * 2.8;
        p.drawRect(QRectF(3.8, y, 1.1, 1.4));
        p.drawRect(QRectF(11.1, y, 1.1, 1.4));
    }
    p.setBrush(vertical(3, 8, TealLight, Teal));
    p.drawRect(QRectF(5.8, 3, 4.4, 4.2));
    p.setBrush(vertical(8, 13, AmberLight, Amber));
    p.drawRect(QRectF(5.8, 8.8, 4.4, 4.2));
}

void drawPlasterGlyph(QPainter& p)
{
    p.save();
    // With the origin in the middle of the tile the plaster can be drawn lying flat and
    // symmetrical. The negative angle turns it counter-clockwise, so its right end points up. The
    // painter is restored at the end, so the tilt stays with this glyph.
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QPen(QColor(150, 96, 60), 0.7));
    p.setBrush(QColor(242, 204, 164));
    p.drawRoundedRect(QRectF(-7, -2.8, 14, 5.6), 2.8, 2.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 166, 116));
    p.drawRect(QRectF(-2.3, -2.4, 4.6, 4.8));
    p.setBrush(QColor(150, 96, 60));
    for (const QPointF d : {QPointF(-4.6, -1), QPointF(-4.6, 1), QPointF(4.6, -1), QPointF(4.6, 1)})
        p.drawEllipse(d, 0.4, 0.4);
    p.restore();
}

void drawPaletteGlyph(QPainter& p)
{
    QPainterPath palette;
    // The odd-even rule turns the ellipse added last into a thumb hole through which the tile
    // shows. The outline is closed first, so that the ellipse is a subpath of its own.
    palette.setFillRule(Qt::OddEvenFill);
    palette.moveTo(8, 2.2);
    palette.cubicTo(12.5, 2.2, 14.5, 5, 14.2, 8);
    palette.cubicTo(14, 10.5, 12, 10.5, 11, 11);
    palette.cubicTo(10, 11.6, 10.8, 13.8, 8, 13.8);
    palette.cubicTo(4, 13.8, 1.8, 11, 1.8, 8);
    palette.cubicTo(1.8, 4.6, 4.5, 2.2, 8, 2.2);
    palette.closeSubpath();
    palette.addEllipse(QPointF(10.6, 8.6), 1.1, 1.1);
    p.setPen(QPen(QColor(120, 80, 40), 0.7));
    p.setBrush(QColor(240, 220, 182));
    p.drawPath(palette);
    p.setPen(Qt::NoPen);
    const std::pair<QPointF, QColor> dabs[] = {{QPointF(5, 6.4), Red},
                                               {QPointF(8.1, 4.7), Teal},
                                               {QPointF(11.2, 5.5), Amber},
                                               {QPointF(4.8, 9.8), QColor(70, 110, 220)},
                                               {QPointF(7.6, 11.3), QColor(120, 200, 80)}};
    for (const auto& [at, color] : dabs) {
        p.setBrush(color);
        p.drawEllipse(at, 1.25, 1.25);
    }
}

void drawNotesGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(2, 14, TealLight, Teal));
    for (const QPointF head : {QPointF(4.9, 12), QPointF(11.3, 10.8)}) {
        p.save();
        // Moving the origin to the note head makes the rotation tilt the ellipse about its own
        // centre instead of swinging it round the corner of the tile. The stems and the beam are
        // drawn untilted after the restore.
        p.translate(head);
        p.rotate(-22);
        p.drawEllipse(QPointF(0, 0), 2.1, 1.5);
        p.restore();
    }
    p.drawRect(QRectF(6.3, 3.7, 1.2, 8.2));
    p.drawRect(QRectF(12.7, 2.5, 1.2, 8.2));
    p.drawPolygon(QPolygonF({QPointF(6.3, 3.7), QPointF(13.9, 2.4), QPointF(13.9, 4.7), QPointF(6.3, 6.0)}));
}

void drawGiftGlyph(QPainter& p)
{
    p.setPen(glyphRim());
    p.setBrush(vertical(7, 14, TealLight, Teal));
    p.drawRect(QRectF(3.5, 7.5, 9, 6));
    p.setBrush(vertical(5, 8, QColor(160, 240, 228), TealLight));
    p.drawRect(QRectF(2.5, 5.5, 11, 2.2));
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    // The ribbon starts just inside the lid's top edge and ends just inside the box's bottom edge.
    // It is drawn after both and without a rim, so it reads as one strip across them.
    p.drawRect(QRectF(7.1, 5.6, 1.8, 7.8));
    p.setPen(QPen(Amber, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(5.9, 4.0), 1.9, 1.3);
    p.drawEllipse(QPointF(10.1, 4.0), 1.9, 1.3);
}

void drawWallGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(3, 13, QColor(214, 102, 70), QColor(160, 60, 40)));
    p.drawRect(QRectF(2, 3, 12, 10));
    p.setPen(QPen(QColor(236, 220, 196), 0.9, Qt::SolidLine, Qt::FlatCap));
    // The joints at 6.33 and 9.67 divide the height of 10 into three equal courses. The upright
    // joints are at 8 in the outer courses and at 5 and 11 in the middle one, so the bricks are
    // staggered.
    p.drawLine(QPointF(2, 6.33), QPointF(14, 6.33));
    p.drawLine(QPointF(2, 9.67), QPointF(14, 9.67));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.33));
    p.drawLine(QPointF(5, 6.33), QPointF(5, 9.67));
    p.drawLine(QPointF(11, 6.33), QPointF(11, 9.67));
    p.drawLine(QPointF(8, 9.67), QPointF(8, 13));
    // The outline comes last because the mortar lines run right up to the edges and would
    // otherwise cut into it.
    p.setPen(QPen(withAlpha(Ink, 200), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 3, 12, 10));
}

void drawKeyGlyph(QPainter& p)
{
    QPainterPath key;
    key.setFillRule(Qt::WindingFill);
    key.addEllipse(QPointF(4.9, 8), 3.5, 3.5);
    key.addRect(QRectF(7.5, 6.8, 7, 2.4));
    key.addRect(QRectF(10.6, 8.5, 1.6, 3.2));
    key.addRect(QRectF(12.9, 8.5, 1.6, 2.5));
    // Merges the overlapping bow, shank and teeth into one outline. Without this the rim would
    // also be stroked along the edges hidden inside the key. The hole is subtracted afterwards,
    // from the finished outline.
    key = key.simplified();
    QPainterPath hole;
    hole.addEllipse(QPointF(4.3, 8), 1.3, 1.3);
    key = key.subtracted(hole);
    p.setPen(glyphRim());
    p.setBrush(vertical(4, 12, AmberLight, Amber));
    p.drawPath(key);
}

void drawWandGlyph(QPainter& p)
{
    // The same line is stroked three times: dark and 2.6 wide, then light and 1.5 wide, which
    // leaves a rim of 0.55 on either side, then dark again over the short lower end for the
    // handle.
    p.setPen(QPen(withAlpha(Ink, 230), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 13), QPointF(9.3, 6.7));
    p.setPen(QPen(Paper, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 13), QPointF(9.3, 6.7));
    p.setPen(QPen(Ink, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3, 13), QPointF(4.4, 11.6));
    QRadialGradient halo(QPointF(10.6, 5.4), 4.5);
    halo.setColorAt(0, QColor(255, 226, 150, 200));
    halo.setColorAt(1, QColor(255, 226, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(10.6, 5.4), 4.5, 4.5);
    p.setBrush(QColor(255, 246, 214));
    p.drawPolygon(sparkle(QPointF(10.6, 5.4), 4.2, 1.5));
    p.setBrush(TealLight);
    p.drawEllipse(QPointF(4.2, 4.4), 1.1, 1.1);
    p.drawEllipse(QPointF(13.2, 11), 1.0, 1.0);
}

void drawGearGlyph(QPainter& p)
{
    QPolygonF gear;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Four corners make one tooth: i / 4 is its number, by integer division, and i % 4 the
        // corner within it. A tooth takes up 45 degrees, so the corners of the first lie at about
        // -5.6, 5.6, 16.9 and 28.1 degrees. The two in the middle are on the outer radius, which
        // gives the teeth sloping sides.
        const qreal a = (i / 4 + (i % 4) * 0.25 - 0.125) * 2.0 * std::numbers::pi / teeth;
        const qreal rad = (i % 4 == 1 || i % 4 == 2) ? 6.4 : 4.7;
        gear << QPointF(8 + std::cos(a) * rad, 8 + std::sin(a) * rad);
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(gear);
    // The polygon added above is left open. Closing it lets the rim run along the last edge as
    // well.
    path.closeSubpath();
    path.addEllipse(QPointF(8, 8), 1.8, 1.8);
    p.setPen(glyphRim());
    p.setBrush(vertical(2, 14, QColor(226, 234, 242), QColor(140, 160, 182)));
    p.drawPath(path);
}

void drawDumbbellGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 210, 222));
    // The bar goes from 4 to 12 and is drawn first, so the inner plates cover both of its ends.
    // The plates mirror each other about x = 8; a change on one side needs its counterpart on the
    // other.
    p.drawRect(QRectF(4, 7.3, 8, 1.4));
    p.setPen(glyphRim());
    p.setBrush(vertical(3, 13, AmberLight, AmberDark));
    p.drawRoundedRect(QRectF(1.6, 4.2, 2.2, 7.6), 0.7, 0.7);
    p.drawRoundedRect(QRectF(12.2, 4.2, 2.2, 7.6), 0.7, 0.7);
    p.drawRoundedRect(QRectF(3.8, 5.4, 1.7, 5.2), 0.6, 0.6);
    p.drawRoundedRect(QRectF(10.5, 5.4, 1.7, 5.2), 0.6, 0.6);
}

void drawFaceGlyph(QPainter& p)
{
    // The gradient's centre lies up and left of the face's, so the light seems to fall from there.
    QRadialGradient skin(QPointF(6.5, 6), 7);
    skin.setColorAt(0, QColor(255, 230, 140));
    skin.setColorAt(1, Amber);
    p.setPen(glyphRim());
    p.setBrush(skin);
    p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawRoundedRect(QRectF(3.6, 5.4, 3.8, 2.6), 1, 1);
    p.drawRoundedRect(QRectF(8.6, 5.4, 3.8, 2.6), 1, 1);
    p.drawRect(QRectF(7, 5.8, 2, 0.8));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRect(QRectF(4.3, 5.9, 1.1, 0.6));
    p.drawRect(QRectF(9.3, 5.9, 1.1, 0.6));
    p.setPen(QPen(Ink, 1.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(5.2, 10);
    smile.quadTo(8, 12.8, 10.8, 10);
    p.drawPath(smile);
}

void drawSparklesGlyph(QPainter& p)
{
    p.setPen(QPen(withAlpha(Ink, 200), 0.5));
    p.setBrush(vertical(2, 14, Qt::white, AmberLight));
    p.drawPolygon(sparkle(QPointF(6.8, 8.6), 5.6, 1.4));
    p.setPen(Qt::NoPen);
    p.setBrush(TealLight);
    p.drawPolygon(sparkle(QPointF(12, 4.2), 3.2, 1.0));
    p.setBrush(AmberLight);
    p.drawPolygon(sparkle(QPointF(12.2, 12.1), 2.6, 0.8));
}

// Each category's glyph, drawn over the tile; one row per category, in
// the category table's order.
struct TabGlyph {
    CategoryIndex category;
    void (*paint)(QPainter&);
};

constexpr TabGlyph kTabGlyphs[] = {
    {kReview, drawStarGlyph},   {kPreview, drawEyeGlyph},       {kHardware, drawChipGlyph},
    {kDemo, drawPlayGlyph},     {kShareware, drawBoxGlyph},     {kTrailers, drawFilmGlyph},
    {kPatch, drawPlasterGlyph}, {kTemi, drawPaletteGlyph},      {kMp3, drawNotesGlyph},
    {kGoodies, drawGiftGlyph},  {kWads, drawWallGlyph},         {kSoluzioni, drawKeyGlyph},
    {kCheats, drawWandGlyph},   {kDrivers, drawGearGlyph},      {kTrainers, drawDumbbellGlyph},
    {kFacce, drawFaceGlyph},    {kSpeciali, drawSparklesGlyph},
};
// A category added to the table without a glyph stops the build here. tabIcon relies on this when
// it indexes the array after checking only against kCategoryCount.
static_assert(std::size(kTabGlyphs) == kCategoryCount);
// The difference of the addresses is the row number, starting at 0, and must equal the row's
// category. A row out of order would otherwise give two tabs each other's icons unnoticed.
static_assert(std::all_of(std::begin(kTabGlyphs), std::end(kTabGlyphs),
                          [](const TabGlyph& g) { return &g - kTabGlyphs == g.category; }),
              "a glyph's row is its category's");

// ---------------------------------------------------------------------------
// Button bar pictures (designed on 24 x 24 units)

// A sheet of paper with a folded corner and a few lines of text.
void drawPage(QPainter& p, const QRectF& r, const QColor& top = Qt::white, const QColor& bottom = QColor(206, 218, 232))
{
    const qreal fold = r.width() * 0.32;
    // The sheet has five corners, the top right one being cut off along the fold. The triangle
    // drawn over it afterwards is the turned-down flap, its right angle inside the page.
    QPolygonF sheet({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold),
                     r.bottomRight(), r.bottomLeft()});
    p.setPen(QPen(Ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(r.top(), r.bottom(), top, bottom));
    p.drawPolygon(sheet);
    p.setBrush(QColor(170, 188, 210));
    p.drawPolygon(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                             QPointF(r.right(), r.top() + fold)}));
    p.setPen(QPen(QColor(80, 130, 160), 1.0, Qt::SolidLine, Qt::RoundCap));
    // The first line starts 2.5 units below the fold and the last stays at least 2 above the
    // bottom, so the number of lines follows from the height. A page of 13 x 18 at 2.5 has a fold
    // of 4.16 and gets lines at 9.16, 11.76, 14.36 and 16.96.
    for (qreal y = r.top() + fold + 2.5; y < r.bottom() - 2; y += 2.6)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// A round button lit from the upper left, with a white ring and a thin dark one just outside it,
// so that it stands out from both a light page and a dark background. The rings go almost one unit
// beyond `r`, so leave that much room to the edge of the picture.
void drawBadge(QPainter& p, QPointF c, qreal r, const QColor& color)
{
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.45), r * 1.6);
    g.setColorAt(0, color.lighter(150));
    g.setColorAt(1, color.darker(115));
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withAlpha(Ink, 200), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r + 0.6, r + 0.6);
}

// A block arrow from `tail` to the right, `length` long.
QPolygonF rightArrow(QPointF tail, qreal length, qreal shaft, qreal head)
{
    // `head` is both the length of the arrowhead and half its height. A tail at (9, 16) with
    // length 13.5, shaft 4.2 and head 5 puts the neck at x = 17.5 and the tip at 22.5; the head
    // spans y from 11 to 21 and the shaft from 13.9 to 18.1.
    const qreal neck = tail.x() + length - head;
    return QPolygonF({QPointF(tail.x(), tail.y() - shaft / 2), QPointF(neck, tail.y() - shaft / 2),
                      QPointF(neck, tail.y() - head), QPointF(tail.x() + length, tail.y()),
                      QPointF(neck, tail.y() + head), QPointF(neck, tail.y() + shaft / 2),
                      QPointF(tail.x(), tail.y() + shaft / 2)});
}

// Paints the picture for one button on 24 x 24 units. Names are compared with case, and one
// without a branch paints nothing, so the names here and in isButtonName have to be kept the same.
void drawButtonGlyph(QPainter& p, const QString& name)
{
    const QPen rim(Ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (name == QLatin1String("movebutt")) {
        drawPage(p, QRectF(2.5, 2.5, 12, 17));
        p.setPen(rim);
        p.setBrush(vertical(10, 22, AmberLight, Amber));
        p.drawPolygon(rightArrow(QPointF(9, 16), 13.5, 4.2, 5));
    } else if (name == QLatin1String("copybutt")) {
        drawPage(p, QRectF(2.5, 2.5, 11.5, 15), QColor(214, 246, 240), QColor(140, 210, 200));
        drawPage(p, QRectF(9.5, 7.5, 11.5, 15));
    } else if (name == QLatin1String("modifybutt")) {
        drawPage(p, QRectF(2.5, 2.5, 13, 18));
        p.save();
        // The pencil is drawn lying along the x axis with its point at (-10, 0). The turn by -45
        // degrees brings the point to about (8.4, 20.1), on the lower part of the page.
        p.translate(15.5, 13);
        p.rotate(-45);
        p.setPen(rim);
        p.setBrush(QColor(238, 212, 166));
        p.drawPolygon(QPolygonF({QPointF(-6, -2.3), QPointF(-10, 0), QPointF(-6, 2.3)}));
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({QPointF(-8.7, -0.75), QPointF(-10, 0), QPointF(-8.7, 0.75)}));
        p.setBrush(vertical(-2.3, 2.3, AmberLight, AmberDark));
        p.drawRect(QRectF(-6, -2.3, 10.5, 4.6));
        p.setBrush(QColor(200, 210, 222));
        p.drawRect(QRectF(4.5, -2.3, 1.8, 4.6));
        p.setBrush(QColor(236, 120, 130));
        p.drawRoundedRect(QRectF(6.3, -2.3, 2.6, 4.6), 1, 1);
        p.restore();
    } else if (name == QLatin1String("removebutt")) {
        drawPage(p, QRectF(2.5, 2.5, 13, 18));
        drawBadge(p, QPointF(16.5, 16.5), 5.5, Red);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.6, 16.5), QPointF(19.4, 16.5));
    } else if (name == QLatin1String("UpdateButt")) {
        drawPage(p, QRectF(2.5, 2.5, 13, 18));
        drawBadge(p, QPointF(16.5, 16.5), 5.5, Teal);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.6, 16.5), QPointF(19.4, 16.5));
        p.drawLine(QPointF(16.5, 13.6), QPointF(16.5, 19.4));
    } else if (name == QLatin1String("AboutButt")) {
        drawBadge(p, QPointF(12, 12), 9.8, Teal);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 7.2), 1.8, 1.8);
        p.drawRoundedRect(QRectF(10.3, 10.2, 3.4, 8.6), 1.2, 1.2);
    } else if (name == QLatin1String("ExitButt")) {
        drawBadge(p, QPointF(12, 12), 9.8, QColor(214, 74, 52));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
        // 130 and running for 280 degrees, the arc ends at 50, which leaves a gap of 80 degrees
        // centred on the top for the upright line.
        p.drawArc(QRectF(7, 7.5, 10, 10), 130 * 16, 280 * 16);
        p.drawLine(QPointF(12, 5.5), QPointF(12, 12));
    } else if (name == QLatin1String("fndfrbutt")) {
        drawDisc(p, QPointF(9, 9), 7.5, 0);
        // The handle is stroked wide in dark and then narrower in amber, which gives it an
        // outline, and the lens ring below is built the same way. The handle starts at 17.5
        // because the ring, radius 5.5 round 13.5, crosses the diagonal at about 17.4.
        p.setPen(QPen(Ink, 4.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17.5, 17.5), QPointF(21.5, 21.5));
        p.setPen(QPen(Amber, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17.5, 17.5), QPointF(21.5, 21.5));
        p.setPen(QPen(Ink, 3.6));
        p.setBrush(withAlpha(TealLight, 90));
        p.drawEllipse(QPointF(13.5, 13.5), 5.5, 5.5);
        p.setPen(QPen(AmberLight, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(13.5, 13.5), 5.5, 5.5);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(10.5, 10.5, 6, 6), 100 * 16, 70 * 16);
    }
}

bool isButtonName(const QString& name)
{
    // The list decides which names get an icon at all. A name that is here but has no branch in
    // drawButtonGlyph would yield a transparent icon instead of a null one.
    static const QStringList names = {"movebutt",   "copybutt",  "modifybutt", "removebutt",
                                      "UpdateButt", "AboutButt", "ExitButt",   "fndfrbutt"};
    return names.contains(name);
}

// ---------------------------------------------------------------------------
// Search toggle arrows (32 x 32)

QImage drawToggleArrow(bool pointsRight)
{
    return canvas(32, 32, [pointsRight](QPainter& p) {
        QRadialGradient g(QPointF(12, 9), 22);
        g.setColorAt(0, NavyLight);
        g.setColorAt(1, NavyDeep);
        p.setPen(QPen(Teal, 1.6));
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
        p.setPen(QPen(withAlpha(Ink, 230), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 15.4, 15.4);
        if (!pointsRight) {
            // Mirrors what follows, x becoming 32 - x, so the tip moves from 24.5 to 7.5. The
            // round base is already painted by then, so its light comes from the upper left in
            // both pictures.
            p.translate(32, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(Ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(vertical(8, 24, AmberLight, Amber));
        p.drawPolygon(rightArrow(QPointF(7.5, 16), 17, 5.5, 7.5));
    });
}

// ---------------------------------------------------------------------------
// Banner (241 x 33 cells) and the window icons in step with it

constexpr qreal DegreesPerFrame = 360.0 / Artwork::BannerFrames;

// Paints one cell with its top left corner at the origin. A caller that wants it elsewhere
// translates the painter first, as drawBannerSheet does for the spare cells.
void drawBannerBackground(QPainter& p)
{
    const QRectF cell(0, 0, Artwork::BannerCellWidth, Artwork::BannerCellHeight);
    QLinearGradient g(cell.topLeft(), cell.topRight());
    g.setColorAt(0.0, NavyDeep);
    g.setColorAt(0.45, QColor(24, 46, 86));
    g.setColorAt(1.0, NavyDeep);
    p.fillRect(cell, g);
    QLinearGradient sheen(0, 0, 0, cell.height());
    sheen.setColorAt(0.0, QColor(255, 255, 255, 34));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(0, 0, 0, 60));
    p.fillRect(cell, sheen);
    // The thin line starts at x = 34, to the right of the disc, whose edge is at 30.5, and stops 2
    // units short of the cell's right edge. Its colour is transparent at both ends.
    QLinearGradient line(34, 0, cell.right(), 0);
    line.setColorAt(0.0, withAlpha(Teal, 0));
    line.setColorAt(0.3, withAlpha(Teal, 200));
    line.setColorAt(1.0, withAlpha(Teal, 0));
    p.fillRect(QRectF(34, 29.5, cell.width() - 36, 1), line);
}

// Frame 0 is the resting picture (it stays on for a second); frames 1..15
// sweep a band of light across the title while the disc turns.
QImage drawBannerFrame(int n)
{
    return canvas(Artwork::BannerCellWidth, Artwork::BannerCellHeight, [n](QPainter& p) {
        drawBannerBackground(p);
        // The frames divide a full turn evenly, 22.5 degrees each for 16 frames. After the last
        // frame the disc is one step short of its start, so going back to frame 0 continues the
        // turn without a jump.
        drawDisc(p, QPointF(17, 16.5), 13.5, n * DegreesPerFrame);

        QPainterPath title = textPath(titleFont(23), QStringLiteral("DISCARIO"));
        const QRectF raw = title.boundingRect();
        // Moves the ink itself, not the text's origin, to x = 38 and centres it on y = 15.5. The
        // title therefore stays in place even when a fallback font with other metrics is used.
        title.translate(38 - raw.left(), 15.5 - raw.center().y());
        const QRectF box = title.boundingRect();
        drawGoldText(p, title, 1.2, 0.6);

        if (n > 0) {
            // The sweep starts 18 units before the title in frame 1 and ends 18 units after it in
            // frame 15. That makes 14 steps, hence the divisor: the offset is -18 for n = 1 and
            // the title's width plus 18 for n = 15.
            const qreal travel = box.width() + 36;
            const qreal x = box.left() - 18 + (n - 1) * travel / 14.0;
            QLinearGradient band(QPointF(x - 7, box.bottom()), QPointF(x + 7, box.top() + 6));
            band.setColorAt(0.0, QColor(255, 255, 255, 0));
            band.setColorAt(0.5, QColor(255, 255, 255, 235));
            band.setColorAt(1.0, QColor(255, 255, 255, 0));
            // Filling the title's path keeps the light inside the letters. Outside the narrow band
            // the gradient is fully transparent, so the gold beneath remains.
            p.fillPath(title, band);
        }
        // A twinkle at the end of the title as the sweep leaves it.
        static constexpr qreal twinkle[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 1.0, 0.8, 0.45, 0.2};
        // The table has one size per frame, so `n` must stay within 0 to 15. The twinkle appears
        // in frame 11, is largest in frame 12 with an outer radius of 5.5, and has shrunk to 1.1
        // by frame 15.
        if (twinkle[n] > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 240));
            p.drawPolygon(sparkle(QPointF(box.right() - 1, box.top() + 1), 5.5 * twinkle[n], 1.0 * twinkle[n]));
        }

        const qreal right = Artwork::BannerCellWidth - 6;
        // The font has to be set before the text is measured, because fontMetrics() reports on the
        // painter's current font. Subtracting the advance makes both lines end at the same right
        // margin.
        p.setFont(textFont(9, QFont::Bold));
        const QString zqk = QStringLiteral("ZEFIRO PLAY");
        p.setPen(TealLight);
        p.drawText(QPointF(right - p.fontMetrics().horizontalAdvance(zqk), 14), zqk);
        p.setFont(textFont(9, QFont::Normal, true));
        const QString version = QStringLiteral("indice v9.0");
        p.setPen(QColor(206, 216, 230));
        p.drawText(QPointF(right - p.fontMetrics().horizontalAdvance(version), 25), version);
    });
}

QImage drawBannerSheet()
{
    using namespace Artwork;
    QImage sheet(BannerCellWidth * BannerColumns, BannerCellHeight * BannerRows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    for (int n = 0; n < BannerColumns * BannerRows; ++n) {
        // Cells are filled row by row, from the left: the remainder gives the column and the
        // quotient the row. bannerCell cuts them out with the same formula, so the two must be
        // changed together.
        const QPoint at((n % BannerColumns) * BannerCellWidth, (n / BannerColumns) * BannerCellHeight);
        if (n < BannerFrames) {
            p.drawImage(at, drawBannerFrame(n));
        } else {
            // The two spare cells hold the bare background.
            p.save();
            p.translate(at);
            p.setRenderHint(QPainter::Antialiasing);
            drawBannerBackground(p);
            p.restore();
        }
    }
    return sheet;
}

// The window icon drawn on a design square of 32 units, at any pixel size.
QImage drawWindowIcon(int n, int size)
{
    return canvas(size, size, 32, 32, [n](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawEllipse(QPointF(16.6, 16.8), 15, 15);
        // The same angle per frame as in drawBannerFrame, so the icon's disc and the banner's show
        // the same turn for the same `n`. The shadow beneath is shifted a little down and right
        // but still ends within the 32 units.
        drawDisc(p, QPointF(16, 16), 14.8, n * DegreesPerFrame);
    });
}

// ---------------------------------------------------------------------------
// Splash, About and search panel pictures

QImage drawSearchImage()
{
    return canvas(277, 285, [](QPainter& p) {
        // The picture is built from back to front: background, stars, floor, glow, texts, discs,
        // and the magnifier on top. The seed given to drawStars is fixed, so the sky looks the
        // same each time.
        const QRectF all(0, 0, 277, 285);
        p.fillRect(all, vertical(0, 285, QColor(20, 38, 72), NavyDeep));
        drawStars(p, QRectF(0, 60, 277, 130), 40, 0x5eed5u);
        drawGrid(p, QRectF(0, 205, 277, 80), 138, Teal);

        drawGlow(p, all, QPointF(140, 150), 120, 80);

        QPainterPath heading = textPath(titleFont(24), QStringLiteral("Ricerca completa"));
        heading.translate(138 - heading.boundingRect().center().x(), 36);
        drawGoldText(p, heading, 1.5, 0.7);
        const QFont sub = textFont(13, QFont::Normal, true);
        const QString subText = QStringLiteral("in tutte le categorie");
        // Set here only for the measuring in the next statement, which centres the line on x =
        // 138. drawShadowedText sets the font again itself.
        p.setFont(sub);
        drawShadowedText(p, sub, QPointF(138 - p.fontMetrics().horizontalAdvance(subText) / 2.0, 58), subText,
                         TealLight);

        drawDisc(p, QPointF(92, 160), 56, 15);
        drawDisc(p, QPointF(176, 124), 44, 200);

        // The magnifier over the second disc.
        const QPointF lens(180, 176);
        const qreal radius = 40;
        // Dark strokes lie under the amber ones: 18 against 11 for the handle leaves an outline of
        // 3.5 on either side, 12 against 7 for the ring one of 2.5. The amber handle is also a
        // little shorter, so its round ends stay inside the dark ones.
        p.setPen(QPen(Ink, 18, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(lens + QPointF(30, 30), lens + QPointF(66, 66));
        p.setPen(QPen(vertical(200, 250, AmberLight, AmberDark), 11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(lens + QPointF(31, 31), lens + QPointF(64, 64));
        QRadialGradient glass(lens - QPointF(12, 14), radius * 1.3);
        glass.setColorAt(0, QColor(210, 255, 250, 110));
        glass.setColorAt(1, QColor(60, 180, 170, 60));
        p.setPen(QPen(Ink, 12));
        p.setBrush(glass);
        p.drawEllipse(lens, radius, radius);
        p.setPen(QPen(vertical(130, 220, AmberLight, AmberDark), 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(lens, radius, radius);
        p.setPen(QPen(QColor(255, 255, 255, 190), 3, Qt::SolidLine, Qt::RoundCap));
        // The reflection follows a circle of radius 28 within the lens of 40 and runs from 105 to
        // 165 degrees, the upper left.
        p.drawArc(QRectF(lens - QPointF(28, 28), QSizeF(56, 56)), 105 * 16, 60 * 16);

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawPolygon(sparkle(QPointF(44, 96), 7, 1.4));
        p.drawPolygon(sparkle(QPointF(238, 84), 5, 1.1));
        p.drawPolygon(sparkle(QPointF(30, 232), 4, 0.9));
    });
}

// The big title block shared by the splash and the About background.
void drawTitleBlock(QPainter& p, QPointF at, int titleSize, int subtitleSize, qreal width)
{
    // `at` gives the left edge of the title's ink and its baseline. The distances below follow
    // from the two sizes, so the block can be scaled as a whole. With sizes 60 and 19 and the
    // baseline at 104, the rule lies at 117.2 and the two lines of text at 144.2 and 167.2.
    QPainterPath title = textPath(titleFont(titleSize), QStringLiteral("DISCARIO"));
    title.translate(at.x() - title.boundingRect().left(), at.y());
    drawGoldText(p, title, titleSize / 20.0, titleSize / 40.0);
    const QRectF box = title.boundingRect();

    QLinearGradient rule(box.left(), 0, box.left() + width, 0);
    rule.setColorAt(0, Amber);
    rule.setColorAt(1, withAlpha(Amber, 0));
    p.fillRect(QRectF(box.left() + 2, at.y() + titleSize * 0.22, width, 2), rule);

    drawShadowedText(p, textFont(subtitleSize, QFont::Medium),
                     QPointF(box.left() + 3, at.y() + titleSize * 0.22 + subtitleSize + 8),
                     QStringLiteral("L'indice di ZEFIRO PLAY"), Paper);
    // This line is 4 pixels smaller than the one above it, and a font's pixel size must be
    // positive, so `subtitleSize` has to be more than 4.
    drawShadowedText(p, textFont(subtitleSize - 4, QFont::Bold, true),
                     QPointF(box.left() + 3, at.y() + titleSize * 0.22 + 2 * subtitleSize + 12),
                     QStringLiteral("versione 9.0"), TealLight);
}

QImage drawSplashBackground()
{
    return canvas(519, 238, [](QPainter& p) {
        const QRectF all(0, 0, 519, 238);
        QLinearGradient g(all.topLeft(), all.bottomRight());
        g.setColorAt(0.0, QColor(8, 14, 30));
        g.setColorAt(0.55, QColor(22, 44, 84));
        g.setColorAt(1.0, QColor(9, 17, 36));
        p.fillRect(all, g);
        drawStars(p, QRectF(0, 0, 519, 180), 70, 0xd15cu);
        drawGrid(p, QRectF(0, 176, 519, 62), 330, Teal);

        drawGlow(p, all, QPointF(112, 119), 130, 110);
        // The disc covers the middle of the glow, whose radius of 130 goes well beyond the disc's
        // 88, so the light shows as a halo. The negative angle turns the sheen counter-clockwise.
        drawDisc(p, QPointF(112, 119), 88, -20);

        drawTitleBlock(p, QPointF(222, 104), 60, 19, 270);

        p.setPen(QPen(withAlpha(Teal, 180), 1));
        p.setBrush(Qt::NoBrush);
        // Half-unit coordinates centre the one-pixel frame on the outermost pixels, so it is sharp
        // and no part of it is cut off.
        p.drawRect(QRectF(0.5, 0.5, 518, 237));
    });
}

QImage drawSplashImage()
{
    return canvas(29, 21, [](QPainter& p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(vertical(0, 21, NavyLight, NavyDeep));
        p.drawRoundedRect(QRectF(0.5, 0.5, 28, 20), 3.5, 3.5);
        QPainterPath zqk = textPath(titleFont(11), QStringLiteral("ZQK"));
        const QRectF b = zqk.boundingRect();
        zqk.translate(14.5 - b.center().x(), 10.5 - b.center().y());
        // At this size a rim would fill up the letters, so it is passed as 0 and only the shadow
        // and the gradient are drawn.
        drawGoldText(p, zqk, 0.6, 0);
    });
}

QImage drawAboutImage()
{
    return canvas(105, 81, [](QPainter& p) {
        // A magazine cover with its disc sliding out from behind.
        p.save();
        p.translate(34, 41);
        p.rotate(-5);
        // The cover is described round its own origin, so moving and tilting the painter places
        // everything printed on it at once. The elements take their positions from this rectangle
        // and move along when it changes.
        const QRectF cover(-24, -36, 48, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRect(cover.translated(2, 2));
        p.setPen(QPen(Ink, 1));
        p.setBrush(vertical(cover.top(), cover.bottom(), Teal, Navy));
        p.drawRect(cover);
        p.setPen(Qt::NoPen);
        p.setBrush(NavyDeep);
        p.drawRect(QRectF(cover.left() + 0.5, cover.top() + 0.5, cover.width() - 1, 14));
        QPainterPath mast = textPath(titleFont(13), QStringLiteral("ZQK"));
        mast.translate(-mast.boundingRect().center().x(), cover.top() + 7.5 - mast.boundingRect().center().y());
        drawGoldText(p, mast, 0.8, 0);
        p.setPen(QPen(QColor(255, 255, 255, 170), 1.4, Qt::SolidLine, Qt::RoundCap));
        // Each line is 4 units shorter than the one above it: 21, 17 and 13 units long.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(cover.left() + 5, cover.top() + 22 + i * 5),
                       QPointF(cover.left() + 26 - i * 4, cover.top() + 22 + i * 5));
        p.setPen(QPen(Ink, 0.6));
        p.setBrush(AmberLight);
        p.drawPolygon(star(QPointF(cover.left() + 14, cover.bottom() - 14), 10, 7, 12));
        p.setFont(titleFont(7));
        p.setPen(Ink);
        // The text box is 20 units square and has the same centre as the star, 14 units in from
        // the cover's left and bottom edges, so centring the text in the box centres it on the
        // star.
        p.drawText(QRectF(cover.left() + 4, cover.bottom() - 24, 20, 20), Qt::AlignCenter, QStringLiteral("CD!"));
        p.restore();

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawEllipse(QPointF(73.5, 45.5), 29, 29);
        drawDisc(p, QPointF(72, 44), 29, 60);
    });
}

QImage drawAboutBackground()
{
    return canvas(513, 417, [](QPainter& p) {
        const QRectF all(0, 0, 513, 417);
        p.fillRect(all, Qt::black);
        QRadialGradient g(QPointF(200, 70), 360);
        g.setColorAt(0.0, QColor(26, 50, 92));
        g.setColorAt(0.55, QColor(8, 14, 30));
        g.setColorAt(1.0, Qt::black);
        p.fillRect(QRectF(0, 0, 513, 236), g);
        drawStars(p, QRectF(0, 0, 513, 220), 55, 0xab0u);

        // Ripples round the disc, fading out.
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 5; ++i) {
            p.setPen(QPen(withAlpha(Teal, 110 - i * 20), 1.2));
            // The radii go from 92 to 156 in steps of 16 while the alpha drops from 110 to 30.
            // More than six rings would bring the alpha below zero.
            const qreal r = 92 + i * 16;
            p.drawEllipse(QPointF(98, 118), r, r);
        }
        // The three largest rings reach below y = 236; the outermost gets down to 274. Painting
        // the lower part black again cuts them off, so this has to come after the rings. The glow
        // that follows is limited to the upper part and leaves the black alone.
        p.fillRect(QRectF(0, 236, 513, 181), Qt::black);

        drawGlow(p, QRectF(0, 0, 513, 236), QPointF(98, 118), 110, 90);
        drawDisc(p, QPointF(98, 118), 78, 40);

        drawTitleBlock(p, QPointF(200, 104), 54, 18, 280);

        QLinearGradient rule(8, 0, 380, 0);
        rule.setColorAt(0, withAlpha(Teal, 220));
        rule.setColorAt(1, withAlpha(Teal, 0));
        p.fillRect(QRectF(8, 238, 372, 1.5), rule);
    });
}

}  // namespace

namespace Artwork {

// Tabs count from 1, the rows of kTabGlyphs from 0. Any other number gives a null pixmap and
// leaves the cache as it is, and the check also keeps the index within the array.
QPixmap tabIcon(int tabNumber)
{
    if (tabNumber < 1 || tabNumber > kCategoryCount)
        return {};
    return cached(QStringLiteral("tab/%1").arg(tabNumber), [tabNumber] {
        return canvas(16, 16, [tabNumber](QPainter& p) {
            drawTile(p);
            kTabGlyphs[tabNumber - 1].paint(p);
        });
    });
}

// Numbers from 1 on are the categories and share tabIcon's pixmaps. 0 is an entry of its own, a
// red cross on the same tile, and anything else gives a null pixmap.
QPixmap chooserIcon(int i)
{
    if (i >= 1 && i <= kCategoryCount)
        return tabIcon(i);
    if (i != 0)
        return {};
    return cached(QStringLiteral("chooser/0"), [] {
        return canvas(16, 16, [](QPainter& p) {
            drawTile(p);
            const QLineF a(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            const QLineF b(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
            p.setPen(QPen(withAlpha(Ink, 230), 3.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(a);
            p.drawLine(b);
            p.setPen(QPen(QColor(255, 84, 88), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(a);
            p.drawLine(b);
        });
    });
}

QIcon buttonIcon(const QString& objectName)
{
    // Turning unknown names away first keeps the cache from collecting blank pixmaps under keys
    // such as "button/xyz/24".
    if (!isButtonName(objectName))
        return {};
    QIcon icon;
    // Two sizes are drawn from the same design, so at double size the icon uses real detail
    // instead of an enlarged small picture. The lambdas may capture by reference because cached()
    // calls them, if at all, before it returns.
    for (int size : {24, 48}) {
        icon.addPixmap(cached(QStringLiteral("button/%1/%2").arg(objectName).arg(size), [&] {
            return canvas(size, size, 24, 24, [&](QPainter& p) { drawButtonGlyph(p, objectName); });
        }));
    }
    return icon;
}

QPixmap rightIco()
{
    return cached(QStringLiteral("rightico"), [] { return drawToggleArrow(true); });
}

QPixmap leftIco()
{
    return cached(QStringLiteral("leftico"), [] { return drawToggleArrow(false); });
}

QPixmap bannerSheet()
{
    return cached(QStringLiteral("banner"), drawBannerSheet);
}

QPixmap bannerCell(int n)
{
    // The spare cells after the last frame are valid here as well, unlike in windowIcon, which
    // accepts frames only.
    if (n < 0 || n >= BannerColumns * BannerRows)
        return {};
    return cached(QStringLiteral("banner/%1").arg(n), [n] {
        // The first request for any cell has the whole sheet drawn and cached. Each cell is then
        // copied out once and kept under its own key.
        return bannerSheet().toImage().copy((n % BannerColumns) * BannerCellWidth,
                                            (n / BannerColumns) * BannerCellHeight, BannerCellWidth, BannerCellHeight);
    });
}

QPixmap windowIcon(int n)
{
    if (n < 0 || n >= BannerFrames)
        return {};
    return cached(QStringLiteral("icon/%1").arg(n), [n] { return drawWindowIcon(n, 32); });
}

QImage applicationIcon(int size)
{
    // An image without a size cannot be painted on, so the caller gets a null image. Otherwise the
    // resting frame is drawn afresh on each call, as an image and not a cached pixmap.
    if (size <= 0)
        return {};
    return drawWindowIcon(0, size);
}

QPixmap imagezqk()
{
    // Draws the resting frame by itself, so this picture does not require the whole banner sheet.
    return cached(QStringLiteral("imagezqk"), [] { return drawBannerFrame(0); });
}

QPixmap searchImage()
{
    return cached(QStringLiteral("search"), drawSearchImage);
}

QPixmap splashBackground()
{
    return cached(QStringLiteral("splash"), drawSplashBackground);
}

QPixmap splashImage()
{
    return cached(QStringLiteral("splash/small"), drawSplashImage);
}

QPixmap aboutImage()
{
    return cached(QStringLiteral("about/small"), drawAboutImage);
}

QPixmap aboutBackground()
{
    return cached(QStringLiteral("about"), drawAboutBackground);
}

void paintTitleBar(QPainter& painter, const QRect& area)
{
    // QRect::right() is the last pixel inside the rectangle, left + width - 1, so the 1 added here
    // puts the gradient's end on the real edge. The bar is painted directly, without the cache,
    // because its size is the caller's.
    QLinearGradient g(area.left(), 0, area.right() + 1, 0);
    g.setColorAt(0, QColor(0x14, 0x2a, 0x4a));
    g.setColorAt(1, QColor(0x1f, 0x6f, 0x78));
    painter.fillRect(area, g);
}

}  // namespace Artwork
