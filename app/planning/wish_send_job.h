#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/planning/greeting_plan.h"
#include "app/sending/send_run_worker.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace orv::planning {

// Sends planned wishes through the send run's worker, as a job: start() returns at once, the
// wishes go out on a thread of its own, finished() tells once how it ended.
//
// Each wish is first claimed in the record (greeting_record.h), so a wish that was planned before
// (an earlier start of the same day, another desk) is passed over. The claimed wishes are queued in
// a queue file of their own, never in the send window's queue, and posted there by the run's worker
// with its in-flight marks; what the gateway answered goes back into the record. A wish whose post
// never started gives up its claim; one cut off before the gateway answered is never posted again.
class WishSendJob final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishSendJob)

public:
    // What the job needs of the account, taken when it starts.
    struct Account
    {
        AccountSnapshot snapshot;
        int parallel = 1;

        // The account as the program holds it now; on the window's thread only.
        static Account current();
    };

    struct Result
    {
        int sent = 0;       // went out at once
        int handedOver = 0; // the gateway holds them for their day
        int passedOver = 0; // planned before
        int notPosted = 0;  // claim given up: the gateway was gone, the credits ran out, stopped
        int unknown = 0;    // cut off before the gateway answered
        float balance = 0;  // the local balance after the posts
        std::optional<AppError> error;
    };

    explicit WishSendJob(QObject *parent = nullptr);
    ~WishSendJob() override; // stops and waits for the thread

    // Wishes whose sendAt lies after now are handed to the gateway as scheduled messages
    // (DelayUntil); the others go at once. False when a job is running already.
    bool start(const QList<PlannedWish> &wishes, const Account &account);
    void stop();
    bool isRunning() const { return m_running; }

    // The job's queue file in the data folder.
    static QString queuePath();

Q_SIGNALS:
    void finished(const orv::planning::WishSendJob::Result &result);

private:
    Result work(const QList<PlannedWish> &wishes, const Account &account);

    std::thread m_thread;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_stopping = false;
    std::mutex m_workerMutex;
    SendRunWorker *m_worker = nullptr;
};

// Wishes left in the job's queue by a program that was ended while it sent: those never posted give
// up their claim, the others are recorded as cut off. Run at start, before any job.
std::optional<AppError> recoverInterruptedWishes();

} // namespace orv::planning
