#pragma once
// A category's title list. The left button selects; the right button never
// selects, it only asks for the popup menu, whose commands act on the item
// selected before; the middle button does nothing. Once an item is selected,
// one stays selected until the list is filled again: Ctrl with a click or
// Space, which would unselect it in a plain list, leaves it as it is.
//
// For a screen reader the list behaves as a standard one: whenever it takes
// the focus (by Tab, Ctrl+Tab, or its window coming back after a message box
// or a dialog) it names the item it stands on, after naming itself.
#include <QListView>

class CategoryList : public QListView {
    Q_OBJECT
public:
    explicit CategoryList(QWidget* parent = nullptr);

signals:
    void rightButtonDown(const QPoint& globalPos);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void announceCurrentItem();
};
