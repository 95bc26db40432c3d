#pragma once
// Moves a window with the mouse from a spot of its own that has no title bar
// to grab (the body of the shaped main window, its title strip, the entry
// dialog's drag bar): the window follows the pointer from the press of a
// button until that same button is released, whichever button it was.
//
// The window system moves the window itself when it can, as by a title bar:
// under X11 for the left button, under Wayland for any button. Some window
// systems (or none at all) refuse. For any other button, and whenever the
// system refuses, the window is moved here, by the pointer's travel since
// the press (which Wayland ignores).
//
// Installed as an event filter on each surface; presses that reach the
// surface (its own, or ignored by a child) start a drag, and the surface's
// mouse presses, moves and releases are then spent on it.
#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag : public QObject {
    Q_OBJECT
public:
    // Drags `surface`'s window; the helper is the surface's child.
    static WindowDrag* attach(QWidget* surface);

    // Whether a move by hand is under way.
    bool dragging() const { return button_ != Qt::NoButton; }

signals:
    // A drag started by the window system, which may keep the button's release to itself.
    void systemMoveStarted();
    // The button that started the drag went up over the surface.
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowDrag(QWidget* surface);
    bool press(QMouseEvent* event);
    QWidget* surface_;
    Qt::MouseButton button_ = Qt::NoButton;
    QPoint grabOffset_;  // pointer minus window position at the press, in global pixels
};
