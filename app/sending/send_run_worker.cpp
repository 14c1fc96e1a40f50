#include "app/sending/send_run_worker.h"

#include "app/gateway/form_request.h"
#include "app/gateway/gateway_outage.h"
#include "app/sending/message_text.h"
#include "app/sending/send_queue.h"
#include "app/storage/database.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/phone_number.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/net/codepage.h"
#include "common/net/http.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace orv {

namespace {


// One row on its way: what is posted and what is stored with the reply.
struct Job
{
    int messageId = 0;
    int n = 0;
    QString phone;
    QString number;     // its normal form
    QByteArray rowPart; // the body up to the pairs that depend on the clock
    QByteArray body;    // the whole body, made when the row is claimed
    QString sentText;   // the personalised text as the customer reads it
    float price = 0;
    std::optional<qint64> readVersion; // the database's data version when the row was read
};

struct Finished
{
    Job job;
    net::Reply reply;
};

float unitPriceOf(MobileOperator op, const std::array<float, 4> &prices, float previous)
{
    switch (op) {
    case MobileOperator::Cosmote: return prices[0];
    case MobileOperator::Wind: return prices[1];
    case MobileOperator::Vodafone: return prices[2];
    case MobileOperator::Q: return prices[3];
    case MobileOperator::None:
    case MobileOperator::Landline: break;
    }
    return previous;
}

// True at most once per interval, and whenever forced.
class Throttle
{
public:
    bool due(bool force)
    {
        if (!force && m_clock.isValid() && m_clock.elapsed() < SendRunWorker::ProgressIntervalMs)
            return false;
        m_clock.start();
        return true;
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

// The posting lanes: each takes the next job, posts it on its own kept-alive connection and hands
// the reply back, so the run's thread prepares the next row while the posts are on the line.
struct SendRunWorker::Lanes
{
    explicit Lanes(const Setup &setup) : client(setup.account.agent)
    {
        client.setTimeoutSeconds(setup.account.timeoutSeconds);
        for (int i = 0; i < setup.parallel; ++i)
            connections.push_back(net::HttpConnection::open(client, setup.account.gatewayHost));
        for (int i = 0; i < setup.parallel; ++i)
            threads.emplace_back([this, i] { serve(connections[size_t(i)].get()); });
    }
    ~Lanes()
    {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        jobReady.notify_all();
        for (std::thread &thread : threads)
            thread.join();
    }

    // A posting thread: the next job, its reply, until the lanes close.
    void serve(net::HttpConnection *connection)
    {
        const SendScriptPoster poster(connection);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                jobReady.wait(lock, [this] { return closing || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            net::Reply reply = poster.post(job.body);
            {
                std::lock_guard lock(mutex);
                done.push_back({std::move(job), std::move(reply)});
            }
            jobDone.notify_one();
        }
    }
    void add(Job job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        jobReady.notify_one();
    }
    Finished next()
    {
        std::unique_lock lock(mutex);
        jobDone.wait(lock, [this] { return !done.empty(); });
        Finished finished = std::move(done.front());
        done.pop_front();
        return finished;
    }
    void cancel()
    {
        for (const auto &connection : connections) {
            if (connection)
                connection->cancel();
        }
    }

    net::HttpClient client;
    std::vector<std::unique_ptr<net::HttpConnection>> connections;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable jobReady;
    std::condition_variable jobDone;
    std::deque<Job> jobs;
    std::deque<Finished> done;
    bool closing = false;
};

SendRunWorker::SendRunWorker(Setup setup, Events events) : m_setup(std::move(setup)), m_events(std::move(events))
{
    m_setup.parallel = std::clamp(m_setup.parallel, 1, MaxParallel);
}

SendRunWorker::~SendRunWorker() = default;

void SendRunWorker::stop()
{
    m_stopping = true;
    std::lock_guard lock(m_lanesMutex);
    if (m_lanes)
        m_lanes->cancel();
}

// A store that changed no row: the row left the queue while the run held it.
static AppError rowNotStored(const QString &phone)
{
    return {ErrorNumber::ItemNotFound,
            QStringLiteral("Η απάντηση για το %1 δεν καταχωρήθηκε: το μήνυμα δεν βρέθηκε πια στη λίστα αποστολής. "
                           "Η αποστολή σταμάτησε εδώ.")
                .arg(phone)};
}

SendRunWorker::Outcome SendRunWorker::run()
{
    Outcome outcome;
    outcome.balance = m_setup.account.balance;
    outcome.unitPrice = m_setup.unitPrice;
    Database db(m_setup.databasePath);
    // Every commit of the run carries a row's in-flight mark or a reply: each must be on the disk
    // before the post that follows it, or a power cut can undo the record of a message that went
    // out, and the next run posts it again without asking.
    if (!db.isOpen() || !db.syncEveryCommit()) {
        outcome.error = db.lastError();
        outcome.end = End::StoreFailed;
        return outcome;
    }
    {
        std::lock_guard lock(m_lanesMutex);
        m_lanes = std::make_unique<Lanes>(m_setup);
    }
    if (m_stopping)
        m_lanes->cancel();

    // Each statement touches a row of the queue only, and must change exactly that row.
    const QString clearInFlight =
        QStringLiteral("UPDATE MESSAGES SET %1=FALSE WHERE MESSAGEID=? AND SENTED=FALSE").arg(inflight::Column);
    const QString storeReply = QStringLiteral("UPDATE MESSAGES SET SENTED=?, MESSAGE=?, Msgid=?, Status=?, "
                                              "SMSFrom=?, %1=FALSE WHERE MESSAGEID=? AND SENTED=FALSE")
                                   .arg(inflight::Column);
    auto fail = [&](End end, const std::optional<AppError> &error = std::nullopt) {
        if (outcome.end == End::Done) {
            outcome.end = end;
            outcome.error = error;
        }
    };
    // One row's store: an error stops the run, since a later row would go out without a record.
    auto storeRow = [&](const QString &statement, const QVariantList &params, const QString &phone) {
        if (!db.execute(statement, params))
            fail(End::StoreFailed, db.lastError());
        else if (db.rowsAffected() != 1)
            fail(End::StoreFailed, rowNotStored(phone));
        else
            return true;
        return false;
    };

    // Replies stored since the last commit: committed with the next row's mark, before its post,
    // or on their own when no row follows at once.
    std::optional<Transaction> stored;
    auto commitStored = [&] {
        if (!stored)
            return true;
        const bool committed = stored->commit();
        stored.reset();
        if (!committed)
            fail(End::StoreFailed, db.lastError());
        return committed;
    };

    const AccountSnapshot &account = m_setup.account;
    const SendWindowBody bodies = [&] {
        SendWindowRequest fixed = m_setup.common;
        fixed.username = account.username;
        fixed.password = account.password;
        return SendWindowBody(fixed, account);
    }();
    // Another connection's commit changes the data version; the run's own commits do not.
    QSqlQuery dataVersion(db.connection());
    if (db.connection().driverName() == QLatin1String("QSQLITE"))
        dataVersion.prepare(QStringLiteral("PRAGMA data_version"));
    // SQLite's alone: a failed statement on a server would end the transaction it is in, so there a
    // row read ahead is always read again at its turn.
    const bool versioned = db.connection().driverName() == QLatin1String("QSQLITE");
    auto currentDataVersion = [&]() -> std::optional<qint64> {
        if (!versioned || !dataVersion.exec() || !dataVersion.next())
            return std::nullopt;
        const qint64 version = dataVersion.value(0).toLongLong();
        dataVersion.finish();
        return version;
    };
    QString sender;        // the sender box as last read, and escaped
    QString escapedSender;

    // A queued row read and built up to its claim: nothing when it cannot be posted.
    auto prepareRow = [&](int messageId) -> std::optional<Job> {
        Job job;
        job.readVersion = currentDataVersion();
        std::optional<AppError> readError;
        const std::optional<sendqueue::Row> row = sendqueue::queuedRow(db, messageId, &readError);
        if (readError)
            m_events.error(*readError);
        if (!row)
            return std::nullopt; // unreadable, deleted or already sent since the run started
        const PhoneNumber number = normalisePhoneNumber(row->phone);
        if (!number.isValid())
            return std::nullopt; // the run's first step leaves such rows out; never posted
        job.messageId = messageId;
        job.phone = row->phone;
        job.number = number.number;
        job.sentText =
            messagetext::personalise(m_setup.templateText, row->name, row->variable1, row->variable2, row->variable3);
        if (const QString box = m_events.boxSender(); box != sender || escapedSender.isNull()) {
            sender = box;
            escapedSender = messagetext::escapeSender(box);
        }
        job.rowPart = bodies.rowPart(escapedSender, job.number, messagetext::escapeMessage(job.sentText));
        return job;
    };
    int next = 0; // the next row of the run to read
    auto prepareNext = [&]() -> std::optional<Job> {
        while (next < m_setup.messageIds.size()) {
            if (std::optional<Job> job = prepareRow(m_setup.messageIds.at(next++)))
                return job;
        }
        return std::nullopt;
    };
    // The next row, read while the posts before it were on the line. Read again when another
    // connection has written since (the row may have been rewritten or removed meanwhile).
    std::optional<Job> ahead;
    auto takeNext = [&]() -> std::optional<Job> {
        std::optional<Job> job = std::exchange(ahead, std::nullopt);
        if (job && (!job->readVersion || job->readVersion != currentDataVersion()))
            job = prepareRow(job->messageId);
        return job ? job : prepareNext();
    };

    Throttle throttle;
    Progress progress;
    progress.balance = account.balance;
    GatewayOutage outage;
    float committed = account.balance; // the balance once every row posted so far is paid for
    float unitPrice = m_setup.unitPrice;
    int inFlight = 0;
    int posted = 0;
    auto mayPost = [&] { return outcome.end == End::Done && !m_stopping && (posted == 0 || committed > 0); };
    // After a post without an answer, rows go one at a time until an answer comes or the outage
    // rule ends the run: a gateway that hangs is not handed every lane's row first.
    bool unanswered = false;
    // Each turn: claim and post rows while lanes are free, prepare the row after them while they
    // are on the line, then store the first reply that comes back.
    for (;;) {
        const int lanes = unanswered ? 1 : m_setup.parallel;
        while (mayPost() && inFlight < lanes) {
            std::optional<Job> row = takeNext();
            if (!row)
                break;
            Job &job = *row;
            // Committed before the post, together with the replies stored since the last post: a
            // run killed while waiting for the reply leaves the row marked, and the next run asks
            // before posting it again.
            // Claimed only while still queued and unmarked: of several desks on one queue one posts it.
            const std::optional<bool> claimed = inflight::claim(db, job.messageId);
            if (!claimed) {
                fail(End::StoreFailed, db.lastError());
                break;
            }
            if (!*claimed)
                continue; // it left the queue, or another desk took it, since it was read: not posted here
            if (!commitStored())
                break;
            job.body = bodies.finish(job.rowPart, Clock::currentDateTime());
            m_events.counted();
            progress.n += 1;
            progress.phone = job.phone;
            if (throttle.due(progress.n == 1))
                m_events.progress(progress);
            job.n = progress.n;
            unitPrice = unitPriceOf(operatorOf(job.number), account.prices, unitPrice);
            job.price = unitPrice;
            committed -= job.price;
            ++posted;
            ++inFlight;
            m_lanes->add(std::move(job));
        }
        if (!commitStored() || inFlight == 0)
            break;
        if (!ahead && mayPost())
            ahead = prepareNext();

        const Finished finished = m_lanes->next();
        if (!stored)
            stored.emplace(db);
        --inFlight;
        const Job &job = finished.job;
        const net::Reply &reply = finished.reply;
        if (reply.ok()) {
            ++outcome.answered;
            const std::optional<SendRowUpdate> update =
                sendWindowReplyUpdate(codepage::fromWindows1253(reply.body), account.timGr);
            // A row whose outcome cannot be stored (a full disk, say) stays queued although it went
            // out; the run stops there, so no later row is posted without a record.
            if (update)
                storeRow(storeReply,
                         {update->sented, job.sentText, update->msgid, update->status, m_events.boxSender(),
                          job.messageId},
                         job.phone);
            else
                storeRow(clearInFlight, {job.messageId}, job.phone);
        } else if (reply.failure == net::Failure::Unreachable || reply.failure == net::Failure::InvalidAddress) {
            // Nothing reached the gateway: the row is plainly queued again.
            if (!db.execute(clearInFlight, {job.messageId}))
                m_events.error(db.lastError());
        } else {
            // Any other failure keeps the mark: the post may have reached the gateway.
            ++outcome.maybeSent;
        }
        unanswered = !reply.ok();
        if (outage.record(reply.failure))
            fail(End::GatewayGone);
        if (reply.failure == net::Failure::Cancelled)
            fail(End::Stopped);

        progress.value = job.n + 1;
        progress.balance -= job.price;
    }
    commitStored();
    // The run's records into the database file itself: a log lost or cut later takes none of them.
    db.checkpoint();
    {
        std::lock_guard lock(m_lanesMutex);
        m_lanes.reset();
    }
    if (m_stopping)
        fail(End::Stopped);
    if (posted > 0 && committed <= 0)
        fail(End::CreditsOut);
    m_events.progress(progress);
    // Counted on the run's own connection, which sees every row it committed.
    const QVariant left = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE"));
    outcome.left = left.isValid() ? left.toInt() : -1;
    outcome.balance = progress.balance;
    outcome.unitPrice = unitPrice;
    return outcome;
}

int parallelRequestsSetting()
{
    const int setting = settingNumber(GetSetting(keys::StartUp, keys::ParallelRequests));
    return std::clamp(setting, 1, SendRunWorker::MaxParallel);
}

} // namespace orv
