#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class QWidget;

namespace orv {
class ThreadMailbox;
}

namespace orv::numbercheck {

// The gateway charges this much (euro) per number looked up.
constexpr double PricePerNumber = 0.006;
// Phones of this many characters or fewer are not looked up.
constexpr int MinimumLookupLength = 11;

inline const QString ResultFileName = QStringLiteral("hlr.txt");
inline const QString UnknownSubscriberToken = QStringLiteral("Unknown Subscriber");
inline const QString PriceQuestion = QStringLiteral("Θέλετε να γίνει αυτός ο έλεγχος;");
inline const QString NoFindsMessage = QStringLiteral("Δεν βρέθηκαν αριθμοί που δεν ανήκουν σε κανένα συνδρομητή");
// The check ended early because the lookup server went away: `looked` of `total` numbers were checked.
QString checkStoppedMessage(int looked, int total);
// No finds, but `failed` lookups got no answer: the check was not done for them.
QString incompleteNoFindsMessage(int looked, int failed);

// The lookup of one number on the vendor's web host: userid, password and msisdn (the number
// without "+"), in that order. The values are escaped so that typed characters such as "&"
// cannot add or change query keys; a plain value goes out exactly as it is.
QString lookupUrl(const QString &webHost, const QString &username, const QString &password, const QString &phone);

// The fields of a lookup reply ("x|ported|old network|new network|country"), each trimmed;
// fields the reply lacks are empty.
struct Answer
{
    QString ported;
    QString oldNetwork;
    QString newNetwork;
    QString country;
    bool unknownSubscriber = false; // the reply contains "Unknown Subscriber" (exact case)
};
Answer parseReply(const QString &reply);

// The phone as the HLR table keeps it: every "+" removed, trimmed.
QString storedPhone(const QString &phone);

// Texts of the check, with the amount and the counts in the user's number format.
QString priceMessage(int rows, const QLocale &locale = QLocale());
QString progressText(int row, int rows, int finds);
QString foundQuestion(int finds);
QString lookupFailedMessage(const QString &phone, const AppError &error);

// Stores one lookup in HLR: MyDate the day, MyTime the time, Phone without "+".
bool addHlrRow(Database &db, const QDateTime &when, const QString &phone, const Answer &answer);
// Deletes the first queued row (queue order) whose PHONE equals `phone`: 1 when one went, 0 when
// none matched, -1 on a database error.
int removeFirstQueued(Database &db, const QString &phone);
// Deletes the first phone-book entry whose mobile equals `phone`, answering as removeFirstQueued.
int removeFirstCustomer(Database &db, const QString &phone);

// The result file in the data folder, one number per line, kept across checks until the program
// starts again.
QString resultFile();
QStringList readResultFile();
bool appendResult(const QString &phone);

// What the check needs of the send window that started it. Each hook is called on the window's
// thread; an unset hook is skipped.
struct Hooks
{
    std::function<void()> removeDuplicates;            // the window's duplicate removal, with its message
    std::function<void(const QString &)> showProgress; // Label4
    std::function<void()> refreshQueue;                // re-read the queue grid
    std::function<void(const QString &)> showCount;    // Label13
    QWidget *parent = nullptr;
};

struct Result
{
    bool ran = false; // false when the user declined
    int looked = 0;   // lookups answered
    int failed = 0;   // lookups without an answer
    int finds = 0;    // unknown subscribers
    bool stopped = false;   // the lookup server went away: the check ended early
    bool cancelled = false; // stop() ended the check early
    int customersRemoved = 0;
};

// The check was stopped by the user: `looked` of `total` numbers were checked.
QString checkCancelledMessage(int looked, int total);

// The number check over the queue as a job: start() counts the queue, removes duplicates, tells
// the price and asks, then returns while a worker thread looks up every phone longer than 10
// characters (its own connections, the account taken at start), storing each answer in HLR of the
// program's own database and taking unknown subscribers off the queue and into the result file. At
// the end, on the window's thread, it offers to delete the finds from the phone book and emits
// finished() once. A lookup without an answer is reported once and the check goes on; the outage
// rule ends it when the server goes away. No event loop of its own.
class NumberCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberCheck)

public:
    explicit NumberCheck(QObject *parent = nullptr);
    // A check still going is stopped and waited for.
    ~NumberCheck() override;

    // False when the user declined (then finished() does not follow) or a check is going on.
    bool start(const Hooks &hooks);
    // The lookup in flight is cancelled and no further number is looked up.
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // `value` of `maximum` grid rows are done.
    void progressed(int value, int maximum);
    void finished(const orv::numbercheck::Result &result);

private:
    struct Worker;
    void workerFinished();
    void offerPhoneBookRemoval();

    Hooks m_hooks;
    Result m_result;
    int m_total = 0; // phones that are looked up
    bool m_running = false;
    std::unique_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    ThreadMailbox *m_mailbox; // the worker's reports, delivered on this object's thread
};

} // namespace orv::numbercheck

Q_DECLARE_METATYPE(orv::numbercheck::Result)
