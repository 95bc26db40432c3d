#pragma once

#include <QString>
#include <QTemporaryDir>

// Points QUIETKEY_REGISTRY at a fresh file for the life of the object, so that
// no test reads or writes the user's registry or another test's.
class TemporaryRegistry {
public:
    TemporaryRegistry();
    ~TemporaryRegistry();
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    QString path() const;
    // Calls the built library's DllRegisterServer (or DllUnregisterServer); returns its status.
    static int callServer(const char* entryPoint);

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};
