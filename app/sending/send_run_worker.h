#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/gateway/send_protocol.h"
#include "common/apperror.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orv {

// The loop of a send run, on a thread of its own with its own database connection and gateway
// connections: for each queued row in order it reads the row, personalises the text, marks the
// row in flight (committed), posts it and stores the reply (committed) — with up to `parallel`
// posts in flight on separate kept-alive connections. The window learns what happens through
// `Events`, which the caller delivers on the window's thread. It reads nothing but its Setup.
class SendRunWorker final
{
public:
    // Rows of the run that may be in flight at once.
    static constexpr int MaxParallel = 8;

    struct Setup
    {
        QString databasePath;
        QList<int> messageIds;    // in queue order
        AccountSnapshot account;  // host, account, prices, flags, balance, time-out, agent
        SendWindowRequest common; // schedule and validity; account, sender, phone and text per row
        QString templateText;     // the message box at the start of the run
        float unitPrice = 0;
        int parallel = 1;
    };

    enum class End {
        Done,        // every row was handled
        CreditsOut,  // the balance reached zero: no further row was posted
        GatewayGone, // unreachable, or no answer several times in a row
        Stopped,     // stop() was called
        StoreFailed, // a row's outcome could not be stored: no further row was posted
    };

    struct Outcome
    {
        End end = End::Done;
        int answered = 0;  // rows the gateway answered in this run
        int maybeSent = 0; // rows posted without an answer: kept marked, they may have gone out
        int left = -1;     // rows queued when the run ended (-1: could not be counted)
        float balance = 0;
        float unitPrice = 0;
        std::optional<AppError> error; // the error that ended the run (StoreFailed)
    };

    // Where the run stands: row n (counting from 1) is the last one started, `value` is the
    // progress bar's value, `balance` the local balance after the rows handled.
    struct Progress
    {
        int n = 0;
        QString phone;
        int value = 1;
        float balance = 0;
    };

    // Called on the worker's thread; the caller hands them to the window's thread.
    struct Events
    {
        std::function<void(const Progress &)> progress; // at most about 30 a second, and at the end
        std::function<void(const AppError &)> error;    // an error the run goes on after
        std::function<QString()> boxSender;             // the sender box as it is now
        std::function<void()> counted;                  // one more row is being posted
    };

    // Shortest time between two progress reports (about 30 a second).
    static constexpr int ProgressIntervalMs = 33;

    SendRunWorker(Setup setup, Events events);
    ~SendRunWorker();
    Q_DISABLE_COPY_MOVE(SendRunWorker)

    // The whole loop, on the calling thread (the run's worker thread).
    Outcome run();
    // From any thread: no further row is posted and the requests in flight are cancelled; their
    // rows stay queued with their in-flight marks.
    void stop();

private:
    struct Lanes;

    Setup m_setup;
    Events m_events;
    std::atomic<bool> m_stopping = false;
    std::mutex m_lanesMutex; // guards m_lanes against stop() from another thread
    std::unique_ptr<Lanes> m_lanes;
};

// The requests in flight a run uses: the setting ParallelRequests, within 1 to MaxParallel.
int parallelRequestsSetting();

} // namespace orv
