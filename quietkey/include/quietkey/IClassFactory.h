#pragma once

class QWidget;

namespace quietkey {

class IControlSite;

// Makes instances of one control class; handed out by DllGetClassObject.
// The factory belongs to the library and lives as long as it is loaded.
class IClassFactory {
public:
    // iid: the UUID text (in braces) of the interface wanted. On success
    // *object points to the new control, a child of parent, reporting to site
    // (which may be null: then it reports nothing and uses the application font).
    virtual int createInstance(const char* iid, QWidget* parent, IControlSite* site, void** object) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace quietkey
