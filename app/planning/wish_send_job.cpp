/*
 * Posts claimed wishes on a background thread and writes into the record what became of them. A
 * run settles what an earlier one left in the queue file, claims and queues the new wishes, posts
 * them in batches one after another, and settles the queue again to get its counts. The queue file
 * outlives a program that was cut off, so recoverInterruptedWishes() can settle it with the same
 * code. The threads share two atomic flags and the worker pointer, which is guarded by a mutex.
 */
#include "app/planning/wish_send_job.h"

#include "app/planning/greeting_record.h"
#include "app/storage/database.h"
#include "app/storage/in_flight_column.h"
#include "common/clock.h"
#include "common/folders.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

namespace orv::planning {

namespace {

constexpr int kValidityHours = 12;

// The job's queue: the send window's MESSAGES table, in a file of its own, so the wishes never mix
// with what the user queues. Each row carries the record's key of its wish.
bool openQueue(Database &db)
{
    const QString path = WishSendJob::queuePath();
    if (!(QFileInfo::exists(path) ? db.open(path) : db.create(path)))
        return false;
    // A file that exists without the table, as when its creation was cut off halfway, is completed
    // here.
    if (!db.hasTable(QStringLiteral("MESSAGES")) &&
        !db.execute(QStringLiteral("CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, "
                                   "[CUSTOMERNAME] Text, [PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No, [Msgid] Text, "
                                   "[Status] Text, [Variable1] Text, [Variable2] Text, [Variable3] Text, "
                                   "[SMSFrom] Text, [WishDay] Date/Time, [Occasions] Text, [HandedOver] Yes/No)")))
        return false;
    // The table above has no InFlight column, yet settleQueue() and the INSERT in work() both name
    // it, so this must succeed before either runs.
    return inflight::ensureColumn(db);
}

// Moves what became of the queued rows into the record and empties the queue; counts into `result`.
bool settleQueue(Database &queue, Database &log, WishSendJob::Result *result)
{
    QSqlQuery rows = queue.query(QStringLiteral("SELECT MESSAGEID, PHONE, WishDay, Occasions, SENTED, InFlight, Msgid, "
                                                "Status, HandedOver FROM MESSAGES ORDER BY MESSAGEID"));
    if (!rows.isActive())
        return false;
    // Ids are gathered first and deleted after the reading query is finished, so the table does
    // not change under an open query.
    QList<int> done;
    while (rows.next()) {
        // Rebuilds the key from the row: the occasions as work() joined them with commas, the day
        // from the first ten characters of the stored value (2026-12-20T00:00:00 gives
        // 2026-12-20), and the phone.
        const record::WishKey wish(rows.value(3).toString().split(u',', Qt::SkipEmptyParts),
                                   QDate::fromString(rows.value(2).toString().left(10), Qt::ISODate),
                                   rows.value(1).toString());
        const bool sent = rows.value(4).toBool();
        const bool inFlight = rows.value(5).toBool();
        const bool handedOver = rows.value(8).toBool();
        bool stored = false;
        // SENTED outranks InFlight, so a row with both marks counts as sent. A row with neither
        // was not posted and gives up its claim.
        if (sent) {
            stored = record::settle(log, wish, handedOver ? record::State::HandedOver : record::State::Sent,
                                    rows.value(6).toString(), rows.value(7).toString());
            // `result` is null when leftovers are settled, which keeps them out of the current
            // run's counts.
            if (result)
                ++(handedOver ? result->handedOver : result->sent);
        } else if (inFlight) {
            stored = record::settle(log, wish, record::State::Unknown, QString(), QString());
            if (result)
                ++result->unknown;
        } else {
            stored = record::release(log, wish);
            if (result)
                ++result->notPosted;
        }
        // Leaving before the first DELETE keeps the whole queue, so a later call goes through the
        // same rows again.
        if (!stored)
            return false;
        done << rows.value(0).toInt();
    }
    rows.finish();
    for (const int id : done) {
        if (!queue.execute(QStringLiteral("DELETE FROM MESSAGES WHERE MESSAGEID = ?"), {id}))
            return false;
    }
    return true;
}

} // namespace

WishSendJob::Account WishSendJob::Account::current()
{
    return {AccountSnapshot::current(), parallelRequestsSetting()};
}

WishSendJob::WishSendJob(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<orv::planning::WishSendJob::Result>();
}

WishSendJob::~WishSendJob()
{
    // stop() lets work() end early, which shortens the wait. The join is required, since
    // destroying a joinable std::thread terminates the program. A finish still queued for this
    // object is dropped with it, and finished() is then not emitted.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString WishSendJob::queuePath()
{
    return folders::dataFile(QStringLiteral("wishes-queue.mdb"));
}

bool WishSendJob::start(const QList<PlannedWish> &wishes, const Account &account)
{
    if (m_running)
        return false;
    // The last job queued the call that cleared m_running as its final step, so this wait is
    // short. Assigning to a thread that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_stopping = false;
    // The lambda holds copies of the wishes and the account, so the caller's own may go once
    // start() returns.
    m_thread = std::thread([this, wishes, account] {
        const Result result = work(wishes, account);
        // Queued to the thread this object lives on, so finished() is emitted there. m_running is
        // cleared before the signal, which lets a slot start the next job.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_running = false;
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void WishSendJob::stop()
{
    // The flag is set before the lock is taken. work() publishes its worker and then reads the
    // flag under the same mutex, so a stop either reaches the worker here or is noticed there.
    m_stopping = true;
    std::lock_guard lock(m_workerMutex);
    if (m_worker)
        m_worker->stop();
}

WishSendJob::Result WishSendJob::work(const QList<PlannedWish> &wishes, const Account &account)
{
    Result result;
    result.balance = account.snapshot.balance;
    // Both databases are opened here because a Qt SQL connection belongs to the thread that opened
    // it.
    Database log(folders::defaultDatabase());
    Database queue;
    if (!log.isOpen() || !record::ensureSchema(log)) {
        result.error = log.lastError();
        return result;
    }
    // Leftovers are settled before new claims are made, so a wish that an earlier run did not get
    // to post can be claimed again now.
    if (!openQueue(queue) || !settleQueue(queue, log, nullptr)) {
        result.error = queue.lastError();
        return result;
    }
    // One moment serves the whole run; a wish whose sendAt equals it goes at once.
    const QDateTime now = Clock::currentDateTime();

    // One run of the worker per text, sender and moment: the worker sends one template with one schedule.
    struct Batch
    {
        QString templateText;
        QString sender;
        std::optional<QDateTime> scheduled;
        QList<int> messageIds;
    };
    QList<Batch> batches;
    // Holds indexes into `batches`, since appending may move the elements.
    QHash<QString, qsizetype> batchOf;
    for (const PlannedWish &wish : wishes) {
        const bool ahead = wish.sendAt > now;
        std::optional<AppError> error;
        if (!record::claim(log, wish, ahead ? record::State::HandedOver : record::State::Claimed, &error)) {
            // A refusal without an error is a wish already in the record. An error ends the
            // queuing, no batch is posted, and the last settleQueue() releases what was queued so
            // far.
            if (error) {
                result.error = error;
                break;
            }
            ++result.passedOver;
            continue;
        }
        if (!queue.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, "
                                          "SENTED, Variable1, Variable2, Variable3, SMSFrom, WishDay, Occasions, "
                                          "HandedOver, InFlight) VALUES (?, ?, ?, ?, ?, FALSE, ?, ?, ?, ?, ?, ?, ?, "
                                          "FALSE)"),
                           {now.date(), wish.customerId, wish.name, wish.phone, QString(), wish.variables[0],
                            wish.variables[1], wish.variables[2], wish.sender, wish.day, wish.occasionKeys().join(u','),
                            ahead})) {
            result.error = queue.lastError();
            // This wish has no row for settleQueue() to find, so its claim is given up here.
            record::release(log, wish);
            break;
        }
        // The null characters keep "ab" with "c" apart from "a" with "bc". Wishes for now leave
        // the moment empty: two for now and one for tomorrow, with the same text and sender, make
        // two batches.
        const QString key = wish.templateText + QChar(0) + wish.sender + QChar(0) +
                            (ahead ? wish.sendAt.toString(Qt::ISODate) : QString());
        auto known = batchOf.find(key);
        if (known == batchOf.end()) {
            known = batchOf.insert(key, batches.size());
            batches.append({wish.templateText, wish.sender, ahead ? std::optional(wish.sendAt) : std::nullopt, {}});
        }
        batches[*known].messageIds << int(queue.lastInsertId());
    }

    float balance = account.snapshot.balance;
    float unitPrice = 0;
    for (const Batch &batch : batches) {
        // Batches that are not reached leave their rows unmarked, and the last settleQueue()
        // counts those as not posted.
        if (m_stopping || result.error)
            break;
        SendRunWorker::Setup setup;
        setup.databasePath = queue.path();
        setup.messageIds = batch.messageIds;
        setup.account = account.snapshot;
        setup.account.balance = balance;
        setup.common.scheduled = batch.scheduled.has_value();
        if (batch.scheduled) {
            setup.common.date = batch.scheduled->date();
            setup.common.hour = batch.scheduled->toString(QStringLiteral("HH"));
            setup.common.minute = batch.scheduled->toString(QStringLiteral("mm"));
        }
        setup.common.validityHours = kValidityHours;
        setup.templateText = batch.templateText;
        setup.unitPrice = unitPrice;
        setup.parallel = account.parallel;
        SendRunWorker::Events events;
        events.progress = [](const SendRunWorker::Progress &) {};
        events.error = [&result](const AppError &error) { result.error = error; };
        const QString sender = batch.sender;
        events.boxSender = [sender] { return sender; };
        events.counted = [] {};
        SendRunWorker worker(setup, std::move(events));
        {
            std::lock_guard lock(m_workerMutex);
            m_worker = &worker;
            if (m_stopping)
                worker.stop();
        }
        const SendRunWorker::Outcome outcome = worker.run();
        {
            // Cleared under the lock before `worker` goes out of scope, so stop() cannot reach a
            // destroyed worker.
            std::lock_guard lock(m_workerMutex);
            m_worker = nullptr;
        }
        // The next batch starts from the balance and unit price this one ended with.
        balance = outcome.balance;
        unitPrice = outcome.unitPrice;
        if (outcome.end != SendRunWorker::End::Done)
            break;
    }
    result.balance = balance;
    // Runs after a stop or an error too, since only this step carries the marks of the rows into
    // the record. An earlier error is kept.
    if (!settleQueue(queue, log, &result) && !result.error)
        result.error = queue.lastError();
    return result;
}

std::optional<AppError> recoverInterruptedWishes()
{
    // Tested first because openQueue() would create the file.
    if (!QFileInfo::exists(WishSendJob::queuePath()))
        return std::nullopt;
    Database log(folders::defaultDatabase());
    Database queue;
    if (!log.isOpen() || !record::ensureSchema(log))
        return log.lastError();
    if (!openQueue(queue) || !settleQueue(queue, log, nullptr))
        return queue.lastError();
    return std::nullopt;
}

} // namespace orv::planning
