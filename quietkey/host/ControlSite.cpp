/*
 * Forwards what a control reports as signals; a click goes out twice, first as eventRaised and
 * then as clicked.
 */
#include "quietkey/ControlSite.h"

#include "quietkey/Quietkeyutton.h"

#include <QApplication>
#include <QWidget>

namespace quietkey {

ControlSite::ControlSite(QWidget* container) : QObject(container), m_container(container) {}

QFont ControlSite::ambientFont() const
{
    // The pointer is null once the container is destroyed, or when none was given.
    return m_container ? m_container->font() : QApplication::font();
}

void ControlSite::propertyChanged(const QString& name)
{
    emit propertyNotice(name);
}

void ControlSite::fireEvent(int dispId, QVariantList& args)
{
    emit eventRaised(dispId, args);
    if (dispId == Quietkeyutton::Click)
        emit clicked();
}

QPointF ControlSite::toContainerUnits(const QPointF& controlPixels) const
{
    return controlPixels;
}

}  // namespace quietkey
