#pragma once

#include "app/reports/report_store.h"
#include "common/net/http.h"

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
        // One GET of `path` on the gateway: the reply body, or nothing with the error and, when
        // no server answered at all, why (net::Failure::None for an HTTP error status).
        std::function<std::optional<QByteArray>(const QString &path, AppError *error, net::Failure *failure)> fetch;
        std::function<bool(qint64 messageId, const QString &status, AppError *error)> save;
        // Before each record: how many are done and the text for the status bar.
        std::function<void(int done, const QString &text)> progress;
        std::function<void(const AppError &error)> failed;
        // Lets pending window events run.
        std::function<void()> yield;
    };

    explicit StatusCheckRun(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // Goes through the records in order. A record whose request fails keeps its status; an error
    // page is reported through `failed`. When the gateway has gone away (GatewayOutage) the check
    // stops there: false, with the number of records asked about in `checked`.
    bool run(const QList<StatusRecord> &records, int *checked = nullptr);

    // "Ελεγχος στο : <Msgid> - Υπολοίπονται <left> - Last Status: <last reply>", each value on
    // one line and cut at 100 characters.
    static QString progressText(const QString &msgid, int left, const QString &lastReply);

private:
    Hooks m_hooks;
};

// One GET of a status path on the gateway host in use (GatewayHost, which follows the server
// setting). A reply that did not arrive, or came with an HTTP error status, is a failure.
std::optional<QByteArray> fetchStatus(const QString &path, AppError *error, net::Failure *failure);
// The one message of a status check stopped because the gateway went away.
QString statusCheckStoppedMessage(int checked, int total);

} // namespace orv::reports
