#pragma once

#include "common/net/http.h"

#include <QString>

namespace orv {

// When work of many gateway requests (a send run, a list send, a number check, a status check)
// gives up because the gateway has gone away: at once when it cannot be reached (refused, unknown
// name, unusable address), or after a few requests in a row that got no answer (time-outs, broken
// connections). Any answer resets the count.
class GatewayOutage final
{
public:
    static constexpr int UnansweredInARow = 3;

    // Records the outcome of one request; true from the moment the work must stop.
    bool record(net::Failure failure);
    bool stopped() const { return m_stopped; }

private:
    int m_unanswered = 0;
    bool m_stopped = false;
};

// "Στάλθηκε 1 μήνυμα" / "Στάλθηκαν N μηνύματα".
QString sentMessagesPhrase(int sent);
// "το 1 μήνυμα που απομένει παραμένει στη λίστα αποστολής…" / "τα N μηνύματα που απομένουν…".
QString queuedMessagesPhrase(int queued);
// "1 μήνυμα ίσως στάλθηκε…" / "N μηνύματα ίσως στάλθηκαν…": posts the gateway never answered.
QString maybeSentPhrase(int maybeSent);
// How many went out, how many may have (posts without an answer, none: left out) and how many
// wait in the queue for the next run: "Στάλθηκαν 4 μηνύματα· … · τα 5 μηνύματα που απομένουν …".
QString runCountsText(int sent, int maybeSent, int queued);
// The one message of work stopped because the gateway went away, with the counts of runCountsText.
QString gatewayGoneText(int sent, int queued, int maybeSent = 0);

} // namespace orv
