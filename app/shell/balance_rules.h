#pragma once

#include "common/apperror.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

namespace orv::inline web {
class RecordSet;
}

namespace orv::balance {

// A number field of the account reply: typed as a number, or text with "." as the decimal
// point. Nothing when the value is null or no number.
std::optional<double> readDecimal(const QVariant &value);

// The balance as the program keeps it: a single rounded to 2 decimals, a half to the even neighbour.
float roundedBalance(double amount);

// A single in the shortest form that reads back as the same single, in the locale's number
// format: 12.5 → "12,5", 0.045 → "0,045" for a Greek user.
QString singleText(float value, const QLocale &locale);

// "NAI" when an operator flag of the reply is true, else "OXI" (Latin letters, as the gateway takes them).
QString flagText(const QVariant &value);
// The trimmed provider name, "REZ ADE" when the field is null.
QString providerText(const QVariant &value);

// Captions of the task panel's last group and of the status bar.
QString balanceItemText(float balance, const QLocale &locale);  // "Υπόλοιπο : 12,50 €"
QString balanceBuiltText(float balance, const QLocale &locale); // "Υπόλοιπο : 12,5 €"
QString priceItemText(const QString &operatorName, float price, const QLocale &locale); // "Cosmote : 0,04 €"
QString usernamePanelText(const QString &username);                                     // "Username:demo   "

// The first row of the account data: balance, prices, flags and whether prices are shown.
// A number that cannot be read stays empty (the program keeps its earlier value) and adds an error.
struct AccountReading
{
    std::optional<float> balance; // rounded to 2 decimals
    std::optional<float> priceCosmote;
    std::optional<float> priceWind;
    std::optional<float> priceVodafone;
    std::optional<float> priceQ;
    int visible = 0;
    QString provider;
    QString cosmoteGr;
    QString timGr;
    QString vodafoneGr;
    QString qGr;
    QList<AppError> errors;
};
AccountReading readAccount(const RecordSet &data);

inline const QString kCheckingText = QStringLiteral("Γίνεται έλεγχος για Διαθέσιμο ποσό");
inline const QString kNoCreditsText = QStringLiteral("Αδύνατη η προβολή των διαθεσίμων Credits");
inline const QString kNoCreditsMessage =
    QStringLiteral("Αδύνατη η προβολή των διαθεσίμων Credits ή δεν είναι σωστά τα στοιχεία εισόδου");
inline const QString kNoServerMessage =
    QStringLiteral("Αδύνατη η σύνδεση με τον server. Ελέγξτε την σύνδεσή σας στο Internet");
inline const QString kZeroBalanceItem = QStringLiteral("Υπόλοιπο : 0 €");

} // namespace orv::balance
