#pragma once

#include "app/reports/report_store.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orv::reports {

// The delivery-status check over a list of sent messages: asks the status script for each
// record whose status is not final and writes the reply into the record. Widget-free; the
// window gives it the network, the database and its status bar through these hooks.
class StatusCheckRun final
{
public:
    struct Hooks
    {
        // One GET of `path` on the gateway: the reply body, or nothing with the error.
        std::function<std::optional<QByteArray>(const QString &path, AppError *error)> fetch;
        std::function<bool(qint64 messageId, const QString &status, AppError *error)> save;
        // Before each record: how many are done and the text for the status bar.
        std::function<void(int done, const QString &text)> progress;
        std::function<void(const AppError &error)> failed;
        // Lets pending window events run.
        std::function<void()> yield;
    };

    explicit StatusCheckRun(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // Goes through the records in order. A record whose request fails keeps its status.
    void run(const QList<StatusRecord> &records);

    // "Ελεγχος στο : <Msgid> - Υπολοίπονται <left> - Last Status: <last reply>", each value on
    // one line and cut at 100 characters.
    static QString progressText(const QString &msgid, int left, const QString &lastReply);

private:
    Hooks m_hooks;
};

// One GET of a status path on the gateway host in use (GatewayHost, which follows the server
// setting). A reply that did not arrive, or came with an HTTP error status, is a failure.
std::optional<QByteArray> fetchStatus(const QString &path, AppError *error);

} // namespace orv::reports
