#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace orv::signin {

// The account checks of the sign-in window, on the vendor's account host (values as typed).
QString signInCheckUrl(const QString &accountHost, const QString &username, const QString &password);
QString usernameTakenUrl(const QString &accountHost, const QString &username);
QString contactTakenUrl(const QString &accountHost, const QString &mobile, const QString &email);

// What the new-user half of the sign-in window holds.
struct NewAccount
{
    QString username;
    QString name; // name or company
    QString address;
    QString city;
    QString email;
    QString mobile;
    QString taxNumber;
    QString taxOffice;
    QString profession;
};

// Name, e-mail, address, city and mobile must each be longer than 2 characters.
bool isComplete(const NewAccount &account);

// The ten name/value pairs of the sign-up post, in the order the gateway reads them.
QList<QPair<QString, QString>> signUpPairs(const NewAccount &account);

inline const QString kSignUpScript = QStringLiteral("/sms/insertfromorvanta.asp");
inline const QString kDeviceName = QStringLiteral("Orvanta");

} // namespace orv::signin
