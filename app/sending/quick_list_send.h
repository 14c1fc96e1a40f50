#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/gateway/send_protocol.h"
#include "app/storage/opt_out_list.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QThread;

namespace orv {
class ThreadMailbox;
}

namespace orv {

// The quick send to a typed list as a job: start() returns at once while a worker thread posts
// one request per number of the list (its own connection, the account taken at start) and writes
// a sent row for each answered one on its own database connection; finished() ends it once.
// Lines that are no mobile number are left out and counted, listed numbers left out; the outage rule ends
// the send when the gateway goes away. No event loop of its own.
class QuickListSend final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickListSend)

public:
    struct Setup
    {
        QStringList lines;         // the list box, one line per number
        OptOutKeys optedOut;       // the opt-out list as the send began
        QuickSendRequest request;  // account, sender, escaped text and moment; the number per line
        QString sender;            // stored with each row, as typed
        QString text;              // likewise
        std::optional<qint64> sendId;
        QString databasePath;      // where the sent rows go
        AccountSnapshot account;   // gateway host, agent and time-out
    };

    struct Result
    {
        int sent = 0;       // numbers the gateway answered
        int unanswered = 0; // posts without an answer
        int notNumbers = 0; // lines left out as no mobile number (unreadable or a landline)
        bool stopped = false; // the gateway went away
        QStringList left;     // lines not posted, when stopped
    };

    explicit QuickListSend(QObject *parent = nullptr);
    // A send still going is stopped and waited for.
    ~QuickListSend() override;

    // False while a send is going on.
    bool start(Setup setup);
    bool isRunning() const { return m_thread != nullptr; }

Q_SIGNALS:
    void progressed(const QString &text); // "Στέλνω στο +3069… / 2 από 4"
    void problem(const QString &text);    // an error the send goes on after
    void finished(const orv::QuickListSend::Result &result);

private:
    struct Worker;
    void workerFinished(const Result &result);

    std::unique_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    ThreadMailbox *m_mailbox; // the worker's reports, delivered on this object's thread
};

} // namespace orv

Q_DECLARE_METATYPE(orv::QuickListSend::Result)
