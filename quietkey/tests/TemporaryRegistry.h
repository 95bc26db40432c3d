#pragma once

#include <QString>
#include <QTemporaryDir>

// Points QUIETKEY_REGISTRY at a fresh file and XDG_CONFIG_DIRS at an empty
// folder for the life of the object, so that no test reads or writes the
// user's registry, the system-wide ones or another test's. A test may point
// XDG_CONFIG_DIRS elsewhere meanwhile; both come back as they were.
class TemporaryRegistry {
public:
    TemporaryRegistry();
    ~TemporaryRegistry();
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    QString path() const;
    // A folder of the test's own for anything else it needs.
    QString folder() const { return m_dir.path(); }
    // Calls the built library's DllRegisterServer (or DllUnregisterServer); returns its status.
    static int callServer(const char* entryPoint);

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    static Saved save(const char* name);
    static void restore(const Saved& saved);

    QTemporaryDir m_dir;
    Saved m_registry;
    Saved m_configDirs;
};
