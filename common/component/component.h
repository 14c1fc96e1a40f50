#pragma once

#include "common/apperror.h"
#include "common/ui/dialogs.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace orv {

// Creates instances of one component class. A component library hands one out through
// its entry point orv_get_class_object; the host never deletes it.
class ComponentFactory
{
public:
    // The host's Dialogs service as the host sees it at each call. A library carries its own
    // copy of the common code, so without this its boxes would bypass a host's test double.
    using DialogsAccessor = Dialogs &(*)();

    virtual ~ComponentFactory() = default;

    // Called by createComponent before the first instance; the library's message boxes then
    // go through the host's service.
    virtual void useHostDialogs(DialogsAccessor hostDialogs) = 0;
    // A new instance as a child of `parent`, or nullptr.
    virtual QWidget *createInstance(QWidget *parent) = 0;
};

// One entry of the component registry (components.ini in the data folder).
struct ComponentRegistration
{
    QString className;   // "TypeLibrary.Class", what hosts ask for
    QString libraryPath; // absolute path of the shared library
    QString typeLibrary;
    QStringList interfaces;
};

namespace components {

// Error number of a component that cannot be created (not registered, not loadable, ...).
constexpr int CannotCreateObject = 429;

// Names of the entry points (see the end of this header).
inline constexpr char RegisterServerSymbol[] = "orv_register_server";
inline constexpr char UnregisterServerSymbol[] = "orv_unregister_server";
inline constexpr char GetClassObjectSymbol[] = "orv_get_class_object";
inline constexpr char CanUnloadNowSymbol[] = "orv_can_unload_now";

// The registry file: components.ini in the data folder.
QString registryFile();

// Writes (or replaces) the entry of registration.className. False when the file cannot be written.
bool registerClass(const ComponentRegistration &registration);
// Removes the entry; true when it is gone (also when it was never there).
bool unregisterClass(const QString &className);
// The entry of a class name, compared without regard to case.
std::optional<ComponentRegistration> findClass(const QString &className);

// Registers the first existing library of `candidates` through its own register entry point when
// `className` is not registered, or its registered library file is gone. True when the class is
// registered afterwards (also when it already was).
bool registerIfMissing(const QString &className, const QStringList &candidates);

// Absolute path of the shared library that holds `address` (for a library's own registration).
QString libraryContaining(const void *address);

} // namespace components

// An instance of a registered component class as a child of `parent`, e.g.
// createComponent("Vellamo_SMS_Halberd.SMSPost", window). Loads the registered library on first
// use and keeps it loaded. On failure returns nullptr and, when `error` is given, fills it with
// components::CannotCreateObject and a Greek description of the cause.
QWidget *createComponent(const QString &className, QWidget *parent, AppError *error = nullptr);

} // namespace orv

// The four entry points every component library exports (extern "C"). Each returns 0 on success.
// orv_can_unload_now returns 0 when no instance is alive, so the library may be unloaded.
extern "C" {
using OrvRegisterServer = int (*)();
using OrvUnregisterServer = int (*)();
using OrvGetClassObject = int (*)(const char *className, void **factory);
using OrvCanUnloadNow = int (*)();
}
