/*
 * Draws and drives a strip of tabs stacked in rows, and shows the same tabs to assistive
 * technologies. addTab and each resize recompute the tab rectangles in layoutTabs; painting, hit
 * testing, tooltips and the accessible positions read those stored rectangles. Mouse presses,
 * arrow keys and the accessible press action meet in clickTab, which moves the selection,
 * repaints, tells assistive technologies and then emits tabClicked. The accessible objects come
 * from a factory that the first strip installs; they keep no copy of a tab's data and ask the
 * strip each time.
 */
#include "TabStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTab>
#include <QToolTip>

#include <vector>

namespace {
constexpr int kRows = 3;
constexpr int kIconSize = 16;

// Qt reads an ampersand in a tab's text as the mark of a shortcut letter, which has no place in a
// spoken name.
QString withoutAmpersands(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

// One tab as assistive technologies see it: a page tab named by its caption,
// selected while it is the current one, pressed as a click would.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(TabStrip* strip, int index) : strip_(strip), index_(index) {}

    // The QPointer turns null when the strip is destroyed, and assistive technologies may still
    // hold this interface then; the members that read a tab check here first.
    bool isValid() const override { return strip_ && index_ < strip_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return withoutAmpersands(strip_->tabText(index_));
        case QAccessible::Description: return strip_->tabToolTip(index_);
        default: return {};
        }
    }

    // The strip takes keyboard focus as a whole, so the current tab stands in for it: at most one
    // tab reports selected or focused.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        s.selectable = true;
        s.invisible = !strip_->isVisible();
        s.disabled = !strip_->isEnabled();
        if (index_ == strip_->currentIndex()) {
            s.selected = true;
            s.focused = strip_->hasFocus();
        }
        return s;
    }

    // The stored rectangle is relative to the strip, while accessibility wants screen positions:
    // in a strip at (100, 50), a tab at (60, 20) is reported at (160, 70), its size unchanged.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = strip_->tabRect(index_);
        return QRect(strip_->mapToGlobal(r.topLeft()), r.size());
    }

    // Without this cast Qt finds no action interface, and doAction could not be reached.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (isValid() && name == pressAction())
            strip_->clickTab(index_);
    }

private:
    QPointer<TabStrip> strip_;
    int index_;
};

// The strip as a page tab list. Its tab interfaces are registered with
// QAccessible, which owns them from then on; they go with this interface.
class TabStripAccessible : public QAccessibleWidget {
public:
    explicit TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    ~TabStripAccessible() override
    {
        for (QAccessible::Id id : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    TabStrip* strip() const { return static_cast<TabStrip*>(object()); }

    int childCount() const override { return strip()->count(); }

    // Interfaces are made on first request and found again by id, so asking twice for a tab gives
    // the same object. The id list grows when tabs were added since; its new places hold 0,
    // meaning not made yet.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (tabs_.size() < static_cast<size_t>(childCount()))
            tabs_.resize(static_cast<size_t>(childCount()), 0);
        QAccessible::Id& id = tabs_[static_cast<size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new TabAccessible(strip(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i] && QAccessible::accessibleInterface(tabs_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }

    // Where no tab lies, tabAt gives -1, which child() turns into null.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return child(strip()->tabAt(strip()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override
    {
        return strip()->hasFocus() ? child(strip()->currentIndex()) : nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> tabs_;
};

QAccessibleInterface* tabStripFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TabStrip") && object && object->isWidgetType())
        return new TabStripAccessible(static_cast<TabStrip*>(object));
    return nullptr;
}

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    // The static runs its initialiser once per process, so later strips do not install the factory
    // again; the comma expression is only there to give it a value.
    static const bool factoryInstalled = (QAccessible::installFactory(tabStripFactory), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void TabStrip::addTab(const QIcon& icon, const QString& caption, const QString& tooltip)
{
    // The rectangle starts empty; layoutTabs then places all tabs anew, since one more tab can
    // change the rows and widths of the others.
    tabs_.push_back({icon, caption, tooltip, {}});
    layoutTabs();
    update();
}

QRect TabStrip::tabRect(int index) const
{
    return tabs_[index].rect;
}

// An index out of range is ignored, which is how the arrow keys stop at either end: Left on tab 0
// asks for -1. The new index is stored before tabClicked goes out, so receivers already read it
// from currentIndex(). A click on the current tab emits the signal again.
void TabStrip::clickTab(int index)
{
    if (index < 0 || index >= count())
        return;
    current_ = index;
    update();
    announceCurrent();
    emit tabClicked(index);
}

void TabStrip::announceCurrent()
{
    if (!QAccessible::isActive())
        return;
    announceFocus();
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(current_);
    QAccessible::updateAccessibility(&selection);
}

// Focus is tested again here because focusInEvent queues this call, and the strip may have lost
// focus before it runs.
void TabStrip::announceFocus()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
}

void TabStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The strip's own focus event names no tab, and it follows this handler;
    // the event that names the selected tab must come after it.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, &TabStrip::announceFocus, Qt::QueuedConnection);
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
    // Both divisions round up. 17 tabs give (17 + 2) / 3 = 6 per row and (17 + 5) / 6 = 3 rows,
    // holding 6, 6 and 5; 4 tabs give 2 per row and only 2 rows.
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
            // Integer division drops fractions, so the last tab takes what is left of the row:
            // three equal captions in 100 pixels get 33, 33 and 34.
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
        // initFrom copies the strip's own focus state into the option; cleared here, it comes back
        // for the current tab alone.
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
