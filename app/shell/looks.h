#pragma once

#include <QString>

namespace orv::looks {

// The program's six looks, chosen by the setting "Skin" ("1" to "6"). Each is a Qt style sheet
// shipped under the look's file name in the looks folder of the resources.
struct Look
{
    int number = 1;
    QString file;        // relative to the looks folder, e.g. "iTunes/Normalitunes.ini"
    QString displayName; // shown in the status bar after a change, e.g. "Theme Vista"
};

constexpr int kDefaultLook = 1;
constexpr int kLookCount = 6;

// The look a "Skin" value names; anything other than "2" to "6" is the default look.
Look lookFor(const QString &skin);
// The look after the one `skin` names: 1 → 2 … 6 → 1, and 1 after any other value.
Look nextLook(const QString &skin);

// The folder that holds the look files.
QString looksDir();
// The style sheet of a look. A missing or unreadable file falls back to the default look's
// sheet, and to no sheet at all when that is missing too.
QString styleSheet(const Look &look);
// Restyles every window of the program with the look.
void apply(const Look &look);

} // namespace orv::looks
