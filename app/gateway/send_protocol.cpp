#include "app/gateway/send_protocol.h"

#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/storage/phone_number.h"
#include "common/clock.h"
#include "common/net/formtext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

QString phoneDigits(const QString &phone)
{
    QString digits;
    digits.reserve(phone.size());
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

MobileOperator operatorOf(const QString &phone)
{
    const PhoneNumber number = normalisePhoneNumber(phone);
    if (number.isGreekLandline())
        return MobileOperator::Landline;
    const QString start = number.gatewayDigits().left(5);
    if (start == QLatin1String("30697"))
        return MobileOperator::Cosmote;
    if (start == QLatin1String("30693"))
        return MobileOperator::Wind;
    if (start == QLatin1String("30694"))
        return MobileOperator::Vodafone;
    if (start == QLatin1String("30699"))
        return MobileOperator::Q;
    return MobileOperator::None;
}

QString routeOf(const QString &phone)
{
    return operatorOf(phone) == MobileOperator::Cosmote ? QStringLiteral("7") : QStringLiteral("11");
}

QString sendWindowDelayUntil(const QDate &date, const QString &hour, const QString &minute)
{
    return QStringLiteral("%1/%2/%3%20%4:%5:00")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(hour.trimmed(), minute.trimmed());
}

static bool scheduledInFuture(const SendWindowRequest &request)
{
    if (!request.scheduled || !request.date.isValid())
        return false;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = request.hour.trimmed().toInt(&hourOk);
    const int minute = request.minute.trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return false;
    const QDateTime at(request.date, QTime(hour % 24, minute % 60));
    return at > Clock::currentDateTime();
}

// The account values are form-encoded, so "&", "=", "%", "+" or a blank in them reach the gateway
// as typed; the engine posts values as given.
SendPairs sendWindowPairs(const SendWindowRequest &request)
{
    AccountSnapshot flags;
    flags.cosmoteGr = state::CosmoteGr;
    flags.vodafoneGr = state::VodafoneGr;
    flags.qGr = state::QGr;
    flags.provider = state::AccountProvider;
    return sendWindowPairs(request, flags);
}

SendPairs sendWindowPairs(const SendWindowRequest &request, const AccountSnapshot &account)
{
    const QDateTime now = Clock::currentDateTime();
    const QString username = net::encodeFormText(request.username);
    return {
        {QStringLiteral("Userid"), username},
        {QStringLiteral("Password"), net::encodeFormText(request.password)},
        {QStringLiteral("From"), request.from},
        {QStringLiteral("To"), normalisePhoneNumber(request.phone).gatewayDigits()},
        {QStringLiteral("Message"), request.message},
        {QStringLiteral("route"), routeOf(request.phone)},
        {QStringLiteral("rid"), username},
        {QStringLiteral("DelayUntil"),
         scheduledInFuture(request) ? sendWindowDelayUntil(request.date, request.hour, request.minute) : QString()},
        {QStringLiteral("cosmote_gr"), account.cosmoteGr},
        {QStringLiteral("vodafone_gr"), account.vodafoneGr},
        {QStringLiteral("q_gr"), account.qGr},
        {QStringLiteral("validity"), QString::number(request.validityHours * 60)},
        {QStringLiteral("mGUI"), account.provider},
        {QStringLiteral("SMSDriverDelivery"), now.toString(QStringLiteral("yyyyMMdd")) +
                                                  now.toString(QStringLiteral("HHmmss")) +
                                                  net::encodeFormText(request.username.trimmed())},
    };
}

QString quickDelayUntil(const QDate &date, const QString &hour, const QString &minute, bool withSeconds)
{
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("%20") + hour + QLatin1Char(':') + minute +
           (withSeconds ? QStringLiteral(":0") : QString());
}

SendPairs quickSendPairs(const QuickSendRequest &request)
{
    return {
        {QStringLiteral("Userid"), net::encodeFormText(request.username)},
        {QStringLiteral("Password"), net::encodeFormText(request.password)},
        {QStringLiteral("From"), request.from},       {QStringLiteral("To"), request.to},
        {QStringLiteral("Message"), request.message}, {QStringLiteral("DelayUntil"), request.delayUntil},
    };
}

net::Reply postSendRequest(net::HttpConnection &connection, const QString &body)
{
    const auto request = net::HttpRequest::open(connection, "POST", SendScript);
    if (!request) {
        net::Reply reply;
        reply.failure = net::Failure::InvalidAddress;
        return reply;
    }
    request->send(QStringLiteral("application/x-www-form-urlencoded"), body);
    return request->reply();
}

void fillEngine(FormRequestEngine &engine, const SendPairs &pairs)
{
    engine.clearPairs();
    for (int i = 0; i < pairs.size() && i < FormRequestEngine::kPairCount; ++i) {
        engine.setTxtName(i, pairs[i].first);
        engine.setTxtValue(i, pairs[i].second);
    }
}

// Characters `length` from position `start` (counted from 1); a piece past the end stops there.
static QString piece(const QString &text, int start, int length = -1)
{
    return text.mid(start - 1, length);
}

static bool has(const QString &text, QLatin1String token)
{
    return text.contains(token, Qt::CaseInsensitive);
}

static bool begins(const QString &text, QLatin1String token)
{
    return text.startsWith(token, Qt::CaseInsensitive);
}

static QString beforeCredits(const QString &reply)
{
    const qsizetype at = reply.indexOf(QLatin1String("Credits"), 0, Qt::CaseInsensitive);
    return at < 0 ? reply : reply.left(at);
}

QString replyIdOf(const QString &reply)
{
    return beforeCredits(reply).trimmed();
}

// The leading number of a text, blanks ignored, 0 when there is none.
static QString leadingNumber(const QString &text)
{
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(compact);
    if (!match.hasMatch())
        return QStringLiteral("0");
    const double value = match.captured().toDouble();
    if (value == double(qint64(value)) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// The id of a reply whose first part up to "<html>" runs "Dlvr", some text and "-"; nothing without "-".
static std::optional<QString> dlvrId(const QString &reply)
{
    const qsizetype html = reply.indexOf(QLatin1String("<html>"), 0, Qt::CaseInsensitive);
    const QString head = html < 0 ? reply : reply.left(html);
    const qsizetype dash = head.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    return QStringLiteral("Dlvr") + head.mid(5, std::max<qsizetype>(0, dash - 5)).trimmed();
}

std::optional<SendRowUpdate> sendWindowReplyUpdate(const QString &r, const QString &timGr)
{
    const bool shortHandling = timGr.compare(QLatin1String("OXI"), Qt::CaseInsensitive) == 0;
    QString fallback;
    if (shortHandling)
        fallback = QStringLiteral("0");
    else if (has(r, QLatin1String("OK")))
        fallback = piece(r, 4, 10);

    if (shortHandling)
        return SendRowUpdate{true, QStringLiteral("0"),
                             has(r, QLatin1String("Ok")) ? QStringLiteral("Success") : QStringLiteral("Πρόβλημα")};
    if (has(r, QLatin1String("ERR")))
        return SendRowUpdate{false, fallback, r.size() <= 255 ? r : QStringLiteral("Πρόβλημα")};

    const bool token = has(r, QLatin1String("SW")) || has(r, QLatin1String("1701")) || has(r, QLatin1String("ID")) ||
                       has(r, QLatin1String("Ok")) || has(r, QLatin1String("LG")) || r.startsWith(QLatin1Char('2'));
    if (!token)
        return SendRowUpdate{false, fallback + QLatin1Char(' '), QStringLiteral("Πρόβλημα")};

    if (begins(r, QLatin1String("OK:")))
        return SendRowUpdate{true, beforeCredits(r), QStringLiteral("Scheduled")};
    if (begins(r, QLatin1String("OK")))
        return SendRowUpdate{true, beforeCredits(r), QStringLiteral("Undefined")};
    if (begins(r, QLatin1String("ID=")))
        return SendRowUpdate{true, piece(r, 4), QStringLiteral("Sent")};
    if (has(r, QLatin1String("MessageID")))
        return SendRowUpdate{true, piece(r, 16, 12), QStringLiteral("Queued")};
    if (has(r, QLatin1String("SUCCESS")))
        return SendRowUpdate{true, piece(r, 16, 11), QStringLiteral("Αναμονή")};
    if (has(r, QLatin1String("ID")))
        return SendRowUpdate{true, piece(r, 5, 32), QStringLiteral("Άγνωστο")};
    if (has(r, QLatin1String("LG")))
        return SendRowUpdate{true, piece(r, 5, 13), QStringLiteral("Success")};
    if (has(r, QLatin1String("1701")))
        return SendRowUpdate{true, piece(r, 6, 13), QStringLiteral("Success")};
    if (has(r, QLatin1String("SW")))
        return SendRowUpdate{true, leadingNumber(piece(r, 4, 13)), QStringLiteral("Unknown")};
    if (begins(r, QLatin1String("Dlvr"))) {
        const std::optional<QString> id = dlvrId(r);
        if (!id)
            return std::nullopt;
        return SendRowUpdate{true, *id, QStringLiteral("Unknown")};
    }
    return SendRowUpdate{true, fallback, QStringLiteral("Undefined")};
}

std::optional<SendRowUpdate> handleSendReply(const QString &reply)
{
    switch (state::SendOrigin) {
    case SendOrigin::QuickSingle: state::QuickReplyId = replyIdOf(reply); return std::nullopt;
    case SendOrigin::QuickList: state::ListReplyId = replyIdOf(reply); return std::nullopt;
    case SendOrigin::SendWindowRun: return sendWindowReplyUpdate(reply, state::TimGr);
    case SendOrigin::None: break;
    }
    return std::nullopt;
}

} // namespace orv
