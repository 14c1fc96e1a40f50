#pragma once

#include <QString>
#include <QStringList>

namespace orv {

// Whether a typed number deserves a warning: it is not empty and, in its normal form, neither a
// Greek mobile nor an international number (a landline, say, or a number of the wrong length).
// Such a number is kept; the warning tells the user the gateway may not deliver to it.
bool needsNumberWarning(const QString &typed);

// The warning beside the phone book's mobile box: for a landline that it gets no SMS, for any
// other number without a mobile's form that it needs checking; empty when none is due.
QString mobileWarningText(const QString &typed);
inline const QString LandlineWarningText =
    QStringLiteral("Ο αριθμός είναι σταθερό τηλέφωνο· τα σταθερά τηλέφωνα δεν λαμβάνουν SMS");
inline const QString MobileWarningText =
    QStringLiteral("Ο αριθμός δεν είναι κινητό της Ελλάδας ούτε διεθνής αριθμός με +· ελέγξτε τον");

// The warning after typed numbers were added to the queue, naming those that deserve one (the
// landlines apart); empty when none does.
QString typedNumbersWarning(const QStringList &typed);

} // namespace orv
