#include "app/shell/webpages.h"

#include "common/net/formtext.h"

namespace orv::webpages {

namespace {

QString http(const QString &host, const QString &path)
{
    return QStringLiteral("http://") + host + path;
}

} // namespace

QString shiftedPassword(const QString &password)
{
    QString shifted = password;
    // The shift is added to each UTF-16 unit, and the cast wraps a sum above 65535 round to the
    // low end. The length stays the same.
    for (QChar &ch : shifted)
        ch = QChar(char16_t(ch.unicode() + kProfilePasswordShift));
    return shifted;
}

QString newsPage(const Hosts &hosts)
{
    return hosts.webBase + QStringLiteral("/rss.asp");
}

QString passwordRecoveryPage(const Hosts &hosts)
{
    return hosts.webBase + QStringLiteral("/passwordretr.asp");
}

QString pricesPage(const Hosts &hosts)
{
    return hosts.webBase + QStringLiteral("/registervel.asp");
}

QString apiSupportPage(const Hosts &hosts)
{
    return http(hosts.gatewayHost, QStringLiteral("/Gateway/smsgatewayhalberd.html"));
}

QString liveReportPage(const Hosts &hosts, const Account &account)
{
    return hosts.webBase + QStringLiteral("/smslogin.aspx?mail=") + net::escapeQueryValue(account.username) +
           QStringLiteral("&password=") + net::escapeQueryValue(account.password);
}

QString profilePage(const Hosts &hosts, const Account &account)
{
    // The password is shifted first and escaped after, because the shift can produce characters
    // that have a meaning in a query.
    return http(hosts.webHost, QStringLiteral("/sms/profile.aspx?username=")) +
           net::escapeQueryValue(account.username) + QStringLiteral("&pwd=") +
           net::escapeQueryValue(shiftedPassword(account.password));
}

QString creditCardPage(const Hosts &hosts)
{
    return http(hosts.webHost, QStringLiteral("/sms/selectuser.aspx"));
}

QString payPalPage(const Hosts &hosts)
{
    return http(hosts.webHost, QStringLiteral("/sms/paypal_buy_sms.htm"));
}

QString webSendingPage(const Hosts &hosts)
{
    return hosts.webSendingSite;
}

QString accountRecoveryPage(const Hosts &hosts)
{
    return http(hosts.webHost, QStringLiteral("/sms/passwordretr.asp"));
}

QString portabilityLookup(const Hosts &hosts, const Account &account, const QString &number)
{
    QString msisdn = number;
    // The number is sent without its plus sign, so "+306900000000" goes out as "306900000000". The
    // copy leaves the caller's text as it was.
    msisdn.remove(QLatin1Char('+'));
    return http(hosts.webHost, QStringLiteral("/sms/halberd_hlr.asp?userid=")) +
           net::escapeQueryValue(account.username) + QStringLiteral("&password=") +
           net::escapeQueryValue(account.password) + QStringLiteral("&msisdn=") + net::escapeQueryValue(msisdn);
}

PortabilityAnswer portabilityAnswer(const QString &number, const QString &reply)
{
    const QStringList fields = reply.split(QLatin1Char('|'));
    // A reply with fewer than three fields does not have the expected form, so its text is passed
    // on unchanged.
    if (fields.size() < 3)
        return {true, reply, false};
    // Counts fields from 1 and gives an empty text past the end, so a reply of three or four
    // fields still fills the lines below. For "a|1|X|Y|Z", field(2) is "1" and field(5) is "Z";
    // with only "a|1|X", the new network and the country stay blank.
    const auto field = [&fields](int n) { return n <= fields.size() ? fields[n - 1].trimmed() : QString(); };
    const QString crlf = QStringLiteral("\r\n");
    PortabilityAnswer answer;
    answer.text = QStringLiteral("Tηλέφωνο : ") + number + crlf + QStringLiteral("Ported = ") + field(2) + crlf +
                  QStringLiteral("Old Network = ") + field(3) + crlf + QStringLiteral("New Network = ") + field(4) +
                  crlf + QStringLiteral("Country = ") + field(5) + crlf;
    // The whole reply is searched, whatever field the words stand in and whatever their case.
    answer.unknownSubscriber = reply.contains(QLatin1String("Unknown Subscriber"), Qt::CaseInsensitive);
    return answer;
}

} // namespace orv::webpages
