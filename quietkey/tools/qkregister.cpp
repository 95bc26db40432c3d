// qkregister [-u] LIBRARY: records a control library's classes in the control
// registry (with -u: removes them) by calling its own registration entry point.

#include "quietkey/ControlRegistry.h"
#include "quietkey/Hosting.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool unregister = args.removeAll(QStringLiteral("-u")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qkregister [-u] LIBRARY\n");
        return 2;
    }

    QLibrary library(args.first());
    if (!library.load()) {
        std::fprintf(stderr, "qkregister: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto function = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    if (!function) {
        std::fprintf(stderr, "qkregister: %s has no %s\n", qPrintable(args.first()), entry);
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
