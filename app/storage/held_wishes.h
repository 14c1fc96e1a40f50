#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace orv {

class Database;

// The wishes the gateway holds as scheduled messages: the rows of the greetings record
// (GreetingLog, written by the planner) handed over ahead. The gateway cannot take them back.
namespace heldwishes {

inline const QString Table = QStringLiteral("GreetingLog");
inline const QString HandedOverState = QStringLiteral("handedover");

// The days after `today` on which the gateway holds a wish to `phone` (its normal form); none when
// the database has no record.
QList<QDate> daysFor(Database &db, const QString &phone, const QDate &today);

// "Ο αριθμός +306971234567 έχει ήδη ευχές στην πύλη για 27/12/2026 ..." for each number that has.
QString warning(Database &db, const QStringList &phones, const QDate &today);

} // namespace heldwishes
} // namespace orv
