#pragma once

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

// The final tally of a check: rows whose status is exactly "Success" or "Delivered", and all others.
struct StatusTally
{
    int records = 0;
    int succeeded = 0;
    int unknown = 0;

    void add(const QString &status);
    // "Εγγραφές : N | Επιτυχία : S | Άγνωστα : U"
    QString text() const;
};

} // namespace orv::reports
