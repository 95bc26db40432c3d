// qkregister [-u] [--registry FILE] LIBRARY: records a control library's
// classes in the control registry (with -u: removes them) by calling its own
// registration entry point.
//
// Without --registry the library records itself in the per-user registry,
// under its absolute path. With --registry the classes go into FILE, the
// library path written relative to FILE's folder: that is how an install
// records the library system-wide while its tree is still staged under
// another root (DESTDIR, a package). A FILE that -u leaves empty is removed,
// and so is its folder when nothing else is in it.

#include "quietkey/ControlRegistry.h"
#include "quietkey/Hosting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qkregister [-u] [--registry FILE] LIBRARY\n");
    return 2;
}

// Calls the library's DllRegisterServer or DllUnregisterServer, which work on
// the registry that ControlRegistry::path() names in this process.
int callEntryPoint(const QString& libraryPath, bool unregister)
{
    QLibrary library(libraryPath);
    if (!library.load()) {
        std::fprintf(stderr, "qkregister: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto function = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    if (!function) {
        std::fprintf(stderr, "qkregister: %s has no %s\n", qPrintable(libraryPath), entry);
        return 1;
    }
    const int status = function();
    if (status != quietkey::StatusOk) {
        std::fprintf(stderr, "qkregister: %s failed (status %d), registry %s\n", entry, status,
                     qPrintable(quietkey::ControlRegistry::path()));
        return 1;
    }
    return 0;
}

// Copies every entry of `from` into `to`, library paths made relative to the
// folder of `to`.
bool copyRelative(const QString& from, const QString& to)
{
    const QDir folder = QFileInfo(to).absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return false;
    const QSettings source(from, QSettings::IniFormat);
    QSettings target(to, QSettings::IniFormat);
    for (const QString& key : source.allKeys()) {
        QString value = source.value(key).toString();
        if (key.endsWith(QLatin1String("/InprocServer32")))
            value = folder.relativeFilePath(value);
        target.setValue(key, value);
    }
    target.sync();
    return target.status() == QSettings::NoError;
}

void removeIfEmpty(const QString& file)
{
    if (!QFileInfo::exists(file) || !QSettings(file, QSettings::IniFormat).allKeys().isEmpty())
        return;
    QFile::remove(file);
    const QString folder = QFileInfo(file).absolutePath();
    QDir().rmdir(folder); // fails, as it should, when something else is there
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool unregister = args.removeAll(QStringLiteral("-u")) > 0;
    QString registry;
    if (const qsizetype at = args.indexOf(QStringLiteral("--registry")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        registry = QFileInfo(args.takeAt(at + 1)).absoluteFilePath();
        args.removeAt(at);
    }
    if (args.size() != 1)
        return usage();
    const QString library = args.first();

    if (registry.isEmpty())
        return callEntryPoint(library, unregister);

    if (unregister) {
        qputenv("QUIETKEY_REGISTRY", QFile::encodeName(registry));
        const int rc = callEntryPoint(library, true);
        if (rc == 0)
            removeIfEmpty(registry);
        return rc;
    }
    // The library records itself, under its absolute path, in a scratch
    // registry; its entries then move into FILE with the path made relative.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "qkregister: no temporary folder: %s\n", qPrintable(scratch.errorString()));
        return 1;
    }
    qputenv("QUIETKEY_REGISTRY", QFile::encodeName(scratch.filePath(QStringLiteral("registry.ini"))));
    if (const int rc = callEntryPoint(library, false); rc != 0)
        return rc;
    if (!copyRelative(quietkey::ControlRegistry::path(), registry)) {
        std::fprintf(stderr, "qkregister: cannot write the registry %s\n", qPrintable(registry));
        return 1;
    }
    return 0;
}
