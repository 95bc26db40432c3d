#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QVariantList>

namespace quietkey {

// What a host offers a control it holds. Implemented by the host; the control
// keeps a pointer to it for its whole life, so the site must outlive it.
class IControlSite {
public:
    virtual ~IControlSite() = default;

    // The host's font, the default of a control's Font.
    virtual QFont ambientFont() const = 0;
    // The named property changed, so a host in design mode saves it.
    virtual void propertyChanged(const QString& name) = 0;
    // An event of the control with its dispatch identifier. Arguments are
    // passed by reference: the host may change them.
    virtual void fireEvent(int dispId, QVariantList& args) = 0;
    // A point in the control's pixels, from its top-left corner, in the host's
    // position units.
    virtual QPointF toContainerUnits(const QPointF& controlPixels) const = 0;
};

}  // namespace quietkey
