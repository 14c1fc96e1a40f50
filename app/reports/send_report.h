#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace orv::reports {

// What a message's status word says of its delivery.
enum class Delivery { Delivered, Failed, Pending, Unknown };
constexpr int DeliveryKinds = 4;

// The class of a status as the send reply or the status check wrote it: "Delivered" and
// "Success" are delivered, "Failed" and "Πρόβλημα" failed, "Scheduled", "Queued", "Sent",
// "Αναμονή" and "Undefined" still pending, anything else (also "Unknown", "Άγνωστο", an
// empty status or a page the status script answered) unknown.
Delivery deliveryOf(const QString &status);
// "Παραδόθηκαν", "Απέτυχαν", "Σε αναμονή", "Άγνωστη κατάσταση".
QString deliveryCaption(Delivery delivery);

struct DeliveryCounts
{
    std::array<int, DeliveryKinds> counts{};

    int of(Delivery delivery) const { return counts[int(delivery)]; }
    void add(Delivery delivery, int rows = 1) { counts[int(delivery)] += rows; }
    void add(const DeliveryCounts &other);
    int total() const;
};

// One send as the sends view lists it.
struct SendSummary
{
    qint64 id = 0;
    QDateTime at;
    QString sender;
    QString text; // as typed, placeholders kept
    DeliveryCounts counts;
};

// The first words of a text, at most `words` of them, with "…" when there are more.
QString firstWords(const QString &text, int words = 6);

// The sends of the log, newest first, with the statuses of the messages they posted; sends
// that posted nothing are left out.
std::optional<QList<SendSummary>> sendSummaries(Database &db, AppError *error);

// Messages of the sends per day for the `days` days up to `today`, oldest first.
struct DayCounts
{
    QDate day;
    DeliveryCounts counts;
};
QList<DayCounts> lastDays(const QList<SendSummary> &sends, const QDate &today, int days = 30);

// One recipient of a send, as it goes back into the queue.
struct SentRecipient
{
    qint64 customerId = 0;
    QString name;
    QString phone;
    QString variable1;
    QString variable2;
    QString variable3;
};

// The recipients of a send whose message failed, and also those whose status is unknown when
// asked, in the order they were sent.
std::optional<QList<SentRecipient>> failedRecipients(Database &db, qint64 sendId, bool includeUnknown,
                                                     AppError *error);

// Puts the recipients into the queue of the send window, queued today, with their names and
// variables. One transaction; false with the error on a failure.
bool queueAgain(Database &queue, const QList<SentRecipient> &recipients, const QDate &today, AppError *error);

} // namespace orv::reports
