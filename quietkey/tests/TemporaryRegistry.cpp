#include "TemporaryRegistry.h"

#include "quietkey/Hosting.h"

#include <QLibrary>

TemporaryRegistry::TemporaryRegistry()
    : m_previous(qgetenv("QUIETKEY_REGISTRY")), m_hadPrevious(qEnvironmentVariableIsSet("QUIETKEY_REGISTRY"))
{
    qputenv("QUIETKEY_REGISTRY", path().toLocal8Bit());
}

TemporaryRegistry::~TemporaryRegistry()
{
    if (m_hadPrevious)
        qputenv("QUIETKEY_REGISTRY", m_previous);
    else
        qunsetenv("QUIETKEY_REGISTRY");
}

QString TemporaryRegistry::path() const
{
    return m_dir.filePath(QStringLiteral("registry.ini"));
}

int TemporaryRegistry::callServer(const char* entryPoint)
{
    QLibrary library(QStringLiteral(QUIETKEY_LIBRARY));
    const auto function = reinterpret_cast<DllRegisterServerFn>(library.resolve(entryPoint));
    return function ? function() : quietkey::StatusFailed;
}
