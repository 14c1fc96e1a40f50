/*
 * Stores sent texts in the history table, through a database the caller has open or one opened
 * just for the call.
 */
#include "app/sending/message_history.h"

#include "common/clock.h"
#include "common/folders.h"

namespace orv::messagehistory {

bool add(Database &db, const QDateTime &when, const QString &sender, const QString &text, const QString &title)
{
    // The values bind by position, so their order must follow the column list.
    return db.execute(QStringLiteral("INSERT INTO history ([Ημερομηνία], [Αποστολέας], [Μήνυμα], [Title]) "
                                     "VALUES (?, ?, ?, ?)"),
                      {when, sender, text, title});
}

bool addAutomatic(const QString &sender, const QString &text, AppError *error)
{
    Database db(folders::defaultDatabase());
    const bool added = db.isOpen() && add(db, Clock::currentDateTime(), sender, text, QString());
    // `error` is optional and is written only on failure.
    if (!added && error)
        *error = db.lastError();
    return added;
}

} // namespace orv::messagehistory
