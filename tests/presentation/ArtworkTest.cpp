/*
 * Checks the pictures that Artwork hands out: their sizes, the pixels that must match or differ,
 * the null result for an index or name it does not know, and the reuse of pictures already drawn.
 * Pixmaps are first brought to one pixel format, since comparing or hashing raw pixels means
 * nothing across formats. The numbering differs by kind: banner cells and window icons start at 0
 * and tab icons at 1, while chooser icons add a picture at 0. QPixmap needs a running
 * QGuiApplication, which the tests expect to exist already.
 */
#include "presentation/Artwork.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QSet>
#include <QString>

namespace {

// Four bytes per pixel leave no padding at the end of a row, so the raw bytes of a 16x16 icon are
// exactly 1024 bytes of pixels. The tests that hash or collect those bytes depend on this.
QImage image(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(Artwork, BannerSheetIsSixRowsOfThreeCells)
{
    const QImage sheet = image(Artwork::bannerSheet());
    ASSERT_EQ(sheet.size(), QSize(723, 198));
    for (int n = 0; n < 18; ++n) {
        SCOPED_TRACE(n);
        const QImage cell = image(Artwork::bannerCell(n));
        ASSERT_EQ(cell.size(), QSize(241, 33));
        // Cells run left to right and then down. Cell 5 is in column 5 % 3 = 2 and row 5 / 3 = 1,
        // so it starts at (482, 33) in the sheet.
        EXPECT_EQ(cell, sheet.copy((n % 3) * 241, (n / 3) * 33, 241, 33));
    }
    EXPECT_TRUE(Artwork::bannerCell(-1).isNull());
    EXPECT_TRUE(Artwork::bannerCell(18).isNull());
}

TEST(Artwork, AnimationFramesAllDiffer)
{
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        // The frames form a loop, so the last one is also compared with the first: after 15 comes
        // 0. Only neighbours are compared, as two equal ones would make the animation stand still
        // for a step.
        const int next = (n + 1) % 16;
        EXPECT_NE(image(Artwork::bannerCell(n)), image(Artwork::bannerCell(next)));
        const QImage icon = image(Artwork::windowIcon(n));
        EXPECT_EQ(icon.size(), QSize(32, 32));
        EXPECT_NE(icon, image(Artwork::windowIcon(next)));
    }
    EXPECT_TRUE(Artwork::windowIcon(16).isNull());
}

// The desktop icon is the first window icon, drawn sharp at every size a
// desktop asks for, transparent round the disc.
TEST(Artwork, ApplicationIconIsTheWindowIconAtAnySize)
{
    // applicationIcon returns a QImage and not a pixmap, so it is converted here directly instead
    // of through image().
    EXPECT_EQ(Artwork::applicationIcon(32).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              image(Artwork::windowIcon(0)));
    for (const int size : {16, 24, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = Artwork::applicationIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        // Halfway from the centre to the right edge, for example (12, 8) at size 16. The disc must
        // be fully opaque there, while the corner is fully transparent.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2 + size / 4, size / 2)), 255);
    }
    EXPECT_TRUE(Artwork::applicationIcon(0).isNull());
}

TEST(Artwork, EveryCategoryHasItsOwnIcon)
{
    QSet<QByteArray> seen;
    for (int i = 0; i <= 17; ++i) {
        SCOPED_TRACE(i);
        const QImage icon = image(Artwork::chooserIcon(i));
        ASSERT_EQ(icon.size(), QSize(16, 16));
        // Chooser icon 0 has no tab to go with it. The others must be the same picture in both
        // places.
        if (i > 0) {
            EXPECT_EQ(icon, image(Artwork::tabIcon(i)));
        }
        // The QByteArray copies the pixels, so the entry stays valid after icon goes out of scope.
        // Equal icons would fall together in the set and bring its size below 18.
        seen.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 18);
    EXPECT_TRUE(Artwork::tabIcon(0).isNull());
    EXPECT_TRUE(Artwork::tabIcon(18).isNull());
    EXPECT_TRUE(Artwork::chooserIcon(18).isNull());
}

// Each category's icon, pixel for pixel: the SHA-1 of its 16x16 premultiplied
// ARGB pixels as drawn when the glyphs were last changed on purpose. A Qt
// whose raster engine antialiases differently changes every sum at once;
// then look at the icons before taking the sums the failures print.
TEST(Artwork, TabIconsKeepTheirPixels)
{
    // In tab order from 1, so the sum of a tab is at index tab - 1. A new category's icon needs
    // its sum at the matching place and a higher loop limit below.
    const char* const sums[] = {
        "7b8e9b53a91c6ce72812ab5b7e4a28c679d85d14",  // 1 Review
        "0c6be231bed8e9780f0856f6b3b1e2e88e5f870f",  // 2 Preview
        "1e8445ebc793ffe92679347adcc1c4e60dcbb30b",  // 3 Hardware
        "a7a846ebaa3f2154d7053180ca45fe0593d64058",  // 4 Demo
        "47926a16abc0e3ee92a228654f8be2efea5da702",  // 5 Shareware
        "9867d3501c35f74ae96cc68aa73ce72eb69e7ec4",  // 6 Trailers
        "e9ae98d029dcdc03a6ab61c8616213f81c9604c2",  // 7 Patch
        "c7bab51595844f511ddf3da6a4c25f59ac8b8972",  // 8 Temi Plus!
        "eb35a7c24db9337789565246458a2017873aed9f",  // 9 MP3
        "b1d4e0d95357c80c2749cddb4fc039756661c50e",  // 10 Goodies
        "71f853b27d15c6b4b6579f90ace6cb648e2c1dec",  // 11 Wads
        "39dee0da942d21d9ec21012ad077d65abfc70b40",  // 12 Soluzioni
        "4138a3f64089b4134c7916d3a15463d208ed2eb1",  // 13 Cheats
        "2d825ed448529ea851580cbf1fe6ce8aab14eeb3",  // 14 Drivers
        "f5f879aca6bebb0ba2f0aa83f9b00104981bee66",  // 15 Trainers
        "e07f229eeb4b90bf98e288bc95b4ae7354f1b685",  // 16 Facce da ZQK
        "5c791132794ba4f9b11b3ba1ac1fe1f7a13f3b65",  // 17 Speciali e varie
    };
    for (int tab = 1; tab <= 17; ++tab) {
        SCOPED_TRACE(tab);
        const QImage icon = image(Artwork::tabIcon(tab));
        ASSERT_EQ(icon.size(), QSize(16, 16));
        const QByteArray bytes(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes());
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString(), sums[tab - 1]);
    }
}

TEST(Artwork, ButtonBarPictures)
{
    for (const char* name :
         {"movebutt", "copybutt", "modifybutt", "removebutt", "UpdateButt", "AboutButt", "ExitButt", "fndfrbutt"}) {
        SCOPED_TRACE(name);
        const QIcon icon = Artwork::buttonIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        // QIcon does not scale a picture up when asked for a larger size, so getting 24x24 back
        // shows that the icon has a picture at least that large.
        EXPECT_EQ(icon.pixmap(24, 24).size(), QSize(24, 24));
    }
    EXPECT_TRUE(Artwork::buttonIcon(QStringLiteral("nosuchbutt")).isNull());
}

TEST(Artwork, PictureSizes)
{
    const struct {
        const char* name;
        QPixmap pixmap;
        QSize size;
    } cases[] = {
        {"rightIco", Artwork::rightIco(), {32, 32}},
        {"leftIco", Artwork::leftIco(), {32, 32}},
        {"imagezqk", Artwork::imagezqk(), {241, 33}},
        {"searchImage", Artwork::searchImage(), {277, 285}},
        {"splashBackground", Artwork::splashBackground(), {519, 238}},
        {"splashImage", Artwork::splashImage(), {29, 21}},
        {"aboutImage", Artwork::aboutImage(), {105, 81}},
        {"aboutBackground", Artwork::aboutBackground(), {513, 417}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pixmap.size(), c.size);
    }
    // The two have the same size, so the table above would not notice if one were returned for the
    // other.
    EXPECT_NE(image(Artwork::rightIco()), image(Artwork::leftIco()));
}

// Copies of a QPixmap share their cache key, while a newly drawn one gets a key of its own. Equal
// keys from two calls therefore mean that the second call returned the stored picture.
TEST(Artwork, PicturesAreDrawnOnce)
{
    EXPECT_EQ(Artwork::bannerSheet().cacheKey(), Artwork::bannerSheet().cacheKey());
    EXPECT_EQ(Artwork::tabIcon(5).cacheKey(), Artwork::tabIcon(5).cacheKey());
    EXPECT_EQ(Artwork::windowIcon(3).cacheKey(), Artwork::windowIcon(3).cacheKey());
}

}  // namespace
