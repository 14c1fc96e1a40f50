/*
 * Asks the gateway for the status of each message that is not final and stores the replies, on a
 * thread of its own. start() fills a Worker and launches the thread; Worker::run() goes through
 * the records, and what it reports is posted through the mailbox and emitted as signals. The last
 * post calls workerFinished(), which joins the thread, frees the worker and emits finished().
 * Until then m_thread stays set, which is what makes a second start() return false.
 */
#include "app/reports/status_run.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/web_fetch.h"
#include "app/reports/status_check.h"
#include "app/storage/database.h"
#include "common/thread_mailbox.h"

#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>

namespace orv::reports {

namespace {

// A reply shown in one status-bar line: line breaks as blanks, a long page cut short.
QString oneLine(const QString &text)
{
    constexpr qsizetype kShown = 100;
    // One character more than is shown is enough to tell whether the text was longer: of 250
    // characters 101 are taken, and the result is the first 100 and the ellipsis. A long page is
    // thus never searched to its end.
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

// start() sets the fields before the thread runs. After that the owner's thread reaches in only
// through stop(), by the atomic flag and the connection's cancel(), until the thread has been
// joined.
struct StatusCheckRun::Worker
{
    QList<StatusRecord> records;
    QString databasePath;
    net::HttpClient client;
    // Declared after client, from which it is opened, so it is destroyed first. It may be null,
    // which run() and stop() check.
    std::unique_ptr<net::HttpConnection> connection;
    std::atomic<bool> stopping = false;
    std::function<void(int done, const QString &text)> progress; // handed to the window's thread
    std::function<void(const AppError &error)> failed;           // likewise

    explicit Worker(const AccountSnapshot &account) : client(account.agent)
    {
        client.setTimeoutSeconds(account.timeoutSeconds);
        connection = net::HttpConnection::open(client, account.gatewayHost);
    }

    // The reply body, or nothing with the error of an error page (failure None) or why no server
    // answered.
    std::optional<QByteArray> fetch(const QString &path, AppError *error, net::Failure *failure)
    {
        QString authority = connection->host();
        if (connection->port() != 80)
            authority += u':' + QString::number(connection->port());
        const QUrl url = net::urlFromText(QStringLiteral("http://") + authority + path);
        // Only the path and query go into the request line, with the characters encoded by QUrl;
        // scheme and host are needed just to build the URL.
        const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        const net::Reply reply =
            connection->exchange("GET", target.isEmpty() ? QByteArray("/") : target, QString(), QByteArray());
        *failure = reply.answered() ? net::Failure::None : reply.failure;
        if (!reply.answered())
            return std::nullopt;
        const AppError problem = fetchError(reply);
        if (problem.number == 0 && reply.ok())
            return reply.body;
        *error = problem;
        return std::nullopt;
    }

    Result run()
    {
        Result result;
        result.toCheck = int(std::count_if(records.begin(), records.end(), [](const StatusRecord &record) {
            return statusRequestFor(record.status) != StatusRequest::None;
        }));
        Database db(databasePath);
        if (!db.isOpen())
            failed(db.lastError());
        QString lastReply;
        GatewayOutage outage;
        for (int i = 0; i < records.size(); ++i) {
            const StatusRecord &record = records[i];
            // Reported before the final ones are skipped, so the count covers the whole list: with
            // 3 records the text says 3, 2 and 1 left.
            progress(i, progressText(record.msgid, int(records.size()) - i, lastReply));
            const StatusRequest request = statusRequestFor(record.status);
            if (request == StatusRequest::None)
                continue;
            // Tested after the skip, so a stop or a missing connection makes the check incomplete
            // only if a record was still to be asked about.
            if (stopping || !connection) {
                result.completed = false;
                break;
            }
            AppError error;
            net::Failure failure = net::Failure::None;
            const std::optional<QByteArray> reply =
                fetch(statusRequestPath(request, record.msgid, record.phone), &error, &failure);
            // A cancelled request ends the loop without being counted by the outage. Other results
            // are recorded, including None for a server that answered.
            if (failure == net::Failure::Cancelled || outage.record(failure)) {
                result.completed = false;
                break;
            }
            if (!reply) {
                // A server that answered with an error page is reported; a lost request counts
                // towards the outage only, so a gateway that goes away gives one message.
                if (failure == net::Failure::None)
                    failed(error);
                continue;
            }
            // Counts the answer, not the write: a reply that could not be stored is still counted
            // as checked.
            ++result.checked;
            lastReply = replyText(*reply);
            if (!db.execute(QStringLiteral("UPDATE MESSAGES SET Status=? WHERE MESSAGEID=?"),
                            {lastReply, record.messageId}))
                failed(db.lastError());
        }
        progress(int(records.size()), QString());
        return result;
    }
};

StatusCheckRun::StatusCheckRun(QObject *parent) : QObject(parent), m_mailbox(new ThreadMailbox(this)) {}

StatusCheckRun::~StatusCheckRun()
{
    // stop() comes first so that wait() does not last for the rest of the list. m_worker is freed
    // after this body, when the thread no longer uses it.
    if (m_thread) {
        stop();
        m_thread->wait();
        delete m_thread;
    }
}

bool StatusCheckRun::start(const QList<StatusRecord> &records, const QString &databasePath,
                           const AccountSnapshot &account)
{
    if (m_thread)
        return false;
    // The connection is opened here, in the Worker's constructor, so stop() finds it in place as
    // soon as the thread exists.
    m_worker = std::make_unique<Worker>(account);
    m_worker->records = records;
    m_worker->databasePath = databasePath;
    m_worker->progress = [this](int done, const QString &text) {
        m_mailbox->post([this, done, text] { Q_EMIT progressed(done, text); });
    };
    m_worker->failed = [this](const AppError &error) { m_mailbox->post([this, error] { Q_EMIT failed(error); }); };
    // The end is handed over behind the worker's last progress report.
    m_thread = QThread::create([this] {
        const Result result = m_worker->run();
        m_mailbox->post([this, result] { workerFinished(result); });
    });
    m_thread->start();
    return true;
}

void StatusCheckRun::stop()
{
    if (!m_thread)
        return;
    // Both steps are needed: cancel() is for the request under way, the flag keeps the loop from
    // asking about the next record. Nothing is waited for here, and finished() still follows.
    m_worker->stopping = true;
    if (m_worker->connection)
        m_worker->connection->cancel();
}

void StatusCheckRun::workerFinished(const Result &result)
{
    // The thread posts this call as its last act, so the wait is short. The worker is freed only
    // after the join, and the signal comes last so that a receiver can call start() again at once.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker.reset();
    Q_EMIT finished(result);
}

// The markers are filled in order, so 12 and 40 read "Ελέγχθηκαν 12 από 40 μηνύματα".
QString statusCheckStoppedMessage(int checked, int total)
{
    return QStringLiteral("Ο έλεγχος της κατάστασης σταμάτησε: η σύνδεση με τον server χάθηκε (δεν απαντά ή δεν "
                          "δέχεται σύνδεση). Ελέγχθηκαν %1 από %2 μηνύματα· τα υπόλοιπα κράτησαν την κατάστασή "
                          "τους.")
        .arg(checked)
        .arg(total);
}

} // namespace orv::reports
