#pragma once

#include "app/reports/send_report.h"

#include <QString>
#include <QVariant>

namespace orv::reports {

// How the status of one sent message is asked for, chosen from the status it carries now.
enum class StatusRequest {
    None,                 // final or empty status: not asked again
    ById,                 // msgid = the stored id, spaces trimmed
    ByIdAndNumber,        // the same, plus the phone number as stored
    ByCleanedIdAndNumber, // line breaks removed from the id, then trimmed, plus the phone
};

// The request for a record whose Status field holds `status` (null when the field is empty).
StatusRequest statusRequestFor(const QVariant &status);

// Path and query of the status script for one record, e.g.
// "/sms/viewstatus.asp?msgid=123&number=+306971234567". Empty for StatusRequest::None.
// Values keep their characters; only those that would add or change parameters ('&', '=',
// '#', '%', '?', blank, non-ASCII) are percent-encoded, so the script reads the same values.
// A '+' of a phone number goes out as it is; line breaks are left to the URL layer.
QString statusRequestPath(StatusRequest request, const QString &msgid, const QString &phone);

// The final tally of a check, each status classed by deliveryOf() as the sends view classes it,
// so both windows give the same figures for the same rows.
struct StatusTally
{
    int records = 0;
    DeliveryCounts counts;

    void add(const QString &status);
    // "Εγγραφές : 18 | Παραδόθηκαν : 10 | Απέτυχαν : 2 | Σε αναμονή : 0 | Άγνωστη κατάσταση : 6"
    QString text() const;
};

} // namespace orv::reports
