/*
 * Sums up the delivery results of logged sends and puts chosen recipients back in the queue. Free
 * status text becomes one of four delivery kinds in a single classifier, which both the per-send
 * counts and the choice of recipients to resend go through, so the two agree on what has failed.
 * The summaries feed the per-day totals, and the recipients picked for one send are what the
 * requeueing step inserts as unsent messages. Database functions return an empty optional or false
 * on failure, so an empty list means that nothing matched.
 */
#include "app/reports/send_report.h"

#include "app/storage/send_log.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

namespace orv::reports {

namespace {
// Matches substrings regardless of case, so a stem such as "Undeliv" also finds "UNDELIVERED".
// Empty text matches none of the words used here.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Reads the connection's last error, so call it straight after the failing statement, before
// another one runs on `db`.
template <typename T> std::optional<T> failedWith(Database &db, AppError *error)
{
    if (error)
        *error = db.lastError();
    return std::nullopt;
}
} // namespace

Delivery deliveryOf(const QString &status)
{
    // Failures first: "Not Delivered" and the like are failures, not deliveries.
    if (containsAny(status, {u"Fail", u"Πρόβλημα", u"Undeliv", u"Not Delivered", u"Rejected",
                             u"Expired"}))
        return Delivery::Failed;
    // "Undelivered" contains "delivered" too, so this test is right only after the failure words
    // have been ruled out.
    if (containsAny(status, {u"Delivered", u"Success"}))
        return Delivery::Delivered;
    if (containsAny(status, {u"Scheduled", u"Queued", u"Sent", u"Αναμονή", u"Undefined"}))
        return Delivery::Pending;
    // An empty or null status ends here, as does any wording not listed above.
    return Delivery::Unknown;
}

QString deliveryCaption(Delivery delivery)
{
    switch (delivery) {
    case Delivery::Delivered: return QStringLiteral("Παραδόθηκαν");
    case Delivery::Failed: return QStringLiteral("Απέτυχαν");
    case Delivery::Pending: return QStringLiteral("Σε αναμονή");
    case Delivery::Unknown: break;
    }
    return QStringLiteral("Άγνωστη κατάσταση");
}

void DeliveryCounts::add(const DeliveryCounts &other)
{
    for (int kind = 0; kind < DeliveryKinds; ++kind)
        counts[kind] += other.counts[kind];
}

int DeliveryCounts::total() const
{
    int sum = 0;
    for (const int count : counts)
        sum += count;
    return sum;
}

// Runs of whitespace, line breaks included, collapse to one space: "a  b c" with `words` 2 gives
// "a b …", with 3 "a b c".
QString firstWords(const QString &text, int words)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList all = text.simplified().split(blanks, Qt::SkipEmptyParts);
    QString shown = all.mid(0, words).join(u' ');
    if (all.size() > words)
        shown += QStringLiteral(" …");
    return shown;
}

std::optional<QList<SendSummary>> sendSummaries(Database &db, AppError *error)
{
    if (!sendlog::ensureSchema(db))
        return failedWith<QList<SendSummary>>(db, error);

    // The statuses per send: few distinct words per send, however many messages it posted.
    QHash<qint64, DeliveryCounts> counts;
    // Null statuses form a group of their own, read as an empty string and counted as unknown.
    // Several wordings of one send may fall into the same kind, so their counts are added up.
    QSqlQuery statuses = db.query(QStringLiteral("SELECT SendID, Status, COUNT(*) FROM MESSAGES "
                                                 "WHERE SENTED=TRUE AND SendID IS NOT NULL GROUP BY SendID, Status"));
    if (!statuses.isActive())
        return failedWith<QList<SendSummary>>(db, error);
    while (statuses.next())
        counts[statuses.value(0).toLongLong()].add(deliveryOf(statuses.value(1).toString()),
                                                   statuses.value(2).toInt());

    QSqlQuery sends =
        db.query(QStringLiteral("SELECT SendID, SendTime, SMSFrom, MESSAGE FROM sends ORDER BY SendID DESC"));
    if (!sends.isActive())
        return failedWith<QList<SendSummary>>(db, error);
    QList<SendSummary> summaries;
    while (sends.next()) {
        const qint64 id = sends.value(0).toLongLong();
        const auto found = counts.constFind(id);
        // A send with no sent message left in MESSAGES is left out rather than listed with zeros.
        if (found == counts.constEnd())
            continue;
        summaries.append({id, sends.value(1).toDateTime(), sends.value(2).toString(), sends.value(3).toString(),
                          *found});
    }
    return summaries;
}

QList<DayCounts> lastDays(const QList<SendSummary> &sends, const QDate &today, int days)
{
    QList<DayCounts> result;
    // The range includes today: with `days` 7 and today the 10th, it starts on the 4th and the
    // 10th has index 6. Days without sends keep their zero entry.
    const QDate first = today.addDays(1 - days);
    for (int day = 0; day < days; ++day)
        result.append({first.addDays(day), {}});
    for (const SendSummary &send : sends) {
        const qint64 index = first.daysTo(send.at.date());
        if (index >= 0 && index < days)
            result[index].counts.add(send.counts);
    }
    return result;
}

std::optional<QList<SentRecipient>> failedRecipients(Database &db, qint64 sendId, bool includeUnknown,
                                                     AppError *error)
{
    // The status is judged in code rather than in the WHERE clause, so the rules stay those of
    // deliveryOf. It is column 6, after the six fields copied into the recipient.
    QSqlQuery rows = db.query(QStringLiteral("SELECT CUSTOMERID, CUSTOMERNAME, PHONE, Variable1, Variable2, "
                                             "Variable3, Status FROM MESSAGES WHERE SENTED=TRUE AND SendID=? "
                                             "ORDER BY MESSAGEID"),
                              {sendId});
    if (!rows.isActive())
        return failedWith<QList<SentRecipient>>(db, error);
    QList<SentRecipient> recipients;
    while (rows.next()) {
        const Delivery delivery = deliveryOf(rows.value(6).toString());
        if (delivery == Delivery::Failed || (includeUnknown && delivery == Delivery::Unknown))
            recipients.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                               rows.value(3).toString(), rows.value(4).toString(), rows.value(5).toString()});
    }
    return recipients;
}

// Inserts all recipients in one transaction, and commit is reached only when every insert has
// succeeded. The new rows are dated `today` and get neither SendID nor Status, so the old result
// does not follow them.
bool queueAgain(Database &queue, const QList<SentRecipient> &recipients, const QDate &today, AppError *error)
{
    Transaction work(queue);
    for (const SentRecipient &r : recipients) {
        if (!queue.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, "
                                          "Variable1, Variable2, Variable3) VALUES (?, ?, ?, ?, FALSE, ?, ?, ?)"),
                           {today, r.customerId, r.name, r.phone, r.variable1, r.variable2, r.variable3})) {
            if (error)
                *error = queue.lastError();
            return false;
        }
    }
    if (work.commit())
        return true;
    if (error)
        *error = queue.lastError();
    return false;
}

} // namespace orv::reports
