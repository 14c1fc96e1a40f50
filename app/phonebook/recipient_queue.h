#pragma once

#include "common/apperror.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace orv {

class Database;

// How the recipient choosers put their picks into the send queue (table MESSAGES).
namespace recipientqueue {

// Asked before new rows are added when unsent rows of an earlier selection are there.
inline const QString UnsentQuestion =
    QStringLiteral("Υπάρχουν μηνύματα που δεν έχου σταλεί. Θέλετε αυτά να διαγραφούν");

// One queue row: dated today, unsent, its message left for the send window to fill.
struct QueueRow
{
    qint64 customerId = 0;
    QString name;
    QString phone;
    std::optional<std::array<QString, 3>> variables; // none: the variable fields stay empty
};

// Number of unsent rows ("SELECT * FROM MESSAGES WHERE SENTED = FALSE"); -1 on failure.
int unsentCount(Database &db);

// Deletes the unsent rows when asked to, then appends `rows` in their order, all in one
// transaction; rows whose number is on the opt-out list are left out, and nothing is queued when
// the list cannot be read. A database whose MESSAGES lacks the variable fields gets the rows
// without them.
bool queueRecipients(Database &db, const QList<QueueRow> &rows, bool deleteUnsent, AppError *error);

} // namespace recipientqueue
} // namespace orv
