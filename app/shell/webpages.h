#pragma once

#include <QString>
#include <QStringList>

namespace orv::webpages {

// The hosts the vendor's pages live on, read once per page from the program-wide values and settings.
struct Hosts
{
    QString webBase;     // "http://" + gateway host + "/sms"
    QString gatewayHost; // may carry ":port"
    QString webHost;     // the vendor's web site: account checks, profile, purchase pages, installer
    QString webSendingSite;
};

// The account the pages are opened for (the stored settings, inserted as they are).
struct Account
{
    QString username;
    QString password;
};

// The profile page takes this much off every character code of the password it is given.
constexpr int kProfilePasswordShift = 3;
QString shiftedPassword(const QString &password);

QString newsPage(const Hosts &hosts);
QString passwordRecoveryPage(const Hosts &hosts);
QString pricesPage(const Hosts &hosts); // also the ordering page
QString apiSupportPage(const Hosts &hosts);
QString liveReportPage(const Hosts &hosts, const Account &account);
QString profilePage(const Hosts &hosts, const Account &account);
QString creditCardPage(const Hosts &hosts);
QString payPalPage(const Hosts &hosts);
QString webSendingPage(const Hosts &hosts);
// The sign-in window's recovery link, on the vendor's web site.
QString accountRecoveryPage(const Hosts &hosts);

// The portability lookup of one number: the "+" signs are left out of msisdn.
QString portabilityLookup(const Hosts &hosts, const Account &account, const QString &number);

// What the lookup shows for one reply.
struct PortabilityAnswer
{
    bool isError = false; // fewer than three fields: the text is the gateway's error text
    QString text;         // the message to show
    bool unknownSubscriber = false;
};
PortabilityAnswer portabilityAnswer(const QString &number, const QString &reply);

} // namespace orv::webpages
