#pragma once

#include "quietkey/IClassFactory.h"

namespace quietkey {

// The class object of Quietkeyutt: one for the library's lifetime.
class QuietkeyuttFactory final : public IClassFactory {
public:
    static QuietkeyuttFactory& instance();

    int createInstance(const char* iid, QWidget* parent, IControlSite* site, void** object) override;

private:
    QuietkeyuttFactory() = default;
};

}  // namespace quietkey
