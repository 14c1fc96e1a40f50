#include "app/reports/status_run.h"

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

void StatusCheckRun::run(const QList<StatusRecord> &records)
{
    QString lastReply;
    for (int i = 0; i < records.size(); ++i) {
        const StatusRecord &record = records[i];
        m_hooks.progress(i, progressText(record.msgid, int(records.size()) - i, lastReply));
        const StatusRequest request = statusRequestFor(record.status);
        if (request == StatusRequest::None)
            continue;
        m_hooks.yield();
        AppError error;
        const std::optional<QByteArray> reply =
            m_hooks.fetch(statusRequestPath(request, record.msgid, record.phone), &error);
        if (!reply) {
            m_hooks.failed(error);
            continue;
        }
        lastReply = replyText(*reply);
        if (!m_hooks.save(record.messageId, lastReply, &error))
            m_hooks.failed(error);
        m_hooks.yield();
    }
    m_hooks.progress(int(records.size()), QString());
}

std::optional<QByteArray> fetchStatus(const QString &path, AppError *error)
{
    const net::Reply reply = fetchUrl(QStringLiteral("http://") + state::GatewayHost + path);
    const AppError failure = fetchError(reply);
    if (failure.number == 0 && reply.ok())
        return reply.body;
    if (error)
        *error = failure;
    return std::nullopt;
}

} // namespace orv::reports
