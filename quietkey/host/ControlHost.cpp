/*
 * Creates a control from its class identifier and writes a control's state back to a bag.
 * classFactory runs the chain of registry, file, library and entry point; the first step that
 * fails leaves its own message and ends the chain with null. createControl then asks the factory
 * for an object, sizes its widget and lets it load the bag. saveControl stores the extent under
 * the two names that createControl reads, so both must change together.
 */
#include "quietkey/ControlHost.h"

#include "quietkey/ControlRegistry.h"
#include "quietkey/Hosting.h"
#include "quietkey/IClassFactory.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/PropertyBag.h"
#include "quietkey/Quietkeyutton.h"

#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

namespace quietkey {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Resolves the class factory of clsid; the library stays loaded for good.
IClassFactory* classFactory(const QUuid& clsid, QString* error)
{
    const QString classText = clsid.toString();
    const QString path = ControlRegistry::serverPath(clsid);
    if (path.isEmpty()) {
        fail(error, QStringLiteral("La classe di controllo %1 non è registrata in %2.")
                        .arg(classText, ControlRegistry::searchPath().join(QStringLiteral(", "))));
        return nullptr;
    }
    if (!QFileInfo::exists(path)) {
        fail(error,
             QStringLiteral("Manca la libreria %1, registrata per la classe di controllo %2.").arg(path, classText));
        return nullptr;
    }
    // Destroying the local QLibrary does not unload the library, so the factory returned below
    // stays valid.
    QLibrary library(path);
    if (!library.load()) {
        fail(error, QStringLiteral("Impossibile caricare la libreria %1 della classe di controllo %2: %3")
                        .arg(path, classText, library.errorString()));
        return nullptr;
    }
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    if (!getClassObject) {
        fail(error, QStringLiteral("La libreria %1 non è un server di controlli (manca DllGetClassObject).").arg(path));
        return nullptr;
    }
    void* factory = nullptr;
    const int status = getClassObject(classText.toLatin1().constData(),
                                      ClassFactoryId.toString().toLatin1().constData(), &factory);
    // A server that reports success but leaves the pointer null counts as a failure too.
    if (status != StatusOk || !factory) {
        fail(error,
             QStringLiteral("La libreria %1 non offre la classe %2 (stato %3).").arg(path, classText).arg(status));
        return nullptr;
    }
    return static_cast<IClassFactory*>(factory);
}

}  // namespace

IQuietkeyutt* ControlHost::createControl(const QUuid& clsid, QWidget* parent, IControlSite* site,
                                         const PropertyBag& saved, QString* error)
{
    IClassFactory* factory = classFactory(clsid, error);
    if (!factory)
        return nullptr;
    void* object = nullptr;
    const int status = factory->createInstance(Quietkeyutton::InterfaceId.toString().toLatin1().constData(), parent,
                                               site, &object);
    if (status != StatusOk || !object) {
        fail(error, QStringLiteral("Impossibile creare un controllo della classe %1 (stato %2).")
                        .arg(clsid.toString())
                        .arg(status));
        return nullptr;
    }
    // The pointer comes through void*, so the factory must have stored it as an IQuietkeyutt*; no
    // base-class adjustment happens here.
    auto* control = static_cast<IQuietkeyutt*>(object);
    QWidget* widget = control->widget();
    // An extent that is missing falls back to the widget's own size, turned into HIMETRIC and back
    // without loss. For a saved 1931 by 450 the widget becomes 73 by 17 pixels, since 1931 * 96 /
    // 2540 is 72.98 and 450 gives 17.01.
    if (saved.contains(QStringLiteral("_extentx")) || saved.contains(QStringLiteral("_extenty"))) {
        widget->resize(
            himetricToPixels(saved.read(QStringLiteral("_extentx"), pixelsToHimetric(widget->width())).toInt()),
            himetricToPixels(saved.read(QStringLiteral("_extenty"), pixelsToHimetric(widget->height())).toInt()));
    }
    control->load(saved);
    // Clears text left from an earlier call, so that success never carries an old message.
    if (error)
        error->clear();
    return control;
}

void ControlHost::saveControl(const IQuietkeyutt& control, PropertyBag& bag)
{
    const QWidget* widget = control.widget();
    bag.write(QStringLiteral("_extentx"), pixelsToHimetric(widget->width()));
    bag.write(QStringLiteral("_extenty"), pixelsToHimetric(widget->height()));
    control.save(bag);
}

}  // namespace quietkey
