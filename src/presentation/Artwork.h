#pragma once
// Every picture of the program, drawn in code: the tab and chooser icons, the
// button bar pictures, the search toggle arrows, the banner sheet and the
// window icons that animate with it, and the splash and About pictures.
//
// All pictures share one palette (dark navy, teal, amber) and are drawn once,
// on first use, then served from a cache that lives until the application
// object goes away. Call them only from the GUI thread, after the
// QGuiApplication exists. An argument out of range yields a null pixmap
// (or a null icon).
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;
class QRect;
class QString;

namespace Artwork {

// The banner sheet: 6 rows by 3 columns of cells, numbered from 0 left to
// right, then top to bottom. Cells 0..15 are the animation, 16 and 17 blank.
inline constexpr int BannerCellWidth = 241;
inline constexpr int BannerCellHeight = 33;
inline constexpr int BannerColumns = 3;
inline constexpr int BannerRows = 6;
inline constexpr int BannerFrames = 16;

QPixmap tabIcon(int tabNumber);               // 16x16, categories 1..17
QPixmap chooserIcon(int i);                   // 16x16, 1..17 the categories, 0 "Annulla"
QIcon buttonIcon(const QString& objectName);  // button bar pictures, 24x24 (and 48x48)

QPixmap rightIco();  // 32x32, shown while the search panel is in
QPixmap leftIco();   // 32x32, shown while it is out

QPixmap bannerSheet();      // 723x198
QPixmap bannerCell(int n);  // 241x33, n = 0..17
QPixmap windowIcon(int n);  // 32x32, n = 0..15, in step with bannerCell(n)
// The program's icon for the desktop: the first window icon drawn afresh at
// size x size pixels (not scaled from the 32x32 picture), not cached.
QImage applicationIcon(int size);

QPixmap imagezqk();          // 241x33 still picture at the banner's place
QPixmap searchImage();       // 277x285, the search panel's picture
QPixmap splashBackground();  // 519x238
QPixmap splashImage();       // 29x21, the splash's small picture
QPixmap aboutImage();        // 105x81, the About box's small picture
QPixmap aboutBackground();   // 513x417

// Fills `area` with the title bar's background: navy on the left fading to
// teal on the right, as the main window's title strip shows it.
void paintTitleBar(QPainter& painter, const QRect& area);

}  // namespace Artwork
