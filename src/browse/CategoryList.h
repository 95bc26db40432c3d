#pragma once
// A category's title list. The left button selects; the right button never
// selects, it only asks for the popup menu, whose commands act on the item
// selected before; the middle button does nothing. Once an item is selected,
// one stays selected until the list is filled again: Ctrl with a click or
// Space, which would unselect it in a plain list, leaves it as it is.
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
};
