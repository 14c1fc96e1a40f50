#pragma once

#include <QString>

namespace orv::planning {

// The desktop session's autostart entry of the program ($XDG_CONFIG_HOME/autostart): it starts the
// program into the background ("--tray") so that the automatic wishes go while no one opens it.
namespace autostart {

QString entryPath();
bool isEnabled();
// Writes or removes the entry; false when the file could not be written or removed.
bool setEnabled(bool enabled, const QString &program);

// The command-line option the entry starts the program with.
inline const QString TrayOption = QStringLiteral("--tray");

} // namespace autostart
} // namespace orv::planning
