#include "QuietkeyuttAccessible.h"

#include "Quietkeyutt.h"

namespace quietkey {

namespace {

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // The control has no meta-object of its own, so its class name reads as
    // QWidget's: the object itself tells.
    if (auto* control = dynamic_cast<Quietkeyutt*>(object))
        return new QuietkeyuttAccessible(control);
    return nullptr;
}

}  // namespace

QuietkeyuttAccessible::QuietkeyuttAccessible(Quietkeyutt* control) : QAccessibleWidget(control, QAccessible::Button) {}

void QuietkeyuttAccessible::install()
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

Quietkeyutt* QuietkeyuttAccessible::control() const
{
    return static_cast<Quietkeyutt*>(widget());
}

QString QuietkeyuttAccessible::text(QAccessible::Text t) const
{
    // A name the host gives wins over the caption.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return control()->caption().trimmed();
    return QAccessibleWidget::text(t);
}

QAccessible::State QuietkeyuttAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = control()->pressed();
    return s;
}

QStringList QuietkeyuttAccessible::actionNames() const
{
    return {pressAction()};
}

QStringList QuietkeyuttAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

void QuietkeyuttAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        control()->press();
}

}  // namespace quietkey
