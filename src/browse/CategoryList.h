#pragma once
// A category's title list. The right button never selects: it only asks for
// the popup menu, whose commands act on the item selected before.
#include <QListView>

class CategoryList : public QListView {
    Q_OBJECT
public:
    explicit CategoryList(QWidget* parent = nullptr);

signals:
    void rightButtonDown(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
