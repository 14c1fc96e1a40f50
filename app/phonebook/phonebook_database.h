#pragma once

#include "common/apperror.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace orv {

class Database;

// Which database file each phone-book window works on; both settings are read afresh each time.
namespace phonebookfiles {
// The phone book, the groups window and the list of all entries: the setting Database when
// SelItem is 8 (another file), otherwise sms.mdb in the program folder.
QString phoneBookPath();
// The two group choosers: the setting Database when SelItem is greater than 7, otherwise sms.mdb.
QString chooserPath();
// The recipient tree: the file the setting Database names (the default database when it is empty).
QString treePath();
} // namespace phonebookfiles

// Tells the user (critical icon, "number-description") when a window's database did not open;
// the window then stays empty. True when the database is open.
bool reportUnopened(const Database &db, QWidget *parent);

// An Access LIKE pattern that finds `text` anywhere, every character of it taken literally
// ("*" + text + "*", with the pattern characters of the text put in brackets).
QString containsPattern(const QString &text);

// One result of the phone book's search.
struct CustomerMatch
{
    QString customerId;
    QString name;
    QString mobile;
    QString groupName;
};

// The customers whose mobile or name contains `text` (any letter case), joined with their group:
// a customer whose group does not exist is not found. No order is given.
std::optional<QList<CustomerMatch>> searchCustomers(Database &db, const QString &text, AppError *error);

} // namespace orv
