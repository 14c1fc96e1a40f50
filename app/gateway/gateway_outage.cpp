#include "app/gateway/gateway_outage.h"

namespace orv {

bool GatewayOutage::record(net::Failure failure)
{
    switch (failure) {
    case net::Failure::None:
    case net::Failure::TooLarge: // an answer, only too long
        m_unanswered = 0;
        break;
    case net::Failure::Unreachable:
    case net::Failure::InvalidAddress: m_stopped = true; break;
    case net::Failure::TimedOut:
    case net::Failure::Failed:
        if (++m_unanswered >= UnansweredInARow)
            m_stopped = true;
        break;
    case net::Failure::Cancelled: break;
    }
    return m_stopped;
}

QString sentMessagesPhrase(int sent)
{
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

QString gatewayGoneText(int sent, int queued)
{
    return QStringLiteral("Η σύνδεση με τον server αποστολής χάθηκε (δεν απαντά ή δεν δέχεται σύνδεση) και η "
                          "αποστολή σταμάτησε. ") +
           sentMessagesPhrase(sent) + QStringLiteral("· ") + queuedMessagesPhrase(queued);
}

} // namespace orv
