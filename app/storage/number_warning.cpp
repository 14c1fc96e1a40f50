/*
 * Judges typed phone numbers by their normal form and builds the Greek warnings about those that
 * may not receive an SMS. needsNumberWarning() is the test behind both texts: mobileWarningText()
 * answers for one number, while typedNumbersWarning() sorts a whole list into landlines and other
 * unusual numbers. An empty text means that there is nothing to warn about.
 */
#include "app/storage/number_warning.h"

#include "app/storage/phone_number.h"

namespace orv {

bool needsNumberWarning(const QString &typed)
{
    // Blank input is tested first, so an empty box draws no warning although it holds no usable
    // number.
    return !typed.trimmed().isEmpty() && !normalisePhoneNumber(typed).canReceiveSms();
}

QString mobileWarningText(const QString &typed)
{
    if (!needsNumberWarning(typed))
        return {};
    return normalisePhoneNumber(typed).isGreekLandline() ? LandlineWarningText : MobileWarningText;
}

QString typedNumbersWarning(const QStringList &typed)
{
    QStringList landlines;
    QStringList unusual;
    // Numbers that can receive SMS go into neither list. The others are shown as typed, without
    // outer blanks, so that the user recognises them.
    for (const QString &number : typed) {
        if (needsNumberWarning(number))
            (normalisePhoneNumber(number).isGreekLandline() ? landlines : unusual).append(number.trimmed());
    }
    QStringList parts;
    if (unusual.size() == 1)
        parts << QStringLiteral("Ο αριθμός %1 δεν είναι κινητό της Ελλάδας ούτε διεθνής αριθμός με +. Προστέθηκε "
                                "στη λίστα αποστολής· ελέγξτε τον πριν από την αποστολή.")
                     .arg(unusual.first());
    else if (unusual.size() > 1)
        parts << QStringLiteral("Οι αριθμοί που ακολουθούν δεν είναι κινητά της Ελλάδας ούτε διεθνείς αριθμοί με +. "
                                "Προστέθηκαν στη λίστα αποστολής· ελέγξτε τους πριν από την αποστολή:\n") +
                     unusual.join(QLatin1Char('\n'));
    if (landlines.size() == 1)
        parts << QStringLiteral("Ο αριθμός %1 είναι σταθερό τηλέφωνο: τα σταθερά τηλέφωνα δεν λαμβάνουν SMS. "
                                "Προστέθηκε στη λίστα αποστολής· η προεπισκόπηση της αποστολής μπορεί να τον αφήσει "
                                "έξω.")
                     .arg(landlines.first());
    else if (landlines.size() > 1)
        parts << QStringLiteral("Οι αριθμοί που ακολουθούν είναι σταθερά τηλέφωνα: τα σταθερά τηλέφωνα δεν λαμβάνουν "
                                "SMS. Προστέθηκαν στη λίστα αποστολής· η προεπισκόπηση της αποστολής μπορεί να τους "
                                "αφήσει έξω:\n") +
                     landlines.join(QLatin1Char('\n'));
    // With both lists empty there are no parts, and the join gives the empty text.
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace orv
