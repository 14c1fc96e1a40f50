#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/reports/report_store.h"
#include "common/net/http.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QThread;

namespace orv {
class ThreadMailbox;
}

namespace orv::reports {

// The delivery-status check over a list of sent messages, as a job: start() returns at once while
// a worker thread asks the status script (its own connection, the gateway host taken at start)
// for each record whose status is not final and writes the reply into the record on its own
// database connection; finished() ends it once. A record whose request fails keeps its status;
// an error page is reported through failed(). When the gateway has gone away (GatewayOutage) the
// check stops there. No event loop of its own.
class StatusCheckRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusCheckRun)

public:
    struct Result
    {
        bool completed = true; // false when the gateway went away or stop() was called
        int checked = 0;       // records asked about and answered
        int toCheck = 0;       // records whose status is not final
    };

    explicit StatusCheckRun(QObject *parent = nullptr);
    // A check still going is stopped and waited for.
    ~StatusCheckRun() override;

    // False while a check is going on. The records are written in the database file `databasePath`.
    bool start(const QList<StatusRecord> &records, const QString &databasePath, const AccountSnapshot &account);
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    // "Ελεγχος στο : <Msgid> - Υπολοίπονται <left> - Last Status: <last reply>", each value on
    // one line and cut at 100 characters.
    static QString progressText(const QString &msgid, int left, const QString &lastReply);

Q_SIGNALS:
    // Before each record: how many are done and the text for the status bar ("" at the end).
    void progressed(int done, const QString &text);
    void failed(const orv::AppError &error);
    void finished(const orv::reports::StatusCheckRun::Result &result);

private:
    struct Worker;
    void workerFinished(const Result &result);

    std::unique_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    ThreadMailbox *m_mailbox; // the worker's reports, delivered on this object's thread
};

// The one message of a status check stopped because the gateway went away.
QString statusCheckStoppedMessage(int checked, int total);

} // namespace orv::reports

Q_DECLARE_METATYPE(orv::reports::StatusCheckRun::Result)
