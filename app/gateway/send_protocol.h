#pragma once

#include "app/gateway/account_snapshot.h"
#include "common/net/http.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orv {

class FormRequestEngine;

// The name/value pairs of one send request, in the order they are posted.
using SendPairs = QList<QPair<QString, QString>>;

// Landline: a Greek fixed line (2x), which receives no SMS and has no price.
enum class MobileOperator { None, Cosmote, Wind, Vodafone, Q, Landline };

// The digits of a phone number alone (plus sign, blanks and anything else dropped).
QString phoneDigits(const QString &phone);
// The operator of a number by the first five digits of its normal form: 30697 Cosmote, 30693 Wind,
// 30694 Vodafone, 30699 Q; a Greek fixed line is Landline, a number without a normal form None.
MobileOperator operatorOf(const QString &phone);
// "7" for a Cosmote number, "11" for every other.
QString routeOf(const QString &phone);

// One queued row of a send-window run.
struct SendWindowRequest
{
    QString username;       // setting Username
    QString password;       // setting Password
    QString from;           // sender, already escaped
    QString phone;          // the row's PHONE; "To" is its normal form (an invalid one is never posted)
    QString message;        // personalised and escaped text
    bool scheduled = false; // "Αποστολή την" chosen
    QDate date;             // chosen date
    QString hour;           // hour box text
    QString minute;         // minute box text
    int validityHours = 12;
};

// The 14 pairs of a send-window request, with the account flags and provider of `account`;
// "DelayUntil" only when the chosen moment lies after now (orv::Clock).
SendPairs sendWindowPairs(const SendWindowRequest &request, const AccountSnapshot &account);
// The same with the program's flags as they are now (window's thread only).
SendPairs sendWindowPairs(const SendWindowRequest &request);
// "d/m/yyyy%20hh:mm:00" (hour and minute trimmed, no leading zeros in the date).
QString sendWindowDelayUntil(const QDate &date, const QString &hour, const QString &minute);

// The body of a send-window request, as Windows-1253 bytes equal to those of
// formQuery(sendWindowPairs(...)), with the pairs that are the same for every row of a run
// (account, validity, flags, provider, the schedule's value) encoded once. A row's body is built in
// two steps: rowPart() with its sender, number and text ahead of its turn, then finish() with the
// clock at the moment it is posted (the schedule lapses at its moment, the stamp is the post's).
class SendWindowBody final
{
public:
    // `common` gives the account, schedule and validity; its from, phone and message are unused.
    SendWindowBody(const SendWindowRequest &common, const AccountSnapshot &account);

    // Userid to rid for one row: `from` and `message` already escaped, `phone` as in the request.
    QByteArray rowPart(const QString &from, const QString &phone, const QString &message) const;
    // The whole body: the row part, then DelayUntil while `now` is before the chosen moment, the
    // flags, validity and provider, and the stamp of `now`.
    QByteArray finish(const QByteArray &rowPart, const QDateTime &now) const;

private:
    QByteArray m_head;       // Userid and Password
    QByteArray m_rid;        // rid
    std::optional<QDateTime> m_delayAt; // the chosen moment, when one was chosen and can be formed
    QByteArray m_delay;      // DelayUntil
    QByteArray m_tail;       // cosmote_gr, vodafone_gr, q_gr, validity, mGUI
    QByteArray m_stampUser;  // the trimmed, encoded username after the stamp's digits
};

// Posts send-request bodies to the send script on one connection, with the request's address
// worked out once instead of per post.
class SendScriptPoster final
{
public:
    explicit SendScriptPoster(net::HttpConnection *connection);
    // `body` in Windows-1253 (SendWindowBody). Failure::InvalidAddress without a usable connection.
    net::Reply post(const QByteArray &body) const;

private:
    net::HttpConnection *m_connection;
    QByteArray m_target; // empty: the address cannot be used
};

struct QuickSendRequest
{
    QString username;
    QString password;
    QString from;       // as typed
    QString to;         // as prepared by the quick send
    QString message;    // escaped text
    QString delayUntil; // empty: at once (see quickDelayUntil)
};
// Userid, Password, From, To, Message and, when scheduled, DelayUntil.
SendPairs quickSendPairs(const QuickSendRequest &request);
// "dd/mm/yyyy%20" + hour + ":" + minute, then ":0" for a single send (`withSeconds`).
QString quickDelayUntil(const QDate &date, const QString &hour, const QString &minute, bool withSeconds);

// The send script of every send request.
inline const QString SendScript = QStringLiteral("/sms/halberd.asp");
// Posts one send request's form body (formQuery of its pairs) to the send script, as the engine
// posts it, on a connection of the caller's thread.
net::Reply postSendRequest(net::HttpConnection &connection, const QString &body);

// Empties the engine's pairs and writes `pairs` into fields 0, 1, 2...
void fillEngine(FormRequestEngine &engine, const SendPairs &pairs);

// What the reply handling writes into the current queue row, besides MESSAGE and SMSFrom (the
// caller's message box text and sender as typed, written in every case).
struct SendRowUpdate
{
    bool sented = false;
    QString msgid;
    QString status;
    bool operator==(const SendRowUpdate &) const = default;
};

// The reply handling of a send-window run for reply text `reply` and the account flag TimGr.
// Nothing when the row stays unchanged (a "Dlvr" reply without "-" before its "<html>").
std::optional<SendRowUpdate> sendWindowReplyUpdate(const QString &reply, const QString &timGr);
// The part of a reply before its first "Credits" (all of it when there is none), trimmed.
QString replyIdOf(const QString &reply);

// The reply handling of frmRequest, by the program-wide SendOrigin: QuickSingle sets QuickReplyId
// (the quick send shows the reply), QuickList sets ListReplyId, SendWindowRun returns the row
// update.
std::optional<SendRowUpdate> handleSendReply(const QString &reply);

} // namespace orv
