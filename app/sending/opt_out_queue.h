#pragma once

#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"

#include <optional>

class QWidget;

namespace orv::optoutqueue {

// Status of a queue row left out because its number is on the opt-out list. Such a row has
// SENTED null: it is neither queued (SENTED false) nor sent (SENTED true), so no later run, resend
// or report of sent messages picks it up, and the reports' status filter still shows it.
inline const QString LeftOutStatus = QStringLiteral("Λίστα διαγραφής");

// Marks every queued row of `queueDb` whose number (in any written form) is on the opt-out list
// kept in the database file `listPath` (normally folders::defaultDatabase()), in one statement.
// The number of rows marked; nothing when the list cannot be read (a missing file or table is
// not an empty list: `error` then holds OptOutList::unreadableError) or the queue not written.
std::optional<int> leaveOutListedRows(Database &queueDb, const QString &listPath, AppError *error = nullptr);

// Status of a queue row left out because the number rule cannot read its number: it is never
// posted (the gateway would get whatever digits the text holds), and is kept like a listed row.
inline const QString UnreadableStatus = QStringLiteral("Μη αναγνώσιμος αριθμός");
// Marks every queued row whose number has no normal form, in one statement; the number marked,
// or nothing on a database error (queueDb.lastError()).
std::optional<int> leaveOutUnreadableRows(Database &queueDb);

// The send run's first step: the queued rows of listed numbers and of unreadable numbers leave
// the queue and the user is told how many. False, after an error message, when the list or the
// queue could not be read or written: the run must not start then.
bool leaveOutBeforeRun(Database &queueDb, QWidget *parent);

// "N αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα" (the singular for one).
QString leftOutNotice(int rows);
// "N αριθμοί δεν διαβάζονται ως τηλέφωνα και δεν θα σταλούν" (the singular for one).
QString unreadableNotice(int rows);
// The quick send's refusal of one listed number.
QString refusedNumberMessage(const QString &number);

} // namespace orv::optoutqueue
