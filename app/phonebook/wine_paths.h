#pragma once

#include <QString>

namespace orv::wine {

// The Wine prefix that holds the Windows programs' files: $WINEPREFIX, else ~/.wine.
QString prefixDir();

// True for a path in Windows form: a drive letter, a colon and a backslash or slash ("c:\x").
bool isWindowsPath(const QString &path);

// The Linux file behind a Windows path such as "c:\program files\x\x.mdb": drive C is the
// prefix's drive_c, other drives its dosdevices links. Each part of the path is matched
// without regard to case against what is on disk; parts that do not exist are kept as written.
// A path that is not in Windows form comes back unchanged.
QString resolveWindowsPath(const QString &path);

} // namespace orv::wine
