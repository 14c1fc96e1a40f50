#pragma once

#include <QList>
#include <QString>

#include <array>

namespace orv::sms {

// One name/value field pair of the control's surface.
struct Pair
{
    QString name;
    QString value;
    bool operator==(const Pair &) const = default;
};

inline constexpr int kPairCount = 8;
using PairFields = std::array<Pair, kPairCount>;

// The fields of a new control: all empty but name 0, which holds "mailtext".
PairFields freshPairFields();

// The control's text properties that the three operations write into the fields.
struct MessageProperties
{
    QString userName;
    QString password;
    QString from;
    QString to;
    QString message;
    QString validity;
    QString scheduled;
};

// The send request overwrites all eight pairs.
void writeSendSmsPairs(PairFields &fields, const MessageProperties &properties);
// The balance request writes pairs 0 and 1 only; the others keep what an earlier operation left.
void writeGetBalancePairs(PairFields &fields, const MessageProperties &properties);
// The status request writes pair 0 only.
void writeViewStatusPairs(PairFields &fields, const QString &msgId);

// A pair counts when both name and value are non-blank after trimming.
bool pairCounts(const Pair &pair);

// The ordered pairs of one request. Names are unique, compared exactly; a second pair with a
// name already present is refused.
class FormPairList
{
public:
    bool add(const QString &name, const QString &value);
    void clear() { m_pairs.clear(); }
    bool isEmpty() const { return m_pairs.isEmpty(); }
    const QList<Pair> &pairs() const { return m_pairs; }
    // name=value joined by "&", in insertion order, nothing encoded.
    QString queryString() const;

private:
    QList<Pair> m_pairs;
};

// The pair list a request posts from the fields: every counting pair, untrimmed, in index order.
FormPairList countingPairs(const PairFields &fields);

} // namespace orv::sms
