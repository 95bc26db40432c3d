#include "quietkey/ControlRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quietkey {

namespace {

// Keys mirror the layout of a class registry: CLSID/<id>/InprocServer32,
// CLSID/<id>/ProgID, CLSID/<id>/TypeLib and ProgID/<name>/CLSID. Identifiers go
// without braces so that the INI file keeps them readable.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

QString classKey(const QUuid& clsid)
{
    return QStringLiteral("CLSID/") + idText(clsid);
}

const QString RegistryName = QStringLiteral("/Quietkey/registry.ini");

// The value of `key` in the first registry of the search path that has it;
// `file` receives that registry. Files that are missing read as empty.
QString lookUp(const QString& key, QString* file)
{
    for (const QString& candidate : ControlRegistry::searchPath()) {
        const QSettings settings(candidate, QSettings::IniFormat);
        const QString value = settings.value(key).toString();
        if (!value.isEmpty()) {
            if (file)
                *file = candidate;
            return value;
        }
    }
    return {};
}

}  // namespace

QString ControlRegistry::path()
{
    const QString overridden = qEnvironmentVariable("QUIETKEY_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + RegistryName;
}

QStringList ControlRegistry::searchPath()
{
    QStringList files{path()};
    // The generic config locations are the per-user folder followed by those
    // of $XDG_CONFIG_DIRS; the per-user one is already in as path().
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString file = folder + RegistryName;
        if (folder != userFolder && !files.contains(file))
            files.append(file);
    }
    return files;
}

bool ControlRegistry::registerClass(const QUuid& clsid, const QString& progId, const QUuid& typeLib,
                                    const QString& serverPath)
{
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    const QString key = classKey(clsid);
    settings.setValue(key + QStringLiteral("/InprocServer32"), serverPath);
    settings.setValue(key + QStringLiteral("/ProgID"), progId);
    settings.setValue(key + QStringLiteral("/TypeLib"), idText(typeLib));
    settings.setValue(QStringLiteral("ProgID/") + progId + QStringLiteral("/CLSID"), idText(clsid));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool ControlRegistry::unregisterClass(const QUuid& clsid)
{
    const QString file = path();
    if (!QFileInfo::exists(file))
        return true;
    QSettings settings(file, QSettings::IniFormat);
    const QString key = classKey(clsid);
    const QString progId = settings.value(key + QStringLiteral("/ProgID")).toString();
    settings.remove(key);
    if (!progId.isEmpty())
        settings.remove(QStringLiteral("ProgID/") + progId);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString ControlRegistry::serverPath(const QUuid& clsid, QString* registry)
{
    QString file;
    const QString server = lookUp(classKey(clsid) + QStringLiteral("/InprocServer32"), &file);
    if (server.isEmpty())
        return {};
    if (registry)
        *registry = file;
    return QDir::cleanPath(QFileInfo(file).absoluteDir().absoluteFilePath(server));
}

QUuid ControlRegistry::classId(const QString& progId)
{
    return QUuid::fromString(lookUp(QStringLiteral("ProgID/") + progId + QStringLiteral("/CLSID"), nullptr));
}

}  // namespace quietkey
