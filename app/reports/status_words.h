#pragma once

#include <QString>

namespace orv::reports {

// The Greek words shown for the delivery statuses the gateway and the send store ("Delivered" reads
// "Παραδόθηκε"). Only the screen shows them: the stored value stays the gateway's word, which the
// filters and the status check compare. A status without a Greek word is shown as stored.
QString statusText(const QString &stored);

} // namespace orv::reports
