#include "presentation/WindowDrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace {

// A mouse event as the window system delivers it to `to`, at a global point.
void send(QWidget* to, QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(to->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

struct Fixture {
    Fixture()
    {
        window.setGeometry(100, 100, 200, 150);
        surface = new QWidget(&window);
        surface->setGeometry(0, 0, 200, 150);
        // A picture on the surface: presses it ignores reach the surface.
        picture = new QLabel(surface);
        picture->setGeometry(10, 10, 40, 40);
        WindowDrag::attach(surface);
    }
    QWidget window;
    QWidget* surface;
    QLabel* picture;
};

// Whichever button goes down, the window follows the pointer until that same
// button comes up, and not a pixel after. (The offscreen platform refuses a
// system move, so the left button is moved by hand here too.)
TEST(WindowDrag, FollowsThePointerUntilTheSameButtonIsReleased)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        Fixture f;
        int released = 0;
        QObject::connect(f.surface->findChild<WindowDrag*>(), &WindowDrag::released, [&] { ++released; });
        send(f.picture, QEvent::MouseButtonPress, {120, 120}, button, button);
        send(f.picture, QEvent::MouseMove, {150, 140}, Qt::NoButton, button);
        EXPECT_EQ(f.window.pos(), QPoint(130, 120));

        // Another button going up and down meanwhile neither ends nor restarts it.
        const Qt::MouseButton other = button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
        send(f.picture, QEvent::MouseButtonPress, {150, 140}, other, button | other);
        send(f.picture, QEvent::MouseButtonRelease, {150, 140}, other, button);
        send(f.picture, QEvent::MouseMove, {160, 100}, Qt::NoButton, button);
        EXPECT_EQ(f.window.pos(), QPoint(140, 80));
        EXPECT_EQ(released, 0);

        send(f.picture, QEvent::MouseButtonRelease, {160, 100}, button, Qt::NoButton);
        EXPECT_EQ(released, 1);
        send(f.picture, QEvent::MouseMove, {400, 400}, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(f.window.pos(), QPoint(140, 80));
    }
}

}  // namespace
