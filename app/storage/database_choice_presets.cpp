/*
 * Maps the numbers of the database choice to file paths and works out what OK has to store; apart
 * from the first-use default, which it writes to the settings, it hands its results back to the
 * caller.
 */
#include "app/storage/database_choice_presets.h"

#include "app/storage/settings.h"
#include "common/folders.h"

namespace orv::dbchoice {

const QList<Preset> &presets()
{
    static const QList<Preset> list = {
        {1, QStringLiteral("Coinwise"), QStringLiteral("c:\\program files\\coinwise\\coinwise.mdb")},
        {2, QStringLiteral("Sportello"), QStringLiteral("c:\\program files\\sportello\\sport-ello.mdb")},
        {3, QStringLiteral("Reelbox Professional 5"), QStringLiteral("c:\\program files\\reelboxpro\\reelboxpro.mdb")},
        {4, QStringLiteral("Scholaris"), QStringLiteral("c:\\program files\\scholaris\\data\\students.mdb")},
        {5, QStringLiteral("Domovia"), QStringLiteral("c:\\program files\\domovia\\domovia.mdb")},
        {6, QStringLiteral("Lodgix"), QStringLiteral("c:\\program files\\lodgix\\lodgix.mdb")},
        {9, QStringLiteral("Tillmark"), QStringLiteral("c:\\program files\\tillmark\\tillmark.mdb")},
    };
    return list;
}

QString presetPath(int selItem)
{
    for (const Preset &preset : presets()) {
        if (preset.selItem == selItem)
            return preset.windowsPath;
    }
    return {};
}

Choice choiceOnOk(int selected, const QString &pathBox, int currentSelItem, const QString &currentPath)
{
    if (selected == kDefaultDatabase)
        return {kDefaultDatabase, folders::localDatabase()};
    if (selected == kOtherDatabase)
        return {kOtherDatabase, currentPath};
    // A non-empty path is the test for "is a preset", so a list entry needs a path to be
    // selectable. For 3 the box as typed is returned, not the built-in path.
    if (!presetPath(selected).isEmpty())
        return {selected, pathBox};
    // Reached for 0 and also for 10, which is no preset: the window stores a server choice itself.
    return {currentSelItem, currentPath};
}

bool chooseDefaultOnFirstUse()
{
    // An empty SelItem counts as never chosen; a stored value, whatever it is, is left alone.
    if (!GetSetting(keys::StartUp, keys::SelItem).isEmpty())
        return false;
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(kDefaultDatabase));
    SaveSetting(keys::StartUp, keys::Database, folders::defaultDatabase());
    return true;
}

} // namespace orv::dbchoice
