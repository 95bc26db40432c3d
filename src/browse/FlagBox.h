#pragma once
// The entry's flag in a category panel, which only the entry dialog changes.
// It looks like the disabled check box it always was, grey whether ticked or
// not, and neither clicks, Space nor an assistive technology's action change
// its tick; yet it takes the focus by Tab (a disabled box is skipped), so a
// screen reader can say whether it is ticked. It tells the accessibility bus
// it is a read-only check box. Mouse presses go on to the panel, as they went
// past a disabled box (they drag the window).
#include <QCheckBox>

class FlagBox : public QCheckBox {
    Q_OBJECT
public:
    explicit FlagBox(QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
