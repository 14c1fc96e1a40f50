/*
 * Prices a bulk send before it goes out. A recipient is reduced once to an operator and the
 * weighted length of each placeholder's value, so an edited template is priced again with sums
 * instead of new texts; recipients with a bar in their values are kept whole. These rows come from
 * a list or from the queue, read directly or on a worker thread, and the estimator holds them
 * until they are replaced. Estimating groups them by operator and SMS length and charges each
 * group at the operator's price.
 */
#include "app/sending/cost_estimate.h"

#include "app/gateway/programstate.h"
#include "app/sending/message_text.h"
#include "app/storage/database.h"

#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <memory>

namespace orv::costestimate {

namespace {
// The operator's numeric value indexes an array of this size in estimate(), so a new operator
// means raising it.
constexpr int OperatorCount = 6; // MobileOperator values
// The loops run to this count over arrays of QueueCosts::Tokens entries, so the token list and
// that constant have to change together.
const int TokenCount = int(messagetext::Tokens.size());
static_assert(QueueCosts::Tokens == 5);

QueueCosts::Row costOf(const Recipient &r, QList<Recipient> &fullRows)
{
    QueueCosts::Row row;
    row.op = operatorOf(r.phone);
    // Tokens are delimited by bars, so a value with a bar may itself hold a token that
    // personalise() replaces in a later step. Its weight is then no fixed addition, and the row is
    // left to be personalised in full.
    if (r.name.contains(u'|') || r.variable1.contains(u'|') || r.variable2.contains(u'|') ||
        r.variable3.contains(u'|')) {
        // The index is taken before the append, so it points at the recipient added next.
        row.fullRow = int(fullRows.size());
        fullRows.append(r);
        return row;
    }
    // Each value as personalise() puts it in (variables trimmed, the greeting made from the name).
    for (int token = 0; token < TokenCount; ++token) {
        // Personalising a template made of the token alone yields exactly the value that would be
        // inserted.
        const int weight = messagetext::count(messagetext::personalise(messagetext::Tokens.at(token), r.name,
                                                                       r.variable1, r.variable2, r.variable3))
                               .characters;
        // Capped at 65535, since a larger weight would wrap around in 16 bits and look short.
        row.weights[size_t(token)] = quint16(std::min(weight, 0xFFFF));
    }
    return row;
}

// Adds `rows` recipients of one operator whose message is `sms` SMS long.
void charge(Estimate &estimate, const Prices &prices, MobileOperator op, int rows, int sms)
{
    if (op == MobileOperator::Landline) {
        estimate.landlines += rows;
        return;
    }
    // An unknown price is 0 and is replaced by the highest known one. With 0.05 as the highest, 3
    // rows of 2 SMS add 0.05 * 2 * 3 = 0.30 to the cost and 3 to unpriced. If no price is known
    // the cost stays 0 while the SMS are still counted.
    const double known = prices.of(op);
    estimate.sms += qint64(sms) * rows;
    estimate.cost += (known > 0 ? known : prices.highest()) * sms * rows;
    if (known <= 0)
        estimate.unpriced += rows;
}
} // namespace

Prices Prices::current()
{
    // The braces fill the fields in declaration order, so reordering the fields of Prices would
    // swap prices without a compile error.
    return {state::PriceCosmote, state::PriceWind, state::PriceVodafone, state::PriceQ};
}

double Prices::of(MobileOperator op) const
{
    switch (op) {
    case MobileOperator::Cosmote: return cosmote;
    case MobileOperator::Wind: return wind;
    case MobileOperator::Vodafone: return vodafone;
    case MobileOperator::Q: return q;
    case MobileOperator::None:
    case MobileOperator::Landline: break;
    }
    return 0;
}

double Prices::highest() const
{
    // The 0.0 keeps the result from going below zero.
    return std::max({cosmote, wind, vodafone, q, 0.0});
}

QString caption(const Estimate &estimate, const QLocale &locale)
{
    QString text = QStringLiteral("Κόστος αποστολής : ") + locale.toString(estimate.cost, 'f', 2) +
                   QStringLiteral(" € (") + locale.toString(estimate.sms) + QStringLiteral(" SMS)");
    if (estimate.unpriced > 0)
        text += QStringLiteral(" – ") + locale.toString(estimate.unpriced) +
                (estimate.unpriced == 1 ? QStringLiteral(" παραλήπτης") : QStringLiteral(" παραλήπτες")) +
                QStringLiteral(" χωρίς γνωστή τιμή, με την υψηλότερη τιμή");
    if (estimate.landlines > 0)
        text += QStringLiteral(" – ") + locale.toString(estimate.landlines) +
                (estimate.landlines == 1 ? QStringLiteral(" σταθερό τηλέφωνο, που δεν λαμβάνει SMS")
                                         : QStringLiteral(" σταθερά τηλέφωνα, που δεν λαμβάνουν SMS"));
    return text;
}

int tokenMask(const QString &templateText)
{
    // Bit n stands for token n of the list: a template with the name (0) and the greeting (4)
    // gives 1 + 16 = 17.
    int mask = 0;
    for (int token = 0; token < TokenCount; ++token) {
        if (templateText.contains(messagetext::Tokens.at(token)))
            mask |= 1 << token;
    }
    return mask;
}

// Both readers below fetch these columns by position, so a change in their order must be made
// there too. MESSAGEID settles the order of rows with equal MDATE.
const QString QueueStatement = QStringLiteral(
    "SELECT MESSAGEID, CUSTOMERNAME, PHONE, Variable1, Variable2, Variable3 FROM MESSAGES WHERE SENTED=FALSE "
    "ORDER BY MDATE, MESSAGEID");

QList<Recipient> queuedRecipients(Database &db)
{
    QList<Recipient> recipients;
    QSqlQuery query = db.forwardQuery(QueueStatement);
    while (query.next())
        recipients.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    return recipients;
}

QueueCosts costsOf(const QList<Recipient> &recipients)
{
    QueueCosts costs;
    costs.rows.reserve(size_t(recipients.size()));
    for (const Recipient &r : recipients)
        costs.rows.push_back(costOf(r, costs.fullRows));
    return costs;
}

std::optional<QueueCosts> readQueueCosts(Database &db)
{
    QSqlQuery query = db.forwardQuery(QueueStatement);
    // Tells a failed statement from an empty queue, which gives a result with no rows.
    if (!query.isActive())
        return std::nullopt;
    QueueCosts costs;
    while (query.next())
        costs.rows.push_back(costOf({query.value(0).toLongLong(), query.value(1).toString(),
                                     query.value(2).toString(), query.value(3).toString(),
                                     query.value(4).toString(), query.value(5).toString()},
                                    costs.fullRows));
    return costs;
}

void readQueueCostsInBackground(const QString &path, QObject *context,
                                std::function<void(std::optional<QueueCosts>)> done)
{
    // Shared by the worker, which fills it, and the handler, which empties it. The handler is
    // triggered by finished(), after the worker function has returned, so no lock is needed. If
    // the database does not open, it stays empty and `done` receives nothing.
    auto read = std::make_shared<std::optional<QueueCosts>>();
    // The database is opened inside the thread because a Qt SQL connection may be used only by the
    // thread that created it.
    QThread *thread = QThread::create([path, read] {
        Database db;
        if (db.open(path))
            *read = readQueueCosts(db);
    });
    // The connection goes with `context`: a window closed meanwhile gets nothing.
    QObject::connect(thread, &QThread::finished, context,
                     [read, done = std::move(done)] { done(std::move(*read)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void Estimator::setRecipients(QList<Recipient> recipients)
{
    m_recipients = std::move(recipients);
    // Computed from the member, as the parameter has just been moved from.
    m_costs = costsOf(m_recipients);
}

void Estimator::setCosts(QueueCosts costs)
{
    // Recipients of an earlier set would not match the new costs; from here recipients() is empty
    // while rowCount() follows the costs.
    m_recipients.clear();
    m_costs = std::move(costs);
}

Estimate Estimator::estimate(const QString &templateText, const Prices &prices) const
{
    // The template's own weight and how often each placeholder stands in it.
    std::array<int, QueueCosts::Tokens> uses{};
    QString bare = templateText;
    for (int token = 0; token < TokenCount; ++token) {
        // Counted before removal; what is left after the loop is the fixed text shared by the
        // rows.
        uses[size_t(token)] = int(bare.count(messagetext::Tokens.at(token)));
        bare.remove(messagetext::Tokens.at(token));
    }
    const int bareWeight = messagetext::count(bare).characters;

    // Rows per operator and length in SMS, then charged together.
    std::array<QHash<int, int>, OperatorCount> rowsBySms;
    for (const QueueCosts::Row &row : m_costs.rows) {
        int sms = 0;
        if (row.fullRow >= 0) {
            const Recipient &r = m_costs.fullRows.at(row.fullRow);
            sms = messagetext::count(messagetext::personalise(templateText, r.name, r.variable1, r.variable2,
                                                              r.variable3))
                      .messages;
        } else {
            int weight = bareWeight;
            for (int token = 0; token < QueueCosts::Tokens; ++token)
                weight += uses[size_t(token)] * row.weights[size_t(token)];
            // Same rule as messagetext::count(). A bare weight of 100 and a name of weight 30 used
            // twice make 160, hence 1 + 160 / 160 = 2 SMS; 159 would still be 1.
            sms = 1 + weight / messagetext::SmsUnit;
        }
        ++rowsBySms[size_t(row.op)][sms];
    }
    Estimate estimate;
    estimate.recipients = int(m_costs.rows.size());
    for (int op = 0; op < OperatorCount; ++op) {
        // The key is the length in SMS, the value the number of rows with that length.
        for (auto it = rowsBySms[size_t(op)].cbegin(); it != rowsBySms[size_t(op)].cend(); ++it)
            charge(estimate, prices, MobileOperator(op), it.value(), it.key());
    }
    return estimate;
}

Estimate estimateUnpersonalised(const QString &text, const QStringList &phones, const Prices &prices)
{
    Estimate estimate;
    estimate.recipients = int(phones.size());
    // The text is the same for all phones, so it is counted once.
    const int sms = messagetext::count(text).messages;
    for (const QString &phone : phones)
        charge(estimate, prices, operatorOf(phone), 1, sms);
    return estimate;
}

} // namespace orv::costestimate
