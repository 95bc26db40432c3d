/*
 * Drives the banner by hand through its timer, its frame counter and the pictures it puts on a
 * label and on the window's icon. A tick shows the current frame, sets the interval for how long
 * that frame stays, and then moves the counter on. The tests therefore read frame() before a tick
 * and compare the pictures with that earlier value.
 */
#include "presentation/Banner.h"

#include "presentation/Artwork.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

QImage image(const QPixmap& pixmap)
{
    // Both sides are brought to one pixel format, so that equality is decided by the pixels and
    // not by how a pixmap happens to be stored.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(Banner, StartsAt50MsOnFrameZero)
{
    QWidget window;
    QLabel pict1(&window);
    Banner banner(&pict1, &window);
    ASSERT_NE(banner.timer(), nullptr);
    EXPECT_EQ(banner.timer()->objectName(), QStringLiteral("time"));
    EXPECT_TRUE(banner.timer()->isActive());
    EXPECT_EQ(banner.timer()->interval(), 50);
    EXPECT_EQ(banner.frame(), 0);
}

// Two whole cycles and the start of a third: each tick shows cell n and icon n
// together; the tick that shows frame 0 holds it for a second.
TEST(Banner, CyclesThroughSixteenFramesInStepWithTheIcon)
{
    QWidget window;
    QLabel pict1(&window);
    Banner banner(&pict1, &window);

    for (int step = 0; step < 33; ++step) {
        const int shown = step % 16;
        SCOPED_TRACE(step);
        ASSERT_EQ(banner.frame(), shown);
        banner.tick();
        EXPECT_EQ(banner.timer()->interval(), shown == 0 ? 1000 : 50);
        EXPECT_TRUE(banner.timer()->isActive());
        EXPECT_EQ(banner.frame(), (shown + 1) % 16);
        EXPECT_EQ(image(pict1.pixmap()), image(Artwork::bannerCell(shown)));
        EXPECT_EQ(image(window.windowIcon().pixmap(32, 32)), image(Artwork::windowIcon(shown)));
    }
}

TEST(Banner, TimerDrivesTheTick)
{
    QWidget window;
    QLabel pict1(&window);
    Banner banner(&pict1, &window);
    // Invoking the signal by name runs the connected tick at once, without an event loop or a wait
    // of 50 ms.
    QMetaObject::invokeMethod(banner.timer(), "timeout");
    EXPECT_EQ(banner.frame(), 1);
    EXPECT_EQ(banner.timer()->interval(), 1000);
}

}  // namespace
