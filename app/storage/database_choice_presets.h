#pragma once

#include <QList>
#include <QString>

namespace orv::dbchoice {

// SelItem values with a meaning of their own; 1 to 6 and 9 are the sibling products' presets.
constexpr int kDefaultDatabase = 7;
constexpr int kOtherDatabase = 8;
// The program's database on a PostgreSQL server; the setting Database holds its text form.
constexpr int kServerDatabase = 10;

// A sibling product whose customer database can supply recipients.
struct Preset
{
    int selItem;
    QString caption;
    QString windowsPath; // where the product keeps its database on Windows
};

// The presets in the order the database choice window lists them (1, 2, 3, 4, 5, 6, 9).
const QList<Preset> &presets();
// The Windows path of a preset's database; "" for anything that is not a preset.
QString presetPath(int selItem);

// What the window stores when OK is pressed.
struct Choice
{
    int selItem = 0;
    QString databasePath;
};

// The choice made by OK: `selected` is the first selected option (0 for none); a preset takes
// the path box as typed, 7 the default database, 8 keeps `currentPath` (the file found with "Εύρεση").
// With nothing selected the stored values stay as they are.
Choice choiceOnOk(int selected, const QString &pathBox, int currentSelItem, const QString &currentPath);

// A profile that has never made a choice starts with the default database chosen, the database
// the phone book fills: the choice in effect is then the one the database choice window shows.
// True when it stored that choice now.
bool chooseDefaultOnFirstUse();

} // namespace orv::dbchoice
