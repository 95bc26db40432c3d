#pragma once
// A title bar of the program's own for a dialog, used under Wayland in place
// of the one Qt draws there: Qt's always carries a maximise and a minimise
// button, and maximising a window of fixed size ends the program with a
// protocol error. This bar shows the dialog's caption and has nothing to
// press; any mouse button on it drags the dialog. A thin line round the
// dialog stands in for the window frame.
#include <QWidget>

class QFrame;

class CaptionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    // Under Wayland: makes `dialog` frameless and puts the bar on top of it.
    // A dialog whose children are placed by hand has them moved down by the
    // bar's height and, if its size is fixed, grows by as much; a dialog with
    // a layout gets the room as a top margin. Elsewhere nothing is done and
    // the result is null. Call once the dialog's children are in place; the
    // bar is the dialog's child.
    static CaptionBar* install(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CaptionBar(QWidget* dialog);
    void fit();

    QFrame* border_;
};
