#include "app/storage/number_warning.h"

#include "app/storage/phone_number.h"

namespace orv {

bool needsNumberWarning(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return false;
    const PhoneNumber number = normalisePhoneNumber(typed);
    return number.kind != PhoneNumber::Kind::GreekMobile && number.kind != PhoneNumber::Kind::International;
}

QString typedNumbersWarning(const QStringList &typed)
{
    QStringList unusual;
    for (const QString &number : typed)
        if (needsNumberWarning(number))
            unusual.append(number.trimmed());
    if (unusual.isEmpty())
        return {};
    if (unusual.size() == 1)
        return QStringLiteral("Ο αριθμός %1 δεν είναι κινητό της Ελλάδας ούτε διεθνής αριθμός με +. Προστέθηκε "
                              "στη λίστα αποστολής· ελέγξτε τον πριν από την αποστολή.")
            .arg(unusual.first());
    return QStringLiteral("Οι αριθμοί που ακολουθούν δεν είναι κινητά της Ελλάδας ούτε διεθνείς αριθμοί με +. "
                          "Προστέθηκαν στη λίστα αποστολής· ελέγξτε τους πριν από την αποστολή:\n") +
           unusual.join(QLatin1Char('\n'));
}

} // namespace orv
