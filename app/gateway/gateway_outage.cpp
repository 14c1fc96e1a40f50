/*
 * Decides when a run of requests should give up, and words the message that tells the user how far
 * it got. The caller feeds each outcome to record() and stops once it returns true. The text
 * functions build on each other, from single phrases through runCountsText() to gatewayGoneText().
 */
#include "app/gateway/gateway_outage.h"

namespace orv {

bool GatewayOutage::record(net::Failure failure)
{
    switch (failure) {
    case net::Failure::None:
    case net::Failure::TooLarge: // an answer, only too long
        // Time-out, time-out, answer, time-out leaves the count at 1, not 3. A stop already
        // recorded is not undone.
        m_unanswered = 0;
        break;
    case net::Failure::Unreachable:
    case net::Failure::InvalidAddress: m_stopped = true; break;
    case net::Failure::TimedOut:
    case net::Failure::Failed:
        // The third unanswered request in a row stops the work.
        if (++m_unanswered >= UnansweredInARow)
            m_stopped = true;
        break;
    // A cancelled request tells nothing about the gateway, so the count stays as it was.
    case net::Failure::Cancelled: break;
    }
    return m_stopped;
}

QString sentMessagesPhrase(int sent)
{
    // Greek changes both verb and noun for one message; zero takes the plural form.
    return sent == 1 ? QStringLiteral("Στάλθηκε 1 μήνυμα") : QStringLiteral("Στάλθηκαν %1 μηνύματα").arg(sent);
}

QString queuedMessagesPhrase(int queued)
{
    if (queued == 1)
        return QStringLiteral("το 1 μήνυμα που απομένει παραμένει στη λίστα αποστολής και θα σταλεί με την "
                              "επόμενη αποστολή.");
    return QStringLiteral("τα %1 μηνύματα που απομένουν παραμένουν στη λίστα αποστολής και θα σταλούν με την "
                          "επόμενη αποστολή.")
        .arg(queued);
}

QString maybeSentPhrase(int maybeSent)
{
    if (maybeSent == 1)
        return QStringLiteral("1 μήνυμα ίσως στάλθηκε: έφτασε στον server αλλά η απάντησή του δεν ήρθε, και η "
                              "επόμενη αποστολή θα ρωτήσει πριν το ξαναστείλει");
    return QStringLiteral("%1 μηνύματα ίσως στάλθηκαν: έφτασαν στον server αλλά η απάντησή του δεν ήρθε, και η "
                          "επόμενη αποστολή θα ρωτήσει πριν τα ξαναστείλει")
        .arg(maybeSent);
}

QString runCountsText(int sent, int maybeSent, int queued)
{
    QString text = sentMessagesPhrase(sent) + QStringLiteral("· ");
    // Left out at zero, so an ordinary run does not mention doubtful messages.
    if (maybeSent > 0)
        text += maybeSentPhrase(maybeSent) + QStringLiteral("· ");
    return text + queuedMessagesPhrase(queued);
}

QString gatewayGoneText(int sent, int queued, int maybeSent)
{
    return QStringLiteral("Η σύνδεση με τον server αποστολής χάθηκε (δεν απαντά ή δεν δέχεται σύνδεση) και η "
                          "αποστολή σταμάτησε. ") +
           runCountsText(sent, maybeSent, queued);
}

} // namespace orv
