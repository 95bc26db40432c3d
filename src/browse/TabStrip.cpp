#include "TabStrip.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QToolTip>

namespace {
constexpr int kRows = 3;
constexpr int kIconSize = 16;
}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void TabStrip::addTab(const QIcon& icon, const QString& caption, const QString& tooltip)
{
    tabs_.push_back({icon, caption, tooltip, {}});
    layoutTabs();
    update();
}

QRect TabStrip::tabRect(int index) const
{
    return tabs_[index].rect;
}

void TabStrip::clickTab(int index)
{
    if (index < 0 || index >= count())
        return;
    current_ = index;
    update();
    emit tabClicked(index);
}

void TabStrip::resizeEvent(QResizeEvent*)
{
    layoutTabs();
}

void TabStrip::layoutTabs()
{
    // Rows of near-equal tab counts; each row's tabs share its width in
    // proportion to their captions, so every row is filled edge to edge.
    const int n = count();
    if (n == 0)
        return;
    const int perRow = (n + kRows - 1) / kRows;
    const int rows = (n + perRow - 1) / perRow;
    const int rowHeight = height() / rows;
    const QFontMetrics fm(font());
    for (int r = 0; r < rows; ++r) {
        const int first = r * perRow;
        const int last = std::min(n, first + perRow);
        int natural = 0;
        for (int i = first; i < last; ++i)
            natural += fm.horizontalAdvance(tabs_[i].caption) + kIconSize + 14;
        int x = 0;
        for (int i = first; i < last; ++i) {
            const int want = fm.horizontalAdvance(tabs_[i].caption) + kIconSize + 14;
            const int w = (i == last - 1) ? width() - x : want * width() / std::max(natural, 1);
            tabs_[i].rect = QRect(x, r * rowHeight, w, rowHeight);
            x += w;
        }
    }
}

int TabStrip::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i)
        if (tabs_[i].rect.contains(pos))
            return i;
    return -1;
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        const Tab& t = tabs_[i];
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.rect = t.rect.adjusted(0, 1, 0, 0);
        opt.shape = QTabBar::RoundedNorth;
        opt.text = t.caption;
        opt.icon = t.icon;
        opt.iconSize = QSize(kIconSize, kIconSize);
        opt.position = QStyleOptionTab::Middle;
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (i == current_) {
            opt.state |= QStyle::State_Selected;
            if (hasFocus())
                opt.state |= QStyle::State_HasFocus;
        }
        if (underMouse() && t.rect.contains(mapFromGlobal(QCursor::pos())))
            opt.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
    }
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int i = tabAt(event->position().toPoint());
    if (i >= 0)
        clickTab(i);
}

void TabStrip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: clickTab(current_ - 1); break;
    case Qt::Key_Right: clickTab(current_ + 1); break;
    default: QWidget::keyPressEvent(event);
    }
}

bool TabStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = tabAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), tabs_[i].tooltip, this, tabs_[i].rect);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave)
        update();
    return QWidget::event(event);
}
