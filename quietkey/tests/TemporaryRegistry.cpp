/*
 * Replaces two environment variables while the object lives, and calls the built library's
 * registration functions, which then work on the replacement file.
 */
#include "TemporaryRegistry.h"

#include "quietkey/Hosting.h"

#include <QLibrary>

// Both old values are saved here, before the body overwrites them.
TemporaryRegistry::TemporaryRegistry() : m_registry(save("QUIETKEY_REGISTRY")), m_configDirs(save("XDG_CONFIG_DIRS"))
{
    qputenv("QUIETKEY_REGISTRY", path().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("no-system-registry")).toLocal8Bit());
}

TemporaryRegistry::~TemporaryRegistry()
{
    restore(m_registry);
    restore(m_configDirs);
}

TemporaryRegistry::Saved TemporaryRegistry::save(const char* name)
{
    return {name, qgetenv(name), qEnvironmentVariableIsSet(name)};
}

void TemporaryRegistry::restore(const Saved& saved)
{
    // An unset variable is removed again, because one set to empty is a different state.
    if (saved.wasSet)
        qputenv(saved.name, saved.value);
    else
        qunsetenv(saved.name);
}

QString TemporaryRegistry::path() const
{
    return m_dir.filePath(QStringLiteral("registry.ini"));
}

int TemporaryRegistry::callServer(const char* entryPoint)
{
    QLibrary library(QStringLiteral(QUIETKEY_LIBRARY));
    const auto function = reinterpret_cast<DllRegisterServerFn>(library.resolve(entryPoint));
    // An entry point that cannot be resolved counts as failure.
    return function ? function() : quietkey::StatusFailed;
}
