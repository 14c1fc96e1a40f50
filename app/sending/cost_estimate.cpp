#include "app/sending/cost_estimate.h"

#include "app/gateway/programstate.h"
#include "app/sending/message_text.h"
#include "app/storage/database.h"

#include <QSqlQuery>

#include <algorithm>

namespace orv::costestimate {

namespace {
constexpr int TokenCount = 4;

const QString &fieldOf(const Recipient &recipient, int token)
{
    switch (token) {
    case 0: return recipient.name;
    case 1: return recipient.variable1;
    case 2: return recipient.variable2;
    default: return recipient.variable3;
    }
}

// The tokens a value brings in when it is put into the text: a name may hold a variable
// placeholder, which the later replacements then fill.
int tokensInside(const QString &value)
{
    return value.contains(u'|') ? tokenMask(value) : 0;
}

// Adds `rows` recipients of one operator whose message is `sms` SMS long.
void charge(Estimate &estimate, const Prices &prices, MobileOperator op, int rows, int sms)
{
    if (op == MobileOperator::Landline) {
        estimate.landlines += rows;
        return;
    }
    const double known = prices.of(op);
    estimate.sms += qint64(sms) * rows;
    estimate.cost += (known > 0 ? known : prices.highest()) * sms * rows;
    if (known <= 0)
        estimate.unpriced += rows;
}
} // namespace

Prices Prices::current()
{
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
    int mask = 0;
    for (int token = 0; token < TokenCount; ++token) {
        if (templateText.contains(messagetext::Tokens.at(token)))
            mask |= 1 << token;
    }
    return mask;
}

QList<Recipient> queuedRecipients(Database &db)
{
    QList<Recipient> recipients;
    QSqlQuery query = db.query(QStringLiteral("SELECT MESSAGEID, CUSTOMERNAME, PHONE, Variable1, Variable2, Variable3 "
                                              "FROM MESSAGES WHERE SENTED=FALSE ORDER BY MDATE, MESSAGEID"));
    while (query.next())
        recipients.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    return recipients;
}

void Estimator::setRecipients(QList<Recipient> recipients)
{
    m_recipients = std::move(recipients);
    m_operators.clear();
    m_operators.reserve(m_recipients.size());
    m_bringsIn = {};
    for (const Recipient &recipient : std::as_const(m_recipients)) {
        m_operators.append(operatorOf(recipient.phone));
        for (int token = 0; token < TokenCount; ++token)
            m_bringsIn[token] |= tokensInside(fieldOf(recipient, token));
    }
    m_groups.clear();
}

const QList<Estimator::Group> &Estimator::groupsFor(int mask) const
{
    auto found = m_groups.constFind(mask);
    if (found != m_groups.constEnd())
        return *found;

    QList<Group> groups;
    QHash<QString, int> byKey;
    byKey.reserve(m_recipients.size());
    QString key;
    for (int i = 0; i < m_recipients.size(); ++i) {
        // The used values joined by a separator no typed value holds.
        key.clear();
        for (int token = 0; token < TokenCount; ++token) {
            if (mask & (1 << token))
                key += fieldOf(m_recipients.at(i), token) + QChar(0x1F);
        }
        auto at = byKey.constFind(key);
        if (at == byKey.constEnd()) {
            at = byKey.insert(key, int(groups.size()));
            groups.append(Group{i, {}});
        }
        ++groups[*at].perOperator[int(m_operators.at(i))];
    }
    return *m_groups.insert(mask, groups);
}

Estimate Estimator::estimate(const QString &templateText, const Prices &prices) const
{
    // The values a placeholder brings in may hold further placeholders: those decide too.
    int mask = tokenMask(templateText);
    for (int grown = -1; grown != mask;) {
        grown = mask;
        for (int token = 0; token < TokenCount; ++token) {
            if (mask & (1 << token))
                mask |= m_bringsIn[token];
        }
    }

    Estimate estimate;
    estimate.recipients = int(m_recipients.size());
    const int plainSms = messagetext::count(templateText).messages;
    for (const Group &group : groupsFor(mask)) {
        int sms = plainSms;
        if (mask != 0) {
            const Recipient &r = m_recipients.at(group.representative);
            sms = messagetext::count(messagetext::personalise(templateText, r.name, r.variable1, r.variable2,
                                                              r.variable3))
                      .messages;
        }
        for (int op = 0; op < OperatorCount; ++op) {
            if (group.perOperator[op] > 0)
                charge(estimate, prices, MobileOperator(op), group.perOperator[op], sms);
        }
    }
    return estimate;
}

Estimate estimateUnpersonalised(const QString &text, const QStringList &phones, const Prices &prices)
{
    Estimate estimate;
    estimate.recipients = int(phones.size());
    const int sms = messagetext::count(text).messages;
    for (const QString &phone : phones)
        charge(estimate, prices, operatorOf(phone), 1, sms);
    return estimate;
}

} // namespace orv::costestimate
