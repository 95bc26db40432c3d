#pragma once
// The main window's little animation: the banner picture box `pict1` runs
// through the 16 banner cells and, in step, the window's icon runs through
// the 16 disc icons. Frames 1..15 stay 50 ms each; frame 0, which starts each
// cycle, stays a full second.
#include <QObject>

class QLabel;
class QTimer;
class QWidget;

class Banner : public QObject {
    Q_OBJECT
public:
    // Starts the timer `time` at once; the first tick, 50 ms later, shows
    // frame 0. Neither pointer is owned; both must outlive the banner (give
    // the banner the window as its parent).
    Banner(QLabel* pict1, QWidget* window, QObject* parent = nullptr);

    // One step: shows the current frame in pict1 and as the window icon,
    // sets the interval that frame stays on, and moves on to the next frame.
    void tick();

    // The frame the next tick shows, 0..15.
    int frame() const { return frame_; }
    QTimer* timer() const { return time_; }

private:
    QLabel* pict1_;
    QWidget* window_;
    QTimer* time_;
    qint16 frame_ = 0;
};
