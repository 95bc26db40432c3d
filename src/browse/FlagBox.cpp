/*
 * Paints a check box greyed out and turns away input, so its tick changes only through calls such
 * as setChecked. The constructor installs an accessibility factory that wraps each such box in a
 * read-only interface.
 */
#include "FlagBox.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A check box without the toggle action a plain one offers.
class ReadOnlyCheckBox : public QAccessibleWidget {
public:
    explicit ReadOnlyCheckBox(FlagBox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<const FlagBox*>(widget())->isChecked();
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface* flagBoxFactory(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, so the class needs Q_OBJECT. Null leaves the object
    // to other factories.
    if (className == QLatin1String("FlagBox"))
        if (auto* box = qobject_cast<FlagBox*>(object))
            return new ReadOnlyCheckBox(box);
    return nullptr;
}

}  // namespace

FlagBox::FlagBox(QWidget* parent) : QCheckBox(parent)
{
    // A static initialiser runs once per process, so further boxes do not install the factory
    // again.
    static const bool factoryInstalled = (QAccessible::installFactory(flagBoxFactory), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::TabFocus);
}

// QAbstractButton calls this on a click or Space; the empty body keeps the tick.
void FlagBox::nextCheckState() {}

void FlagBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // As a disabled box draws: never hovered or pressed. The focus mark stays.
    option.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken);
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

void FlagBox::mousePressEvent(QMouseEvent* event)
{
    // An ignored mouse event is passed on to the parent widget.
    event->ignore();
}

void FlagBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

void FlagBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void FlagBox::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}
