/*
 * Turns what the user typed in the sign-in window into requests: three check addresses on the
 * account host and the field list of the sign-up post. Typed values are escaped here, so callers
 * pass them raw, but the host goes in unchanged. Nothing is sent from here.
 */
#include "app/shell/signin_rules.h"

#include "common/net/formtext.h"

namespace orv::signin {

QString signInCheckUrl(const QString &accountHost, const QString &username, const QString &password)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/checkfromorvanta.asp?mUsername=") +
           net::escapeQueryValue(username) + QStringLiteral("&mPassword=") + net::escapeQueryValue(password);
}

QString usernameTakenUrl(const QString &accountHost, const QString &username)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/check.asp?mUsername=") +
           net::escapeQueryValue(username);
}

QString contactTakenUrl(const QString &accountHost, const QString &mobile, const QString &email)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/checkmobile.asp?mphone=") +
           net::escapeQueryValue(mobile) + QStringLiteral("&email=") + net::escapeQueryValue(email);
}

// Lengths are counted without trimming: "Κως" with 3 characters passes, a 2-character name fails.
// The user name and the three invoice fields are not looked at, so they may be empty.
bool isComplete(const NewAccount &account)
{
    for (const QString *field : {&account.name, &account.email, &account.address, &account.city, &account.mobile}) {
        if (field->size() <= 2)
            return false;
    }
    return true;
}

// Every typed value is form-encoded: an "&" in an address no longer cuts the form apart.
QList<QPair<QString, QString>> signUpPairs(const NewAccount &account)
{
    using net::encodeFormText;
    // The names are what the receiving script sees, so they stay as spelled. The device name is a
    // constant and goes in unencoded.
    return {
        {QStringLiteral("Username"), encodeFormText(account.username)},
        {QStringLiteral("customername"), encodeFormText(account.name)},
        {QStringLiteral("address"), encodeFormText(account.address)},
        {QStringLiteral("city"), encodeFormText(account.city)},
        {QStringLiteral("phone"), encodeFormText(account.mobile)},
        {QStringLiteral("email"), encodeFormText(account.email)},
        {QStringLiteral("afm"), encodeFormText(account.taxNumber)},
        {QStringLiteral("doy"), encodeFormText(account.taxOffice)},
        {QStringLiteral("job"), encodeFormText(account.profession)},
        {QStringLiteral("device"), kDeviceName},
    };
}

} // namespace orv::signin
