// The in-process server entry points: the only symbols the library exports.

#include "Quietkeyutt.h"
#include "QuietkeyuttFactory.h"
#include "quietkey/ControlRegistry.h"
#include "quietkey/Hosting.h"
#include "quietkey/Quietkeyutton.h"

#include <QFileInfo>

#include <dlfcn.h>

using namespace quietkey;

namespace {

// The library's own file, as it was loaded: the path that hosts will load again.
QString libraryPath()
{
    // Its address lies inside this library, so dladdr finds this library and not the program that
    // loaded it.
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname)
        return {};
    // The loader may report a path relative to the current directory, whereas the registry reads
    // relative paths from its own file's folder; hence the absolute form.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

}  // namespace

extern "C" Q_DECL_EXPORT int DllRegisterServer()
{
    const QString path = libraryPath();
    if (path.isEmpty())
        return StatusFailed;
    return ControlRegistry::registerClass(Quietkeyutton::ClassId, QString::fromLatin1(Quietkeyutton::ProgId),
                                          Quietkeyutton::LibraryId, path)
               ? StatusOk
               : StatusRegistryNotWritable;
}

extern "C" Q_DECL_EXPORT int DllUnregisterServer()
{
    return ControlRegistry::unregisterClass(Quietkeyutton::ClassId) ? StatusOk : StatusRegistryNotWritable;
}

extern "C" Q_DECL_EXPORT int DllGetClassObject(const char* clsid, const char* iid, void** factory)
{
    if (!factory)
        return StatusInvalidPointer;
    *factory = nullptr;
    // Text that is no identifier parses to the null QUuid, so it fails the comparison like a wrong
    // class.
    if (!clsid || QUuid::fromString(QLatin1StringView(clsid)) != Quietkeyutton::ClassId)
        return StatusClassNotAvailable;
    // Checked after the class, so a caller wrong on both counts hears about the class first.
    if (!iid || QUuid::fromString(QLatin1StringView(iid)) != ClassFactoryId)
        return StatusNoInterface;
    *factory = static_cast<IClassFactory*>(&QuietkeyuttFactory::instance());
    return StatusOk;
}

extern "C" Q_DECL_EXPORT int DllCanUnloadNow()
{
    // Counts live controls only; a class object a host still holds does not keep the library
    // loaded.
    return Quietkeyutt::instanceCount() == 0 ? StatusOk : StatusFalse;
}
