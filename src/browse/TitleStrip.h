#pragma once
// The strip at the top of the shaped main window, in place of the window
// system's title bar: the window's icon and caption, a minimise button and a
// close box. Pressing any mouse button on it drags the window.
#include <QWidget>

class QToolButton;

class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(QWidget* window);

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QToolButton* minimise_;
    QToolButton* close_;
};
