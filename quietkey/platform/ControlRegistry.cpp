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

} // namespace

QString ControlRegistry::path()
{
    const QString overridden = qEnvironmentVariable("QUIETKEY_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quietkey/registry.ini");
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

QString ControlRegistry::serverPath(const QUuid& clsid)
{
    const QSettings settings(path(), QSettings::IniFormat);
    return settings.value(classKey(clsid) + QStringLiteral("/InprocServer32")).toString();
}

QUuid ControlRegistry::classId(const QString& progId)
{
    const QSettings settings(path(), QSettings::IniFormat);
    return QUuid::fromString(settings.value(QStringLiteral("ProgID/") + progId + QStringLiteral("/CLSID")).toString());
}

} // namespace quietkey
