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
//
// Its texts are Italian, like those of the hosting layer and of every other
// program of the package: its messages land in the same install logs and
// terminals as theirs.

#include "quietkey/ControlRegistry.h"
#include "quietkey/Hosting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <dlfcn.h>

#ifndef QKREGISTER_VERSION
#define QKREGISTER_VERSION "?"
#endif

namespace {

constexpr char kUsage[] = "Uso: qkregister [-u] [--registry FILE] LIBRERIA\n";

int help()
{
    std::printf(
        "%s\n"
        "Registra le classi di una libreria di controlli Quietkey nel registro dei controlli,\n"
        "chiamando il punto d'ingresso della libreria stessa (con -u: le toglie).\n"
        "Senza --registry scrive nel registro dell'utente, $XDG_CONFIG_HOME/Quietkey/registry.ini\n"
        "(o il file di QUIETKEY_REGISTRY), con il percorso assoluto della libreria.\n"
        "\n"
        "Opzioni:\n"
        "  -u                 toglie le classi della libreria invece di registrarle\n"
        "  --registry FILE    lavora su FILE invece che sul registro dell'utente; il percorso\n"
        "                     della libreria è scritto relativo alla cartella di FILE\n"
        "  -h, --help         mostra questo aiuto ed esce\n"
        "  -v, --version      mostra la versione ed esce\n",
        kUsage);
    return 0;
}

int wrongCommandLine(const QString& why)
{
    std::fprintf(stderr, "qkregister: %s\n%sPer l'aiuto: qkregister --help\n", qPrintable(why), kUsage);
    return 2;
}

// Calls the library's DllRegisterServer or DllUnregisterServer, which work on
// the registry that ControlRegistry::path() names in this process. The
// library is loaded by exactly the path given (no search, no name variants),
// so that every message names the file the user named.
int callEntryPoint(const QString& libraryPath, bool unregister)
{
    const QFileInfo file(libraryPath);
    if (!file.exists()) {
        std::fprintf(stderr, "qkregister: la libreria \"%s\" non esiste.\n", qPrintable(libraryPath));
        return 1;
    }
    if (!file.isFile()) {
        std::fprintf(stderr, "qkregister: \"%s\" non è un file.\n", qPrintable(libraryPath));
        return 1;
    }
    // Never closed: the process ends right after the call.
    void* library = ::dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "qkregister: impossibile caricare la libreria \"%s\": %s\n", qPrintable(libraryPath),
                     ::dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto function = reinterpret_cast<DllRegisterServerFn>(::dlsym(library, entry));
    if (!function) {
        std::fprintf(stderr, "qkregister: \"%s\" non è una libreria di controlli (manca %s).\n",
                     qPrintable(libraryPath), entry);
        return 1;
    }
    const int status = function();
    if (status != quietkey::StatusOk) {
        std::fprintf(stderr, "qkregister: %s di \"%s\" non è riuscito (stato %d), registro %s\n", entry,
                     qPrintable(libraryPath), status, qPrintable(quietkey::ControlRegistry::path()));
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
    QDir().rmdir(folder);  // fails, as it should, when something else is there
}

struct Request {
    bool unregister = false;
    QString registry;  // absolute; empty: the per-user registry
    QString library;
};

// Reads the command line; the exit status when the program is done with it
// (help, version, a wrong command line).
std::optional<int> readCommandLine(const QStringList& args, Request* request)
{
    QStringList libraries;
    bool options = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!options || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            libraries.append(arg);
        } else if (arg == QLatin1String("--")) {
            options = false;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            return help();
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            std::printf("qkregister " QKREGISTER_VERSION "\n");
            return 0;
        } else if (arg == QLatin1String("-u")) {
            request->unregister = true;
        } else if (arg == QLatin1String("--registry") || arg.startsWith(QLatin1String("--registry="))) {
            QString file = arg.mid(qsizetype(sizeof "--registry"));
            if (arg.size() == qsizetype(sizeof "--registry") - 1) {
                if (++i >= args.size())
                    return wrongCommandLine(QStringLiteral("manca il FILE dopo --registry."));
                file = args[i];
            }
            if (file.isEmpty())
                return wrongCommandLine(QStringLiteral("--registry vuole il nome di un file."));
            request->registry = QFileInfo(file).absoluteFilePath();
        } else {
            return wrongCommandLine(QStringLiteral("opzione sconosciuta: %1").arg(arg));
        }
    }
    if (libraries.isEmpty())
        return wrongCommandLine(QStringLiteral("manca la LIBRERIA."));
    if (libraries.size() > 1)
        return wrongCommandLine(QStringLiteral("una sola LIBRERIA, non %1.").arg(libraries.size()));
    request->library = libraries.first();
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Request request;
    if (const std::optional<int> status = readCommandLine(QCoreApplication::arguments().mid(1), &request))
        return *status;

    if (request.registry.isEmpty())
        return callEntryPoint(request.library, request.unregister);

    if (request.unregister) {
        qputenv("QUIETKEY_REGISTRY", QFile::encodeName(request.registry));
        const int rc = callEntryPoint(request.library, true);
        if (rc == 0)
            removeIfEmpty(request.registry);
        return rc;
    }
    // The library records itself, under its absolute path, in a scratch
    // registry; its entries then move into FILE with the path made relative.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "qkregister: nessuna cartella temporanea: %s\n", qPrintable(scratch.errorString()));
        return 1;
    }
    qputenv("QUIETKEY_REGISTRY", QFile::encodeName(scratch.filePath(QStringLiteral("registry.ini"))));
    if (const int rc = callEntryPoint(request.library, false); rc != 0)
        return rc;
    if (!copyRelative(quietkey::ControlRegistry::path(), request.registry)) {
        std::fprintf(stderr, "qkregister: impossibile scrivere il registro %s\n", qPrintable(request.registry));
        return 1;
    }
    return 0;
}
