/*
 * Tests the way from a registered library to a working control: recording the class with the
 * qkregister program or the library's own entry points, finding it through the registry files, and
 * creating the control by ControlHost or directly from the class factory. Tests that read or write
 * the registry set up a TemporaryRegistry before anything else. Two of them also change
 * XDG_CONFIG_DIRS for the whole process, which the lookups that follow depend on.
 */
#include "RecordingSite.h"
#include "TemporaryRegistry.h"

#include "quietkey/ControlHost.h"
#include "quietkey/ControlRegistry.h"
#include "quietkey/ControlSite.h"
#include "quietkey/Hosting.h"
#include "quietkey/IClassFactory.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/PropertyBag.h"
#include "quietkey/Quietkeyutton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quietkey;

namespace {

// Runs the program to its end and gives its exit code, or -1 when it could not start or crashed, a
// value that matches none of the expected codes.
int runQkregister(const QStringList& args, QString* out = nullptr, QString* err = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(QKREGISTER_PROGRAM), args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
}

// Absolute, because the tests compare it with the path the registry returns.
const QString Library = QFileInfo(QStringLiteral(QUIETKEY_LIBRARY)).absoluteFilePath();

}  // namespace

TEST(Hosting, QkregisterRecordsAndRemovesTheClass)
{
    TemporaryRegistry registry;
    ASSERT_EQ(runQkregister({Library}), 0);

    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId), Library);
    EXPECT_EQ(ControlRegistry::classId(QString::fromLatin1(Quietkeyutton::ProgId)), Quietkeyutton::ClassId);
    // Opened only after the program has ended, so it loads what was written. It reads the type
    // library entry raw, to pin its spelling without braces.
    const QSettings file(registry.path(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("CLSID/c6f9cdd6-4389-4110-a51a-373f3e5f0f7a/TypeLib")).toString(),
              Quietkeyutton::LibraryId.toString(QUuid::WithoutBraces));

    // Removal has to clear both directions: class to library, and program name to class.
    ASSERT_EQ(runQkregister({QStringLiteral("-u"), Library}), 0);
    EXPECT_TRUE(ControlRegistry::serverPath(Quietkeyutton::ClassId).isEmpty());
    EXPECT_TRUE(ControlRegistry::classId(QString::fromLatin1(Quietkeyutton::ProgId)).isNull());
}

// Every answer names the library exactly as given, and nothing is registered.
TEST(Hosting, QkregisterRefusesWhatIsNotAControlServer)
{
    TemporaryRegistry registry;
    // Status 2 is a command line that makes no sense, 1 a library that cannot be used, 0 a request
    // for help or version. Help wins even when -u comes without a library. The last row passes the
    // program itself, a file that exists but does not load as a library.
    const struct {
        QStringList args;
        int status;
        const char* out;  // how standard output starts
        const char* err;  // what standard error holds
    } cases[] = {
        {{}, 2, "", "qkregister: manca la LIBRERIA."},
        {{QStringLiteral("--bogus"), Library}, 2, "", "qkregister: opzione sconosciuta: --bogus"},
        {{QStringLiteral("--registry")}, 2, "", "manca il FILE dopo --registry"},
        {{Library, Library}, 2, "", "una sola LIBRERIA, non 2."},
        {{QStringLiteral("--help")}, 0, "Uso: qkregister [-u] [--registry FILE] LIBRERIA\n", ""},
        {{QStringLiteral("-u"), QStringLiteral("-h")}, 0, "Uso: qkregister", ""},
        {{QStringLiteral("--version")}, 0, "qkregister ", ""},
        {{QStringLiteral("/nonexistent.so")}, 1, "", "la libreria \"/nonexistent.so\" non esiste."},
        {{QStringLiteral("/")}, 1, "", "\"/\" non è un file."},
        {{QStringLiteral(QKREGISTER_PROGRAM)}, 1, "", "impossibile caricare la libreria \"" QKREGISTER_PROGRAM "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QString out, err;
        EXPECT_EQ(runQkregister(c.args, &out, &err), c.status);
        // An empty expectation means that nothing may be printed; startsWith alone would accept
        // any output there.
        EXPECT_TRUE(*c.out ? out.startsWith(QString::fromUtf8(c.out)) : out.isEmpty()) << out.toStdString();
        // Rows with an empty expectation pass whatever standard error holds, as every string
        // contains the empty one.
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(err.contains(QLatin1String("Per l'aiuto: qkregister --help")));
        }
    }
    // Checked once after all rows: a single one that registered something would have left the file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(registry.path()));
}

// Writes a registry file that maps the class to `server`, as given.
void writeRegistry(const QString& file, const QString& server)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The entry reaches the disk when this object is destroyed on return, so a lookup right after
    // the call sees it.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("CLSID/c6f9cdd6-4389-4110-a51a-373f3e5f0f7a/InprocServer32"), server);
    settings.setValue(QStringLiteral("ProgID/Quietkeyutton.Quietkeyutt/CLSID"),
                      QStringLiteral("c6f9cdd6-4389-4110-a51a-373f3e5f0f7a"));
}

TEST(Hosting, ReadsThePerUserRegistryFirstThenTheSystemOnesInOrder)
{
    TemporaryRegistry registry;
    const QString first = registry.folder() + QStringLiteral("/first");
    const QString second = registry.folder() + QStringLiteral("/second");
    // The variable is a list separated by colons, the preferred folder first.
    qputenv("XDG_CONFIG_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());
    const QString firstFile = first + QStringLiteral("/Quietkey/registry.ini");
    const QString secondFile = second + QStringLiteral("/Quietkey/registry.ini");
    // Neither system file has been written yet: the search path names the places to look, whether
    // or not they exist.
    EXPECT_EQ(ControlRegistry::searchPath(), QStringList({registry.path(), firstFile, secondFile}));

    // A relative path is taken from the folder of the file that holds it.
    writeRegistry(secondFile, QStringLiteral("../../lib/libQuietkey.so.1"));
    QString answered;
    // The file is in second/Quietkey, so the two steps up lead to the registry folder and the
    // result is its lib/libQuietkey.so.1. The test puts no library there; the lookup only works
    // out the path.
    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId, &answered),
              registry.folder() + QStringLiteral("/lib/libQuietkey.so.1"));
    EXPECT_EQ(answered, secondFile);
    EXPECT_EQ(ControlRegistry::classId(QString::fromLatin1(Quietkeyutton::ProgId)), Quietkeyutton::ClassId);

    // The entry in the second file stays, so a changed answer can only come from the order of the
    // search.
    writeRegistry(firstFile, QStringLiteral("/first/libQuietkey.so.1"));
    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId, &answered),
              QStringLiteral("/first/libQuietkey.so.1"));
    EXPECT_EQ(answered, firstFile);

    // Registers in the per-user file, which now has to win over both system entries.
    ASSERT_EQ(TemporaryRegistry::callServer("DllRegisterServer"), StatusOk);
    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId, &answered), Library);
    EXPECT_EQ(answered, registry.path());

    // Unregistering touches the per-user registry only.
    ASSERT_EQ(TemporaryRegistry::callServer("DllUnregisterServer"), StatusOk);
    // With the per-user entry gone, the first system file answers again.
    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId), QStringLiteral("/first/libQuietkey.so.1"));
}

// An install stages the library and the system registry under a root of its
// own; the entry must stay valid under that root and once moved to /.
TEST(Hosting, QkregisterWritesASystemRegistryThatMovesWithItsTree)
{
    TemporaryRegistry registry;
    const QString root = registry.folder() + QStringLiteral("/root");
    const QString staged = root + QStringLiteral("/usr/lib/libQuietkey.so.1");
    const QString file = root + QStringLiteral("/etc/xdg/Quietkey/registry.ini");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/usr/lib")));
    // A real copy, since the control is later created from this path.
    ASSERT_TRUE(QFile::copy(Library, staged));

    ASSERT_EQ(runQkregister({QStringLiteral("--registry"), file, staged}), 0);
    const QSettings written(file, QSettings::IniFormat);
    // From root/etc/xdg/Quietkey three steps up reach root, and usr/lib follows. Root's own name
    // is not in the entry, so it holds wherever the tree is moved.
    EXPECT_EQ(written.value(QStringLiteral("CLSID/c6f9cdd6-4389-4110-a51a-373f3e5f0f7a/InprocServer32")).toString(),
              QStringLiteral("../../../usr/lib/libQuietkey.so.1"));
    EXPECT_EQ(written.value(QStringLiteral("ProgID/Quietkeyutton.Quietkeyutt/CLSID")).toString(),
              QStringLiteral("c6f9cdd6-4389-4110-a51a-373f3e5f0f7a"));
    EXPECT_FALSE(QFileInfo::exists(registry.path())) << "the per-user registry was written";

    // Makes the staged tree the system registry for the lookups below; the per-user one is still
    // empty.
    qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/etc/xdg")).toLocal8Bit());
    EXPECT_EQ(ControlRegistry::serverPath(Quietkeyutton::ClassId), staged);
    QWidget dialog;
    QString error;
    // Goes beyond the path lookup: the staged copy has to load and deliver a control, here without
    // a site and with no saved properties.
    EXPECT_NE(ControlHost::createControl(Quietkeyutton::ClassId, &dialog, nullptr, {}, &error), nullptr)
        << error.toStdString();

    // Removing the entry removes the emptied file and its folder, nothing above.
    ASSERT_EQ(runQkregister({QStringLiteral("-u"), QStringLiteral("--registry"), file, staged}), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/etc/xdg/Quietkey")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/etc/xdg")));
    // Without a file name the option is refused as a usage error.
    EXPECT_EQ(runQkregister({QStringLiteral("--registry")}), 2);
}

TEST(Hosting, CreatesTheControlByClassIdWithItsSavedProperties)
{
    TemporaryRegistry registry;
    ASSERT_EQ(TemporaryRegistry::callServer("DllRegisterServer"), StatusOk);

    QWidget dialog;
    ControlSite site(&dialog);
    // Starts non-empty so that the check below proves that success clears it.
    QString error = QStringLiteral("stale");
    // The saved extents 1931 and 450 are not pixels: loading turns them into a widget of 73 by 17.
    IQuietkeyutt* control = ControlHost::createControl(
        Quietkeyutton::ClassId, &dialog, &site,
        Quietkeyutton::savedProperties(QStringLiteral("A [ Ctrl + ]"), 1931, 450), &error);
    ASSERT_NE(control, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(control->widget()->parentWidget(), &dialog);
    EXPECT_EQ(control->widget()->size(), QSize(73, 17));
    EXPECT_EQ(control->caption(), QStringLiteral("A [ Ctrl + ]"));
    // Comes from the saved properties, as a control that was never loaded has 0.
    EXPECT_EQ(control->alignment(), 2);
    // The test gives savedProperties no font, and the control shows the one of its dialog.
    EXPECT_EQ(control->font(), dialog.font());

    PropertyBag saved;
    ControlHost::saveControl(*control, saved);
    // Saving must give back 1931 and 450 exactly, not values that merely round to the same pixels.
    EXPECT_EQ(saved, Quietkeyutton::savedProperties(QStringLiteral("A [ Ctrl + ]"), 1931, 450));

    // The ready-made site turns the control's Click into a signal.
    QSignalSpy clicks(&site, &ControlSite::clicked);
    dialog.show();
    // Sends a press and a release to the control, which together must raise a single Click.
    QTest::mouseClick(control->widget(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(Hosting, FailsWithAClearErrorWhenTheClassCannotBeCreated)
{
    TemporaryRegistry registry;
    QWidget dialog;
    QString error;

    // Nothing has been registered in the temporary registry yet, so creation stops at the lookup.
    EXPECT_EQ(ControlHost::createControl(Quietkeyutton::ClassId, &dialog, nullptr, {}, &error), nullptr);
    // Only the start is compared, because the rest of the message depends on where the registry
    // is.
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("La classe di controllo {c6f9cdd6-4389-4110-a51a-373f3e5f0f7a} "
                                        "non è registrata in ")))
        << error.toStdString();

    // Registration accepts a path with no file behind it; the missing library shows only when a
    // control is created.
    ASSERT_TRUE(ControlRegistry::registerClass(Quietkeyutton::ClassId, QString::fromLatin1(Quietkeyutton::ProgId),
                                               Quietkeyutton::LibraryId,
                                               QStringLiteral("/nonexistent/libQuietkey.so")));
    EXPECT_EQ(ControlHost::createControl(Quietkeyutton::ClassId, &dialog, nullptr, {}, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Manca la libreria /nonexistent/libQuietkey.so, registrata per la classe di "
                                    "controllo {c6f9cdd6-4389-4110-a51a-373f3e5f0f7a}."));

    // A file that is there but is no control server.
    ASSERT_TRUE(ControlRegistry::registerClass(Quietkeyutton::ClassId, QString::fromLatin1(Quietkeyutton::ProgId),
                                               Quietkeyutton::LibraryId, registry.path()));
    // The registry file serves as the library: the registration above made sure it exists, and its
    // text cannot be loaded. Registering the class again replaced the earlier path.
    EXPECT_EQ(ControlHost::createControl(Quietkeyutton::ClassId, &dialog, nullptr, {}, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Impossibile caricare la libreria "))) << error.toStdString();

    // None of the failed attempts may leave a half-made child in the dialog.
    EXPECT_TRUE(dialog.children().isEmpty());
}

TEST(Hosting, EntryPointsCheckIdentifiersAndCountInstances)
{
    // Resolving a symbol loads the library, and destroying the QLibrary does not unload it.
    QLibrary library(Library);
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    const auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(library.resolve("DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnloadNow);
    // Nothing else is exported: the class and the shared code stay private.
    EXPECT_EQ(library.resolve("_ZN8quietkey11PropertyBag5writeERK7QStringRK8QVariantS6_"), nullptr);

    const QByteArray clsid = Quietkeyutton::ClassId.toString().toLatin1();
    const QByteArray factoryId = ClassFactoryId.toString().toLatin1();
    // Starts non-null, so the check after the first refusal proves that the entry point clears it.
    void* object = &library;
    EXPECT_EQ(
        getClassObject(Quietkeyutton::LibraryId.toString().toLatin1().constData(), factoryId.constData(), &object),
        StatusClassNotAvailable);
    EXPECT_EQ(object, nullptr);
    // The class is right this time, but its identifier is not that of the class factory interface.
    EXPECT_EQ(getClassObject(clsid.constData(), clsid.constData(), &object), StatusNoInterface);
    ASSERT_EQ(getClassObject(clsid.constData(), factoryId.constData(), &object), StatusOk);
    auto* factory = static_cast<IClassFactory*>(object);

    QWidget parent;
    // A valid identifier of the wrong kind: the factory creates the control for its property
    // interface only.
    EXPECT_EQ(factory->createInstance(Quietkeyutton::EventInterfaceId.toString().toLatin1().constData(), &parent,
                                      nullptr, &object),
              StatusNoInterface);
    // The refused request created nothing, and the class object held here does not count as an
    // instance.
    EXPECT_EQ(canUnloadNow(), StatusOk);
    ASSERT_EQ(factory->createInstance(Quietkeyutton::InterfaceId.toString().toLatin1().constData(), &parent, nullptr,
                                      &object),
              StatusOk);
    auto* control = static_cast<IQuietkeyutt*>(object);
    // A control that was never loaded keeps its design settings.
    EXPECT_EQ(control->alignment(), 0);
    EXPECT_EQ(control->caption(), QStringLiteral("Caption"));
    EXPECT_EQ(control->widget()->size(), QSize(100, 36));
    // Both handles are zero here, where the parent has never been shown.
    EXPECT_EQ(control->hDC(), 0u);
    EXPECT_EQ(control->hWnd(), 0u);
    EXPECT_EQ(canUnloadNow(), StatusFalse);

    // Deletes the control through its widget side, which also takes it off its parent, so the
    // parent will not delete it again. The control pointer is invalid from here on.
    delete control->widget();
    EXPECT_EQ(canUnloadNow(), StatusOk);
}
