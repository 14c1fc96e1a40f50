/*
 * Finds the later days for which a number already has a wish handed over and turns them into Greek
 * warning lines, one per number. warning() calls daysFor() for each phone in turn and skips those
 * without days, so an empty result means that nothing is held.
 */
#include "app/storage/held_wishes.h"

#include "app/storage/database.h"

#include <QSqlQuery>

namespace orv::heldwishes {

QList<QDate> daysFor(Database &db, const QString &phone, const QDate &today)
{
    QList<QDate> days;
    if (!db.hasTable(Table))
        return days;
    QSqlQuery query = db.forwardQuery(QStringLiteral("SELECT DISTINCT WishDay FROM GreetingLog WHERE Phone = ? AND "
                                                     "State = ? AND WishDay > ? ORDER BY WishDay"),
                                      {phone, HandedOverState, today});
    // Just the first ten characters, yyyy-MM-dd, are parsed, so a value that carries a time after
    // the date still gives its day.
    while (query.next())
        days << QDate::fromString(query.value(0).toString().left(10), Qt::ISODate);
    return days;
}

QString warning(Database &db, const QStringList &phones, const QDate &today)
{
    QStringList lines;
    for (const QString &phone : phones) {
        QStringList days;
        for (const QDate &day : daysFor(db, phone, today))
            days << day.toString(QStringLiteral("dd/MM/yyyy"));
        if (!days.isEmpty())
            lines << QStringLiteral("Ο αριθμός %1 έχει ήδη ευχές στην πύλη για %2: η πύλη δεν μπορεί να τις πάρει "
                                    "πίσω και θα σταλούν.")
                         .arg(phone, days.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

} // namespace orv::heldwishes
