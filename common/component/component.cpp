/*
 * Keeps component classes in an INI file and creates widgets from the shared libraries named
 * there. The registry functions open the file anew on each call, so an entry that a library writes
 * through its own entry point is found by the next lookup. createComponent looks the class up,
 * loads its library or reuses the loaded one, asks the library's entry point for a factory and has
 * the factory build the widget. Each step that fails ends the chain with a null pointer and, if
 * the caller wants it, an error text.
 */
#include "common/component/component.h"

#include "common/folders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>
#include <QWidget>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace orv {

namespace components {

namespace {

const QString kLibraryKey = QStringLiteral("library");
const QString kTypeLibraryKey = QStringLiteral("typelibrary");
const QString kInterfacesKey = QStringLiteral("interfaces");

// The group under which `className` is stored, spelled as on disk; "" when absent.
QString storedGroup(QSettings &registry, const QString &className)
{
    // childGroups() lists the groups below the current one, so this has to run before
    // beginGroup().
    const QStringList groups = registry.childGroups();
    for (const QString &group : groups) {
        if (group.compare(className, Qt::CaseInsensitive) == 0)
            return group;
    }
    return {};
}

} // namespace

QString registryFile()
{
    return folders::dataFile(QStringLiteral("components.ini"));
}

bool registerClass(const ComponentRegistration &registration)
{
    // QSettings takes "/" as a group separator: "A/B" would be stored as group B inside A, and
    // storedGroup, which sees only the top level, would not find it again.
    if (registration.className.trimmed().isEmpty() || registration.className.contains(QLatin1Char('/')))
        return false;
    QSettings registry(registryFile(), QSettings::IniFormat);
    const QString old = storedGroup(registry, registration.className);
    // Removing the old group first prevents two entries that differ only in letter case, such as
    // "Lib.Post" and "lib.post", and drops keys that are not rewritten below.
    if (!old.isEmpty())
        registry.remove(old);
    registry.beginGroup(registration.className);
    registry.setValue(kLibraryKey, registration.libraryPath);
    registry.setValue(kTypeLibraryKey, registration.typeLibrary);
    registry.setValue(kInterfacesKey, registration.interfaces.join(QLatin1Char(',')));
    registry.endGroup();
    // Writes to disk now; without it status() would not yet tell whether the file could be
    // written.
    registry.sync();
    return registry.status() == QSettings::NoError;
}

bool unregisterClass(const QString &className)
{
    QSettings registry(registryFile(), QSettings::IniFormat);
    const QString group = storedGroup(registry, className);
    // An absent class already is in the wanted state, so it counts as success and the file is not
    // touched.
    if (group.isEmpty())
        return true;
    registry.remove(group);
    registry.sync();
    return registry.status() == QSettings::NoError;
}

std::optional<ComponentRegistration> findClass(const QString &className)
{
    QSettings registry(registryFile(), QSettings::IniFormat);
    const QString group = storedGroup(registry, className);
    if (group.isEmpty())
        return std::nullopt;
    registry.beginGroup(group);
    ComponentRegistration found;
    found.className = group;
    found.libraryPath = registry.value(kLibraryKey).toString();
    found.typeLibrary = registry.value(kTypeLibraryKey).toString();
    // SkipEmptyParts turns an empty value into an empty list instead of a list with one empty
    // name.
    found.interfaces = registry.value(kInterfacesKey).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return found;
}

bool registerIfMissing(const QString &className, const QStringList &candidates)
{
    // An entry alone is not enough: if its library file has gone, the candidates are tried as if
    // the class were unregistered.
    if (const auto registered = findClass(className); registered && QFileInfo::exists(registered->libraryPath))
        return true;
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        // Stays loaded: createComponent loads the same library again right after.
        QLibrary library(QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()));
        const auto entryPoint = reinterpret_cast<OrvRegisterServer>(library.resolve(RegisterServerSymbol));
        // The first candidate that exists decides the result; if it fails, later ones are not
        // tried. A return of 0 only says that the library registered something, so the lookup
        // confirms that it was this class.
        return entryPoint && entryPoint() == 0 && findClass(className).has_value();
    }
    return false;
}

QString libraryContaining(const void *address)
{
    // dladdr() returns 0 on failure, unlike most C calls.
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

} // namespace components

namespace {

QWidget *failed(AppError *error, const QString &description)
{
    // Callers may pass no error object. The null result lets them report and leave in one return
    // statement.
    if (error)
        *error = {components::CannotCreateObject, description};
    return nullptr;
}

// Loaded component libraries stay loaded for the life of the process: their instances and
// factories live in them.
// The handles are owned here (destroying a QLibrary does not unload it).
QLibrary *loadedLibrary(const QString &path, QString *reason)
{
    static std::map<QString, std::unique_ptr<QLibrary>> loaded;
    // Only successful loads are stored, so a path that failed is tried again at the next call.
    if (const auto found = loaded.find(path); found != loaded.end())
        return found->second.get();
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        *reason = library->errorString();
        return nullptr;
    }
    return loaded.emplace(path, std::move(library)).first->second.get();
}

} // namespace

QWidget *createComponent(const QString &className, QWidget *parent, AppError *error)
{
    const std::optional<ComponentRegistration> registration = components::findClass(className);
    if (!registration || registration->libraryPath.isEmpty())
        return failed(error, QStringLiteral("Το στοιχείο «%1» δεν είναι καταχωρημένο").arg(className));
    // The cast fails both without an application object and with a plain QCoreApplication; Qt
    // cannot construct widgets in either case.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return failed(error, QStringLiteral("Το στοιχείο «%1» χρειάζεται εφαρμογή με παράθυρα").arg(className));

    const QString &path = registration->libraryPath;
    QString reason;
    QLibrary *library = loadedLibrary(path, &reason);
    if (!library)
        return failed(
            error,
            QStringLiteral("Η βιβλιοθήκη «%1» του στοιχείου «%2» δεν φορτώνεται: %3").arg(path, className, reason));
    const auto getClassObject = reinterpret_cast<OrvGetClassObject>(library->resolve(components::GetClassObjectSymbol));
    if (!getClassObject)
        return failed(error, QStringLiteral("Η βιβλιοθήκη «%1» δεν είναι βιβλιοθήκη στοιχείων").arg(path));

    void *object = nullptr;
    // Passes the name as spelled in the registry, since findClass ignores case but the library may
    // not. The byte array is a named variable so that its data outlives the call.
    const QByteArray name = registration->className.toUtf8();
    if (getClassObject(name.constData(), &object) != 0 || object == nullptr)
        return failed(error, QStringLiteral("Η βιβλιοθήκη «%1» δεν προσφέρει το στοιχείο «%2»").arg(path, className));
    // The pointer crosses the C interface as void*, so the library must have stored exactly a
    // ComponentFactory pointer; a pointer to a derived class could have a different address.
    auto *factory = static_cast<ComponentFactory *>(object);
    // Comes before createInstance so that message boxes shown during construction already use the
    // host's service.
    factory->useHostDialogs(&Dialogs::instance);
    QWidget *instance = factory->createInstance(parent);
    if (!instance)
        return failed(error, QStringLiteral("Το στοιχείο «%1» δεν δημιουργήθηκε").arg(className));
    return instance;
}

} // namespace orv
