#pragma once

#include <QString>
#include <QUuid>

class QWidget;

namespace quietkey {

class IControlSite;
class IQuietkeyutt;
class PropertyBag;

// The host side of control hosting: finds a class in the registry, loads its
// library, creates the control through the library's factory and gives it its
// saved properties. Loaded libraries stay loaded for the rest of the process.
class ControlHost {
public:
    // Returns the new control, a child of parent sized by the saved _extentx and
    // _extenty, or null with the reason in *error (when error is not null).
    static IQuietkeyutt* createControl(const QUuid& clsid, QWidget* parent, IControlSite* site,
                                       const PropertyBag& saved, QString* error = nullptr);

    // Writes what the platform keeps for a control (its extent in HIMETRIC),
    // then the control's own properties.
    static void saveControl(const IQuietkeyutt& control, PropertyBag& bag);
};

}  // namespace quietkey
