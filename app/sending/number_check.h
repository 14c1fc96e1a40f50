#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace orv::numbercheck {

// The gateway charges this much (euro) per number looked up.
constexpr double PricePerNumber = 0.006;
// Phones of this many characters or fewer are not looked up.
constexpr int MinimumLookupLength = 11;

inline const QString ResultFileName = QStringLiteral("hlr.txt");
inline const QString UnknownSubscriberToken = QStringLiteral("Unknown Subscriber");
inline const QString PriceQuestion = QStringLiteral("θέλετε να γίνει αυτός ο έλεγχος;");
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

// The whole check over the queue (read in the grid's order after the duplicate removal), driven
// by the send window that started it. Each hook stands for a part of that window; an unset hook
// is skipped.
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
    bool stopped = false; // the lookup server went away: the check ended early
    int customersRemoved = 0;
};

// Counts the queue, removes duplicates, tells the price and asks; then looks up every phone
// longer than 10 characters, storing each answer in HLR of the program's own database, taking
// unknown subscribers off the queue and into the result file; and finally offers to delete them
// from the phone book. A lookup without an answer is reported once and the check goes on.
Result run(const Hooks &hooks);

} // namespace orv::numbercheck
