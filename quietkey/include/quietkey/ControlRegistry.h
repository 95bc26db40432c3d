#pragma once

#include <QString>
#include <QUuid>

namespace quietkey {

// The per-user registry of control classes: an INI file that maps a class
// identifier to its library and programmatic identifier, and a programmatic
// identifier back to its class. The file is $QUIETKEY_REGISTRY when set, else
// <generic config>/Quietkey/registry.ini.
class ControlRegistry {
public:
    static QString path();

    static bool registerClass(const QUuid& clsid, const QString& progId, const QUuid& typeLib,
                              const QString& serverPath);
    // Removes the class and its programmatic identifier. True also when the
    // class was not registered.
    static bool unregisterClass(const QUuid& clsid);

    // Empty / null when unknown.
    static QString serverPath(const QUuid& clsid);
    static QUuid classId(const QString& progId);
};

} // namespace quietkey
