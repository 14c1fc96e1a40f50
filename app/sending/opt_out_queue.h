#pragma once

#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"

#include <optional>

namespace orv::optoutqueue {

// Status of a queue row left out because its number is on the opt-out list. Such a row has
// SENTED null: it is neither queued (SENTED false) nor sent (SENTED true), so no later run, resend
// or report of sent messages picks it up, and the reports' status filter still shows it.
inline const QString LeftOutStatus = QStringLiteral("Λίστα διαγραφής");

// Marks every queued row of `queueDb` whose number (in any written form) is listed, in one
// transaction. The number of rows marked, or nothing on a database error (queueDb.lastError()).
std::optional<int> leaveOutListedRows(Database &queueDb, const OptOutKeys &listed);

// "N αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα" (the singular for one).
QString leftOutNotice(int rows);

} // namespace orv::optoutqueue
