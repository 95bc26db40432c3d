/*
 * Hands out quiet button controls on request, refusing interface identifiers it does not know.
 */
#include "QuietkeyuttFactory.h"

#include "Quietkeyutt.h"
#include "quietkey/Hosting.h"
#include "quietkey/Quietkeyutton.h"

namespace quietkey {

QuietkeyuttFactory& QuietkeyuttFactory::instance()
{
    static QuietkeyuttFactory factory;
    return factory;
}

int QuietkeyuttFactory::createInstance(const char* iid, QWidget* parent, IControlSite* site, void** object)
{
    if (!object)
        return StatusInvalidPointer;
    *object = nullptr;
    if (!iid || QUuid::fromString(QLatin1StringView(iid)) != Quietkeyutton::InterfaceId)
        return StatusNoInterface;
    // The void pointer has to carry the IQuietkeyutt base, whose address can differ from the
    // object's, because callers cast it straight back.
    auto* control = new Quietkeyutt(parent, site);
    *object = static_cast<IQuietkeyutt*>(control);
    return StatusOk;
}

}  // namespace quietkey
