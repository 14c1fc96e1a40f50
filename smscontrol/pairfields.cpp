/*
 * Fills the eight name/value fields for each operation and turns them into the text a request
 * posts. The write functions change the fields in place, countingPairs picks those with both a
 * name and a value, and FormPairList keeps them in order and joins them.
 */
#include "smscontrol/pairfields.h"

#include "common/net/formtext.h"

#include <algorithm>

namespace orv::sms {

PairFields freshPairFields()
{
    PairFields fields;
    fields[0].name = QStringLiteral("mailtext");
    return fields;
}

// The account values are form-encoded, so any character in them reaches the gateway as typed.
void writeSendSmsPairs(PairFields &fields, const MessageProperties &p)
{
    const QString userName = net::encodeFormText(p.userName);
    fields = {{{QStringLiteral("userid"), userName},
               {QStringLiteral("Password"), net::encodeFormText(p.password)},
               {QStringLiteral("from"), p.from},
               {QStringLiteral("to"), p.to},
               {QStringLiteral("message"), p.message},
               {QStringLiteral("rid"), userName},
               {QStringLiteral("validity"), p.validity},
               {QStringLiteral("Scheduled"), p.scheduled}}};
}

void writeGetBalancePairs(PairFields &fields, const MessageProperties &p)
{
    // Pairs 2 to 7 are left alone, so a balance request after a send still carries the send's
    // non-blank pairs from there.
    fields[0] = {QStringLiteral("username"), net::encodeFormText(p.userName)};
    fields[1] = {QStringLiteral("Password"), net::encodeFormText(p.password)};
}

void writeViewStatusPairs(PairFields &fields, const QString &msgId)
{
    fields[0] = {QStringLiteral("msgid"), net::encodeFormText(msgId)};
}

bool pairCounts(const Pair &pair)
{
    // Trimming serves the test alone; the pair itself is not changed.
    return !pair.name.trimmed().isEmpty() && !pair.value.trimmed().isEmpty();
}

bool FormPairList::add(const QString &name, const QString &value)
{
    // The match is exact, so "Password" and "password" count as two names.
    const bool present =
        std::any_of(m_pairs.cbegin(), m_pairs.cend(), [&name](const Pair &pair) { return pair.name == name; });
    if (present)
        return false;
    m_pairs.append({name, value});
    return true;
}

QString FormPairList::queryString() const
{
    QString query;
    for (const Pair &pair : m_pairs) {
        // Each pair adds at least "=", so the query is empty only before the first one.
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += pair.name + QLatin1Char('=') + pair.value;
    }
    return query;
}

FormPairList countingPairs(const PairFields &fields)
{
    FormPairList list;
    for (const Pair &pair : fields) {
        // The result of add is not needed: when two fields share a name, the lower index wins.
        if (pairCounts(pair))
            list.add(pair.name, pair.value);
    }
    return list;
}

} // namespace orv::sms
