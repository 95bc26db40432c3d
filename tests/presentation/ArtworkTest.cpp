#include "presentation/Artwork.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QString>

namespace {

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
        EXPECT_EQ(cell, sheet.copy((n % 3) * 241, (n / 3) * 33, 241, 33));
    }
    EXPECT_TRUE(Artwork::bannerCell(-1).isNull());
    EXPECT_TRUE(Artwork::bannerCell(18).isNull());
}

TEST(Artwork, AnimationFramesAllDiffer)
{
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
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
    EXPECT_EQ(Artwork::applicationIcon(32).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              image(Artwork::windowIcon(0)));
    for (const int size : {16, 24, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = Artwork::applicationIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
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
        if (i > 0) {
            EXPECT_EQ(icon, image(Artwork::tabIcon(i)));
        }
        seen.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 18);
    EXPECT_TRUE(Artwork::tabIcon(0).isNull());
    EXPECT_TRUE(Artwork::tabIcon(18).isNull());
    EXPECT_TRUE(Artwork::chooserIcon(18).isNull());
}

TEST(Artwork, ButtonBarPictures)
{
    for (const char* name :
         {"movebutt", "copybutt", "modifybutt", "removebutt", "UpdateButt", "AboutButt", "ExitButt", "fndfrbutt"}) {
        SCOPED_TRACE(name);
        const QIcon icon = Artwork::buttonIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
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
    EXPECT_NE(image(Artwork::rightIco()), image(Artwork::leftIco()));
}

TEST(Artwork, PicturesAreDrawnOnce)
{
    EXPECT_EQ(Artwork::bannerSheet().cacheKey(), Artwork::bannerSheet().cacheKey());
    EXPECT_EQ(Artwork::tabIcon(5).cacheKey(), Artwork::tabIcon(5).cacheKey());
    EXPECT_EQ(Artwork::windowIcon(3).cacheKey(), Artwork::windowIcon(3).cacheKey());
}

}  // namespace
