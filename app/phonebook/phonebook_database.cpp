/*
 * Works out which database file the phone book uses from two stored settings, and searches
 * customers in an open one. The three path functions differ only in when the stored path wins over
 * the default database.
 */
#include "app/phonebook/phonebook_database.h"

#include "app/storage/database.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QSqlQuery>

namespace orv {

namespace phonebookfiles {

namespace {

int selItem()
{
    return settingNumber(GetSetting(keys::StartUp, keys::SelItem));
}

QString databaseSetting()
{
    return GetSetting(keys::StartUp, keys::Database);
}

} // namespace

QString phoneBookPath()
{
    // With SelItem 9 this gives the default database, while chooserPath() gives the stored path;
    // with 8 both give the stored one.
    return selItem() == 8 ? databaseSetting() : folders::defaultDatabase();
}

QString chooserPath()
{
    return selItem() > 7 ? databaseSetting() : folders::defaultDatabase();
}

// Ignores SelItem: a stored path is enough.
QString treePath()
{
    const QString path = databaseSetting();
    return path.isEmpty() ? folders::defaultDatabase() : path;
}

} // namespace phonebookfiles

bool reportUnopened(const Database &db, QWidget *parent)
{
    if (db.isOpen())
        return true;
    showMessage(db.lastError().text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
    return false;
}

QString containsPattern(const QString &text)
{
    // Wildcards in the typed text are bracketed to match themselves: "50%" becomes "*50[%]*".
    QString pattern = QStringLiteral("*");
    for (const QChar ch : text) {
        if (QStringView(u"*%?_#[").contains(ch))
            pattern += QLatin1Char('[') + ch + QLatin1Char(']');
        else
            pattern += ch;
    }
    return pattern + QLatin1Char('*');
}

// No match gives an empty list; nullopt means the query failed. The inner join leaves out
// customers whose groupID has no group.
std::optional<QList<CustomerMatch>> searchCustomers(Database &db, const QString &text, AppError *error)
{
    const QString pattern = containsPattern(text);
    QSqlQuery query = db.query(
        QStringLiteral("SELECT customers.CustomerID, customers.CUSTOMERNAME, customers.mobile, groups.GroupName "
                       "FROM customers INNER JOIN groups ON customers.groupID = groups.GroupID "
                       "WHERE customers.mobile LIKE ? OR customers.CUSTOMERNAME LIKE ?"),
        {pattern, pattern});
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<CustomerMatch> matches;
    while (query.next()) {
        matches.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString()});
    }
    return matches;
}

} // namespace orv
