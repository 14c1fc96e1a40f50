#include "app/sending/quick_list_send.h"

#include "app/gateway/form_request.h"
#include "app/gateway/gateway_outage.h"
#include "app/sending/quick_send_rules.h"
#include "app/storage/database.h"
#include "common/clock.h"
#include "common/thread_mailbox.h"
#include "common/net/codepage.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace orv {

struct QuickListSend::Worker
{
    Setup setup;
    net::HttpClient client{setup.account.agent};
    std::unique_ptr<net::HttpConnection> connection;
    std::mutex connectionMutex; // guards connection against cancel() from the window's thread
    std::atomic<bool> stopping = false;
    std::function<void(const QString &)> progress; // handed to the window's thread
    std::function<void(const QString &)> problem;  // likewise

    explicit Worker(Setup given) : setup(std::move(given))
    {
        client.setTimeoutSeconds(setup.account.timeoutSeconds);
        connection = net::HttpConnection::open(client, setup.account.gatewayHost);
    }

    // The reply text, or nothing when no answer came.
    std::optional<QString> post(const QString &number, net::Failure *failure)
    {
        QuickSendRequest request = setup.request;
        request.to = number;
        const QList<FormRequestEngine::Pair> pairs = quickSendPairs(request);
        net::Reply reply;
        if (connection && !stopping)
            reply = postSendRequest(*connection, formQuery(pairs));
        else
            reply.failure = stopping ? net::Failure::Cancelled : net::Failure::InvalidAddress;
        *failure = reply.failure;
        if (!reply.ok())
            return std::nullopt;
        return codepage::fromWindows1253(reply.body);
    }

    Result run()
    {
        Result result;
        Database db(setup.databasePath);
        // The record of each message that went out is on the disk before the next post.
        if (db.isOpen())
            db.syncEveryCommit();
        const QStringList &lines = setup.lines;
        GatewayOutage outage;
        for (int i = 0; i < lines.size() && !stopping; ++i) {
            const std::optional<QString> number = quicksend::normaliseListNumber(lines.at(i));
            if (quicksend::isListedLine(lines.at(i), setup.optedOut))
                continue;
            // No mobile number (unreadable, or a landline): not posted, counted for the end.
            if (!number) {
                ++result.notNumbers;
                continue;
            }
            progress(quicksend::listProgressText(*number, i + 1, int(lines.size())));
            net::Failure failure = net::Failure::None;
            if (const std::optional<QString> reply = post(*number, &failure)) {
                ++result.sent;
                const quicksend::SentRow row{Clock::currentDate(), *number, setup.text, setup.sender,
                                             quicksend::listMsgid(replyIdOf(*reply)), setup.sendId};
                if (!db.isOpen() || !quicksend::writeSentRow(db, row))
                    problem(db.lastError().text());
            } else {
                ++result.unanswered;
            }
            if (outage.record(failure)) {
                // The numbers not posted stay for the next send, with the refused one; a number
                // whose post got no answer may have gone out and is left out.
                const bool reached = failure != net::Failure::Unreachable && failure != net::Failure::InvalidAddress;
                result.stopped = true;
                result.left = lines.mid(reached ? i + 1 : i);
                break;
            }
        }
        return result;
    }

    void cancel()
    {
        stopping = true;
        std::lock_guard lock(connectionMutex);
        if (connection)
            connection->cancel();
    }
};

QuickListSend::QuickListSend(QObject *parent) : QObject(parent), m_mailbox(new ThreadMailbox(this)) {}

QuickListSend::~QuickListSend()
{
    if (m_thread) {
        m_worker->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool QuickListSend::start(Setup setup)
{
    if (m_thread)
        return false;
    m_worker = std::make_unique<Worker>(std::move(setup));
    m_worker->progress = [this](const QString &text) { m_mailbox->post([this, text] { Q_EMIT progressed(text); }); };
    m_worker->problem = [this](const QString &text) { m_mailbox->post([this, text] { Q_EMIT problem(text); }); };
    // The end is handed over behind the worker's last progress report and problem.
    m_thread = QThread::create([this] {
        const Result result = m_worker->run();
        m_mailbox->post([this, result] { workerFinished(result); });
    });
    m_thread->start();
    return true;
}

void QuickListSend::workerFinished(const Result &result)
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker.reset();
    Q_EMIT finished(result);
}

} // namespace orv
