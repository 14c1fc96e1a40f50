#include "app/shell/signin_rules.h"

namespace orv::signin {

namespace {

QString blanksEscaped(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("%20"));
}

} // namespace

QString signInCheckUrl(const QString &accountHost, const QString &username, const QString &password)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/checkfromorvanta.asp?mUsername=") + username +
           QStringLiteral("&mPassword=") + password;
}

QString usernameTakenUrl(const QString &accountHost, const QString &username)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/check.asp?mUsername=") + username;
}

QString contactTakenUrl(const QString &accountHost, const QString &mobile, const QString &email)
{
    return QStringLiteral("http://") + accountHost + QStringLiteral("/sms/checkmobile.asp?mphone=") + mobile +
           QStringLiteral("&email=") + email;
}

bool isComplete(const NewAccount &account)
{
    for (const QString *field : {&account.name, &account.email, &account.address, &account.city, &account.mobile}) {
        if (field->size() <= 2)
            return false;
    }
    return true;
}

QList<QPair<QString, QString>> signUpPairs(const NewAccount &account)
{
    return {
        {QStringLiteral("Username"), blanksEscaped(account.username)},
        {QStringLiteral("customername"), blanksEscaped(account.name)},
        {QStringLiteral("address"), blanksEscaped(account.address)},
        {QStringLiteral("city"), blanksEscaped(account.city)},
        {QStringLiteral("phone"), account.mobile},
        {QStringLiteral("email"), account.email},
        {QStringLiteral("afm"), account.taxNumber},
        {QStringLiteral("doy"), blanksEscaped(account.taxOffice)},
        {QStringLiteral("job"), blanksEscaped(account.profession)},
        {QStringLiteral("device"), kDeviceName},
    };
}

} // namespace orv::signin
