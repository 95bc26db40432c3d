#include "CategoryList.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMouseEvent>

CategoryList::CategoryList(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setLayoutMode(QListView::SinglePass);
}

QItemSelectionModel::SelectionFlags CategoryList::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void CategoryList::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton: QListView::mousePressEvent(event); return;
    case Qt::RightButton: emit rightButtonDown(event->globalPosition().toPoint()); break;
    default: break;
    }
    event->accept();
}

void CategoryList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the left button's double click is one; another button's second
    // press is a press like its first.
    if (event->button() == Qt::LeftButton)
        QListView::mouseDoubleClickEvent(event);
    else
        mousePressEvent(event);
}

void CategoryList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CategoryList::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu comes from the button press; keyboard context requests show it too.
    if (event->reason() != QContextMenuEvent::Mouse)
        emit rightButtonDown(event->globalPos());
    event->accept();
}

void CategoryList::focusInEvent(QFocusEvent* event)
{
    // Once this returns, the focus change names the list alone; the item is
    // named after that, or a screen reader would take the list for the place
    // of the focus and say nothing of the item (nor of Space selecting it).
    QListView::focusInEvent(event);
    QMetaObject::invokeMethod(this, &CategoryList::announceCurrentItem, Qt::QueuedConnection);
}

void CategoryList::announceCurrentItem()
{
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
}
