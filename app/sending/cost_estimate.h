#pragma once

#include "app/gateway/send_protocol.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>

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

// Estimates a template over a fixed set of recipients. The recipients are grouped once by the
// values each placeholder set reads, so a new text costs one personalisation per distinct
// group instead of one per recipient.
class Estimator final
{
public:
    void setRecipients(QList<Recipient> recipients);
    const QList<Recipient> &recipients() const { return m_recipients; }
    Estimate estimate(const QString &templateText, const Prices &prices) const;

private:
    static constexpr int OperatorCount = 6; // MobileOperator values
    // Recipients that share the values the template uses, counted per operator.
    struct Group
    {
        int representative = 0; // index into m_recipients
        std::array<int, OperatorCount> perOperator{};
    };
    const QList<Group> &groupsFor(int tokenMask) const;

    QList<Recipient> m_recipients;
    QList<MobileOperator> m_operators;
    std::array<int, 4> m_bringsIn{}; // per placeholder: the placeholders its values hold
    mutable QHash<int, QList<Group>> m_groups; // by the set of placeholders used
};

// A text sent as it is (the quick send does not personalise) to each of `phones`.
Estimate estimateUnpersonalised(const QString &text, const QStringList &phones, const Prices &prices);

// The placeholders a template uses, one bit per token in messagetext::Tokens order.
int tokenMask(const QString &templateText);

} // namespace costestimate
} // namespace orv
