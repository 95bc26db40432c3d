#include "presentation/WindowDrag.h"

#include "presentation/WindowSystem.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDrag* WindowDrag::attach(QWidget* surface)
{
    return new WindowDrag(surface);
}

WindowDrag::WindowDrag(QWidget* surface) : QObject(surface), surface_(surface)
{
    surface->installEventFilter(this);
}

bool WindowDrag::press(QMouseEvent* event)
{
    if (dragging())
        return true;  // a second button while the first is held changes nothing
    QWidget* window = surface_->window();
    // A Wayland compositor moves a window for any button (and nothing else
    // can move it); elsewhere the system move is the left button's.
    if (event->button() == Qt::LeftButton || WindowSystem::isWayland()) {
        if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) {
            emit systemMoveStarted();
            return true;
        }
    }
    button_ = event->button();
    grabOffset_ = event->globalPosition().toPoint() - window->pos();
    return true;
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != surface_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        if (!dragging())
            return false;
        surface_->window()->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grabOffset_);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (dragging() && me->button() != button_)
            return true;
        button_ = Qt::NoButton;
        emit released();
        return true;
    }
    default: return false;
    }
}
