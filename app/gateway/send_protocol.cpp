/*
 * Builds the send requests for the gateway, posts them and reads what comes back. A send-window
 * message can take two routes: as pairs that fillEngine() puts into a FormRequestEngine, or as
 * ready bytes from SendWindowBody that SendScriptPoster sends over an open connection. Both carry
 * the same pairs in the same order, so a change to one needs the same change in the other. Replies
 * are sorted by handleSendReply(), which goes by the program-wide SendOrigin, and
 * sendWindowReplyUpdate() turns the text into an id and a status for the queue row.
 */
#include "app/gateway/send_protocol.h"

#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/storage/phone_number.h"
#include "common/clock.h"
#include "common/net/codepage.h"
#include "common/net/formtext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

// Keeps the ASCII digits only, so "+30 697-00" gives "3069700"; digits of other scripts are
// dropped, which QChar::isDigit() would let through.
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
    // Five digits are the country code 30 and the first three of the mobile number, so
    // 306970000000 gives "30697" and Cosmote. Shorter or other numbers match nothing and end as
    // None.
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
    // Landlines and unrecognised numbers take route 11 as well.
    return operatorOf(phone) == MobileOperator::Cosmote ? QStringLiteral("7") : QStringLiteral("11");
}

QString sendWindowDelayUntil(const QDate &date, const QString &hour, const QString &minute)
{
    // QString::arg reads "%20" as place marker 20. The five values fill markers 1 to 5, so it
    // survives as the escaped blank. Hour and minute go in together, so that a "%" in the hour is
    // not taken for a marker. 5 March 2024 with "9" and "5" gives "5/3/2024%209:5:00": apart from
    // the year, nothing is padded.
    return QStringLiteral("%1/%2/%3%20%4:%5:00")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(hour.trimmed(), minute.trimmed());
}

static bool scheduledInFuture(const SendWindowRequest &request)
{
    // A missing date, or an hour or minute that is not a number, counts as not scheduled, and the
    // message then goes without DelayUntil.
    if (!request.scheduled || !request.date.isValid())
        return false;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = request.hour.trimmed().toInt(&hourOk);
    const int minute = request.minute.trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return false;
    // The remainders keep the time in range: hour "24" is compared as 00:00 of the same date.
    const QDateTime at(request.date, QTime(hour % 24, minute % 60));
    return at > Clock::currentDateTime();
}

// The account values are form-encoded, so "&", "=", "%", "+" or a blank in them reach the gateway
// as typed; the engine posts values as given.
SendPairs sendWindowPairs(const SendWindowRequest &request)
{
    // The overload called below reads just these four fields of the snapshot; name and password
    // come from the request.
    AccountSnapshot flags;
    flags.cosmoteGr = state::CosmoteGr;
    flags.vodafoneGr = state::VodafoneGr;
    flags.qGr = state::QGr;
    flags.provider = state::AccountProvider;
    return sendWindowPairs(request, flags);
}

// From and Message are passed on as given, while name and password are encoded here. Values may be
// empty, such as DelayUntil for an unscheduled message: the engine does not post blank pairs.
// Validity is given in hours and sent in minutes, so 48 becomes "2880".
SendPairs sendWindowPairs(const SendWindowRequest &request, const AccountSnapshot &account)
{
    // Read once, so the date and the time in the stamp belong to the same moment even around
    // midnight.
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

namespace {

// "name=value" in Windows-1253, or nothing when the value is blank (such a pair is not posted).
QByteArray encodedPair(QLatin1String name, const QString &value)
{
    if (value.trimmed().isEmpty())
        return {};
    return QByteArray(name.data(), name.size()) + '=' + codepage::toWindows1253(value);
}

// Appends pairs already joined, with "&" between them and the body so far.
void appendPairs(QByteArray &body, const QByteArray &pairs)
{
    // Skipping empty parts here keeps a blank value from leaving "&&" or a leading "&" in the
    // body.
    if (pairs.isEmpty())
        return;
    if (!body.isEmpty())
        body += '&';
    body += pairs;
}

QByteArray joined(std::initializer_list<QByteArray> pairs)
{
    QByteArray out;
    for (const QByteArray &pair : pairs)
        appendPairs(out, pair);
    return out;
}

// Two digits of `value` at `out`.
void putTwoDigits(char *out, int value)
{
    // 7 gives "07". The tens are taken modulo 10, so the result stays one digit each.
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
}

// "yyyyMMddHHmmss" of `now`, as QDateTime::toString writes those two forms one after the other.
QByteArray stampOf(const QDateTime &now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    // The quick path writes the year as two halves, 2024 as 20 and 24, which works for four-digit
    // years; other dates go through toString.
    if (!date.isValid() || !time.isValid() || date.year() < 1000 || date.year() > 9999)
        return (now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"))).toLatin1();
    char digits[14];
    putTwoDigits(digits, date.year() / 100);
    putTwoDigits(digits + 2, date.year() % 100);
    putTwoDigits(digits + 4, date.month());
    putTwoDigits(digits + 6, date.day());
    putTwoDigits(digits + 8, time.hour());
    putTwoDigits(digits + 10, time.minute());
    putTwoDigits(digits + 12, time.second());
    return QByteArray(digits, sizeof digits);
}

} // namespace

// Encodes once what is the same for each message of a run. rowPart() then adds what depends on the
// row, and finish() what depends on the moment of posting. The parts are split where the pair
// order needs them: head, row values, rid, delay, tail, stamp.
SendWindowBody::SendWindowBody(const SendWindowRequest &common, const AccountSnapshot &account)
{
    const QString username = net::encodeFormText(common.username);
    m_head = joined({encodedPair(QLatin1String("Userid"), username),
                     encodedPair(QLatin1String("Password"), net::encodeFormText(common.password))});
    m_rid = encodedPair(QLatin1String("rid"), username);
    if (common.scheduled && common.date.isValid()) {
        bool hourOk = false;
        bool minuteOk = false;
        const int hour = common.hour.trimmed().toInt(&hourOk);
        const int minute = common.minute.trimmed().toInt(&minuteOk);
        // Stays unset for an unscheduled message or an unreadable time, with the same rules as
        // scheduledInFuture().
        if (hourOk && minuteOk)
            m_delayAt = QDateTime(common.date, QTime(hour % 24, minute % 60));
    }
    // Built in each case, but finish() uses it only when m_delayAt is set.
    m_delay = encodedPair(QLatin1String("DelayUntil"), sendWindowDelayUntil(common.date, common.hour, common.minute));
    m_tail = joined({encodedPair(QLatin1String("cosmote_gr"), account.cosmoteGr),
                     encodedPair(QLatin1String("vodafone_gr"), account.vodafoneGr),
                     encodedPair(QLatin1String("q_gr"), account.qGr),
                     encodedPair(QLatin1String("validity"), QString::number(common.validityHours * 60)),
                     encodedPair(QLatin1String("mGUI"), account.provider)});
    m_stampUser = codepage::toWindows1253(net::encodeFormText(common.username.trimmed()));
}

// Does not look at the clock, so the result can be prepared ahead of the post and completed by
// finish() later.
QByteArray SendWindowBody::rowPart(const QString &from, const QString &phone, const QString &message) const
{
    return joined({m_head, encodedPair(QLatin1String("From"), from),
                   encodedPair(QLatin1String("To"), normalisePhoneNumber(phone).gatewayDigits()),
                   encodedPair(QLatin1String("Message"), message), encodedPair(QLatin1String("route"), routeOf(phone)),
                   m_rid});
}

QByteArray SendWindowBody::finish(const QByteArray &rowPart, const QDateTime &now) const
{
    QByteArray body;
    // The spare 40 bytes cover "SMSDriverDelivery=" with 18, the stamp with 14 and up to three
    // "&", 35 in all.
    body.reserve(rowPart.size() + m_delay.size() + m_tail.size() + m_stampUser.size() + 40);
    body += rowPart;
    // Decided at the time of posting: a schedule that has passed while the row waited goes out
    // without DelayUntil.
    if (m_delayAt && *m_delayAt > now)
        appendPairs(body, m_delay);
    appendPairs(body, m_tail);
    const QByteArray stamp = stampOf(now) + m_stampUser;
    if (!stamp.trimmed().isEmpty())
        appendPairs(body, "SMSDriverDelivery=" + stamp);
    return body;
}

// Works out the request target once, for use by each post. The connection is not owned and must
// outlive the poster. With a null connection, or when no request can be opened, the target stays
// empty and post() answers InvalidAddress.
SendScriptPoster::SendScriptPoster(net::HttpConnection *connection) : m_connection(connection)
{
    if (!connection)
        return;
    // The address HttpRequest works out for a post to the send script.
    if (const auto request = net::HttpRequest::open(*connection, "POST", SendScript)) {
        // Leaves the path and query, the form in which a request names its target to the server.
        m_target = request->url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (m_target.isEmpty())
            m_target = "/";
    }
}

net::Reply SendScriptPoster::post(const QByteArray &body) const
{
    if (!m_connection || m_target.isEmpty()) {
        net::Reply reply;
        reply.failure = net::Failure::InvalidAddress;
        return reply;
    }
    return m_connection->exchange("POST", m_target, QStringLiteral("application/x-www-form-urlencoded"), body);
}

QString quickDelayUntil(const QDate &date, const QString &hour, const QString &minute, bool withSeconds)
{
    // Unlike the send window's form, day and month have two digits and the seconds are optional: 5
    // March 2024 with "9" and "05" gives "05/03/2024%209:05", or "05/03/2024%209:05:0" with
    // seconds.
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("%20") + hour + QLatin1Char(':') + minute +
           (withSeconds ? QStringLiteral(":0") : QString());
}

SendPairs quickSendPairs(const QuickSendRequest &request)
{
    // The recipient goes out as given, without the normalising that the send window does, so the
    // caller supplies it in the gateway's form.
    return {
        {QStringLiteral("Userid"), net::encodeFormText(request.username)},
        {QStringLiteral("Password"), net::encodeFormText(request.password)},
        {QStringLiteral("From"), request.from},       {QStringLiteral("To"), request.to},
        {QStringLiteral("Message"), request.message}, {QStringLiteral("DelayUntil"), request.delayUntil},
    };
}

net::Reply postSendRequest(net::HttpConnection &connection, const QString &body)
{
    // Makes a poster for this one call, so the target is worked out each time; work with many
    // posts can keep one SendScriptPoster instead.
    return SendScriptPoster(&connection).post(codepage::toWindows1253(body));
}

void fillEngine(FormRequestEngine &engine, const SendPairs &pairs)
{
    // Clearing first removes the preset "mailtext" and the fields of an earlier, longer request,
    // which would otherwise be posted again. Pairs beyond the engine's 30 fields are dropped; a
    // send-window message has 14.
    engine.clearPairs();
    for (int i = 0; i < pairs.size() && i < FormRequestEngine::kPairCount; ++i) {
        engine.setTxtName(i, pairs[i].first);
        engine.setTxtValue(i, pairs[i].second);
    }
}

// Characters `length` from position `start` (counted from 1); a piece past the end stops there.
static QString piece(const QString &text, int start, int length = -1)
{
    // piece("OK 12345", 4, 10) gives "12345". A length of -1 takes the rest of the text.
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
    // "OK 123 Credits 7" gives "OK 123 " with its trailing blank, which replyIdOf() trims.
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
    // Blanks inside the number go too, so "12 345-x" reads as 12345.
    compact.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(compact);
    if (!match.hasMatch())
        return QStringLiteral("0");
    const double value = match.captured().toDouble();
    // Whole numbers are written without a fraction or exponent, and leading zeros are lost: "0012"
    // gives "12". The caller passes at most 13 characters, so the value fits a qint64.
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
    // Takes what lies between the fifth character and the first dash: "Dlvr 12345-ok<html>" gives
    // "Dlvr12345". A dash earlier than that gives an empty piece; without max() the negative
    // length would mean the rest of the text.
    return QStringLiteral("Dlvr") + head.mid(5, std::max<qsizetype>(0, dash - 5)).trimmed();
}

// Tests the reply for known words, without regard to case, and cuts the id out at a fixed position
// for each form. The order decides: longer or stricter forms come before those they contain, "OK:"
// before "OK", and "ID=" and "MessageID" before a plain "ID". A new form must be placed with that
// in mind.
std::optional<SendRowUpdate> sendWindowReplyUpdate(const QString &r, const QString &timGr)
{
    const bool shortHandling = timGr.compare(QLatin1String("OXI"), Qt::CaseInsensitive) == 0;
    QString fallback;
    if (shortHandling)
        fallback = QStringLiteral("0");
    else if (has(r, QLatin1String("OK")))
        fallback = piece(r, 4, 10);

    // With "OXI" the id is "0" whatever the reply holds, and the presence of "Ok" alone decides
    // the status; none of the tests below run.
    if (shortHandling)
        return SendRowUpdate{true, QStringLiteral("0"),
                             has(r, QLatin1String("Ok")) ? QStringLiteral("Success") : QStringLiteral("Πρόβλημα")};
    // Comes before the other words, so a reply holding both "ERR" and an id counts as an error.
    // Its text becomes the status up to 255 characters; a longer one is replaced by the general
    // word.
    if (has(r, QLatin1String("ERR")))
        return SendRowUpdate{false, fallback, r.size() <= 255 ? r : QStringLiteral("Πρόβλημα")};

    const bool token = has(r, QLatin1String("SW")) || has(r, QLatin1String("1701")) || has(r, QLatin1String("ID")) ||
                       has(r, QLatin1String("Ok")) || has(r, QLatin1String("LG")) || r.startsWith(QLatin1Char('2'));
    // Without a known word there is no "OK" either, so fallback is empty and the id becomes a
    // single blank.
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
    // Skips the code and one separator: "1701:1234567890123" gives the 13 characters after the
    // colon.
    if (has(r, QLatin1String("1701")))
        return SendRowUpdate{true, piece(r, 6, 13), QStringLiteral("Success")};
    // "SW:12 345" gives "12345", and "0" when no number follows.
    if (has(r, QLatin1String("SW")))
        return SendRowUpdate{true, leadingNumber(piece(r, 4, 13)), QStringLiteral("Unknown")};
    if (begins(r, QLatin1String("Dlvr"))) {
        const std::optional<QString> id = dlvrId(r);
        // Without a dash there is no id to take, so the row is left unchanged.
        if (!id)
            return std::nullopt;
        return SendRowUpdate{true, *id, QStringLiteral("Unknown")};
    }
    // Reached by replies that start with "2" or hold "Ok" further in. Without "Ok" the fallback,
    // and so the id, is empty.
    return SendRowUpdate{true, fallback, QStringLiteral("Undefined")};
}

std::optional<SendRowUpdate> handleSendReply(const QString &reply)
{
    // The engine calls this from inside its post, so SendOrigin must be set before the click.
    // Quick sends leave their id in the program-wide state and return no row update; with None the
    // reply is ignored.
    switch (state::SendOrigin) {
    case SendOrigin::QuickSingle: state::QuickReplyId = replyIdOf(reply); return std::nullopt;
    case SendOrigin::QuickList: state::ListReplyId = replyIdOf(reply); return std::nullopt;
    case SendOrigin::SendWindowRun: return sendWindowReplyUpdate(reply, state::TimGr);
    case SendOrigin::None: break;
    }
    return std::nullopt;
}

} // namespace orv
