/*
 * Checks the window outline built by MakeRegion() from two scales, two offsets and, optionally,
 * the twips per pixel on each axis. The region has a strip on top and a body below with a gap
 * between them, so the tests probe single pixels on both sides of the edges.
 */
#include "presentation/WindowRegion.h"

#include "support/OutlinePixels.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

namespace {

class WindowRegionPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(WindowRegionPixels, MatchesTheOutline)
{
    const QRegion region = MakeRegion(1.0f, 1.0f, 0, 0);
    EXPECT_EQ(region.contains(GetParam().pixel), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(AtFifteenTwips, WindowRegionPixels, ::testing::ValuesIn(kOutlinePixels));

TEST(WindowRegion, BoundsAreTheStripAndTheBody)
{
    // A QRect made of two points includes both, so this box is 627 pixels wide and 456 high.
    EXPECT_EQ(MakeRegion(1.0f, 1.0f, 0, 0).boundingRect(), QRect(QPoint(3, 3), QPoint(629, 458)));
}

TEST(WindowRegion, ScalesWithTheScreenResolution)
{
    // 12 twips to a pixel: everything grows by a quarter, halves to even.
    const QRegion region = MakeRegion(1.0f, 1.0f, 0, 0, 12.0, 12.0);
    const QRegion strip = region.intersected(QRect(0, 0, 1000, 28));
    EXPECT_EQ(strip, QRegion(QRect(QPoint(4, 4), QPoint(787, 25))));
    EXPECT_TRUE(region.contains(QPoint(787, 25)));
    EXPECT_FALSE(region.contains(QPoint(788, 25)));
    EXPECT_FALSE(region.contains(QPoint(787, 26)));
    // The body's top row moves from 24 to 30.
    EXPECT_FALSE(region.contains(QPoint(300, 29)));
    EXPECT_TRUE(region.contains(QPoint(300, 30)));
}

TEST(WindowRegion, AppliesScalesAndOffsets)
{
    const QRegion plain = MakeRegion(1.0f, 1.0f, 0, 0);
    EXPECT_EQ(MakeRegion(1.0f, 1.0f, 10, -3), plain.translated(10, -3));

    const QRegion doubled = MakeRegion(2.0f, 2.0f, 0, 0);
    // Edges are scaled, not last pixels: the right edge 630 becomes 1260, so the last column is
    // 1259 and not 2 * 629 = 1258.
    EXPECT_EQ(doubled.boundingRect(), QRect(QPoint(6, 6), QPoint(1259, 917)));
    // Row 43 lies in the gap between the doubled strip and the body, whose top row moves from 24
    // to 48.
    EXPECT_FALSE(doubled.contains(QPoint(600, 43)));
    EXPECT_TRUE(doubled.contains(QPoint(600, 48)));
}

}  // namespace
