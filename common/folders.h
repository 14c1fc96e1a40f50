#pragma once

#include <QString>

namespace orv::folders {

// Shipped read-only files (EORTES.TXT, looks, icons): $ORVANTA_RESOURCES, else
// <prefix>/share/orvanta next to the installed executable, else the build tree's copy.
QString resourceDir();

// "The program folder" for every file the program writes: $ORVANTA_HOME, else
// $XDG_DATA_HOME/orvanta (default ~/.local/share/orvanta). Created on first use.
QString dataDir();

// Per-user configuration: $XDG_CONFIG_HOME/orvanta (default ~/.config/orvanta).
QString configDir();

// A file in the given folder, matched without regard to case: an existing file whose
// name differs only in letter case is returned as it is spelled on disk; otherwise the
// name as given. Leading slashes or backslashes of `name` are ignored ("\sms.mdb").
QString fileIn(const QString &dir, const QString &name);
inline QString dataFile(const QString &name) { return fileIn(dataDir(), name); }
inline QString resourceFile(const QString &name) { return fileIn(resourceDir(), name); }

// The program's own database: sms.mdb in the data folder, or the database server the user
// chose (the location setDefaultDatabase() named). Callers open it with orv::Database either way.
QString defaultDatabase();
// The program's database file, sms.mdb in the data folder, whatever was chosen.
QString localDatabase();
// Makes `location` (a database server's text form) the program's database; "" goes back to
// sms.mdb. Set at start-up and by the database choice; read from any thread.
void setDefaultDatabase(const QString &location);

} // namespace orv::folders
