#pragma once

#include "app/gateway/send_protocol.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace orv {

class Database;

// The estimated cost of a send before it goes: each recipient's personalised text in SMS
// (the weighted count of the message rules) times the price of the recipient's operator.
namespace costestimate {

// Unit prices per operator as read with the balance; 0 means not known.
struct Prices
{
    double cosmote = 0;
    double wind = 0;
    double vodafone = 0;
    double q = 0;

    // The prices read with the balance now.
    static Prices current();
    // The price of an operator, or 0 when the operator has none or its price is not known.
    double of(MobileOperator op) const;
    // The highest known price (0 when none is known); numbers without a known price cost this.
    double highest() const;
};

// One recipient as the estimate and the preview read it.
struct Recipient
{
    qint64 messageId = 0;
    QString name;
    QString phone;
    QString variable1;
    QString variable2;
    QString variable3;
};

struct Estimate
{
    int recipients = 0;
    qint64 sms = 0;
    double cost = 0;
    // Recipients whose operator has no known price, counted at the highest known price.
    int unpriced = 0;
    // Greek fixed lines: they receive no SMS and are neither counted in SMS nor priced.
    int landlines = 0;
};

// "Κόστος αποστολής : 1,23 € (45 SMS)", with a note on the recipients counted at the highest
// known price when there are any.
QString caption(const Estimate &estimate, const QLocale &locale = QLocale());

// The queued recipients of the send window, in queue order.
QList<Recipient> queuedRecipients(Database &db);

// What the estimate needs of the queued rows, without their texts: per row its operator and the
// weighted length of the value each placeholder brings in (about 12 bytes a row). A row whose
// values hold placeholders themselves (replaced in turn) keeps its values and is personalised
// in full.
struct QueueCosts
{
    static constexpr int Tokens = 5; // messagetext::Tokens
    struct Row
    {
        MobileOperator op = MobileOperator::None;
        std::array<quint16, Tokens> weights{};
        int fullRow = -1; // index into fullRows, or -1
    };
    std::vector<Row> rows;
    QList<Recipient> fullRows;
};
// The costs of the given recipients.
QueueCosts costsOf(const QList<Recipient> &recipients);
// The costs of the queued rows, read once from first to last; nothing on a database error.
std::optional<QueueCosts> readQueueCosts(Database &db);

// Reads the queue's costs of the database file at `path` on a thread of its own, with its own
// connection, and hands them (nothing on a database error) to `done` on `context`'s thread;
// nothing is handed over once `context` is gone. Returns at once.
void readQueueCostsInBackground(const QString &path, QObject *context,
                                std::function<void(std::optional<QueueCosts>)> done);

// Estimates a template over a fixed set of recipients: the weighted count of a personalised
// text is the template's count without its placeholders plus the weights of the values put in,
// so a new text costs a few additions per recipient.
class Estimator final
{
public:
    // Keeps the recipients too, for the preview.
    void setRecipients(QList<Recipient> recipients);
    // Keeps only the costs: what the send window holds while it is open.
    void setCosts(QueueCosts costs);
    const QList<Recipient> &recipients() const { return m_recipients; }
    int rowCount() const { return int(m_costs.rows.size()); }
    Estimate estimate(const QString &templateText, const Prices &prices) const;

private:
    QList<Recipient> m_recipients;
    QueueCosts m_costs;
};

// A text sent as it is (the quick send does not personalise) to each of `phones`.
Estimate estimateUnpersonalised(const QString &text, const QStringList &phones, const Prices &prices);

// The placeholders a template uses, one bit per token in messagetext::Tokens order.
int tokenMask(const QString &templateText);

} // namespace costestimate
} // namespace orv
