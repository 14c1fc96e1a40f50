#include "app/reports/status_run.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/programstate.h"
#include "app/gateway/web_fetch.h"
#include "app/reports/status_check.h"

namespace orv::reports {

namespace {

// A reply shown in one status-bar line: line breaks as blanks, a long page cut short.
QString oneLine(const QString &text)
{
    constexpr qsizetype kShown = 100;
    QString line = text.left(kShown + 1);
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    if (line.size() > kShown)
        line = line.left(kShown) + QChar(0x2026);
    return line;
}

} // namespace

QString StatusCheckRun::progressText(const QString &msgid, int left, const QString &lastReply)
{
    return QStringLiteral("Ελεγχος στο : ") + oneLine(msgid) + QStringLiteral(" - Υπολοίπονται ") +
           QString::number(left) + QStringLiteral(" - Last Status: ") + oneLine(lastReply);
}

bool StatusCheckRun::run(const QList<StatusRecord> &records, int *checked)
{
    QString lastReply;
    GatewayOutage outage;
    int asked = 0;
    for (int i = 0; i < records.size(); ++i) {
        const StatusRecord &record = records[i];
        m_hooks.progress(i, progressText(record.msgid, int(records.size()) - i, lastReply));
        const StatusRequest request = statusRequestFor(record.status);
        if (request == StatusRequest::None)
            continue;
        m_hooks.yield();
        AppError error;
        net::Failure failure = net::Failure::None;
        const std::optional<QByteArray> reply =
            m_hooks.fetch(statusRequestPath(request, record.msgid, record.phone), &error, &failure);
        if (outage.record(failure)) {
            if (checked)
                *checked = asked;
            m_hooks.progress(int(records.size()), QString());
            return false;
        }
        if (!reply) {
            // A server that answered with an error page is reported; a lost request counts
            // towards the outage only, so a gateway that goes away gives one message.
            if (failure == net::Failure::None)
                m_hooks.failed(error);
            continue;
        }
        ++asked;
        lastReply = replyText(*reply);
        if (!m_hooks.save(record.messageId, lastReply, &error))
            m_hooks.failed(error);
        m_hooks.yield();
    }
    if (checked)
        *checked = asked;
    m_hooks.progress(int(records.size()), QString());
    return true;
}

std::optional<QByteArray> fetchStatus(const QString &path, AppError *error, net::Failure *failure)
{
    const net::Reply reply = fetchUrl(QStringLiteral("http://") + state::GatewayHost + path);
    if (failure)
        *failure = reply.answered() ? net::Failure::None : reply.failure;
    const AppError problem = fetchError(reply);
    if (problem.number == 0 && reply.ok())
        return reply.body;
    if (error)
        *error = problem;
    return std::nullopt;
}

QString statusCheckStoppedMessage(int checked, int total)
{
    return QStringLiteral("Ο έλεγχος της κατάστασης σταμάτησε: η σύνδεση με τον server χάθηκε (δεν απαντά ή δεν "
                          "δέχεται σύνδεση). Ελέγχθηκαν %1 από %2 μηνύματα· τα υπόλοιπα κράτησαν την κατάστασή "
                          "τους.")
        .arg(checked)
        .arg(total);
}

} // namespace orv::reports
