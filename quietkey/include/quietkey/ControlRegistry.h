#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

namespace quietkey {

// The registries of control classes: INI files that map a class identifier to
// its library and programmatic identifier, and a programmatic identifier back
// to its class.
//
// Registration writes the per-user file: $QUIETKEY_REGISTRY when set, else
// <generic config>/Quietkey/registry.ini. Look-ups read the per-user file
// first, then the system-wide ones, Quietkey/registry.ini in each folder of
// $XDG_CONFIG_DIRS (/etc/xdg when unset); the first file that knows the class
// answers. A library path written relative is taken from the folder of the
// file that holds it, so a registry and its library can be staged together
// under another root and moved.
class ControlRegistry {
public:
    static QString path();
    // Every file a look-up reads, in the order it reads them.
    static QStringList searchPath();

    static bool registerClass(const QUuid& clsid, const QString& progId, const QUuid& typeLib,
                              const QString& serverPath);
    // Removes the class and its programmatic identifier. True also when the
    // class was not registered.
    static bool unregisterClass(const QUuid& clsid);

    // The absolute path of the class's library; empty when unknown. When
    // `registry` is given it receives the file that answered.
    static QString serverPath(const QUuid& clsid, QString* registry = nullptr);
    // Null when unknown.
    static QUuid classId(const QString& progId);
};

}  // namespace quietkey
