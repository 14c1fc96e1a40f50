/*
 * Compares names and type texts in a folded form and picks the one number an import stores for a
 * contact. chooseMobile relies on normalisePhoneNumber to judge each number, and on the mobileType
 * mark set beforehand.
 */
#include "app/phonebook/import/contact_phones.h"

#include "app/storage/phone_number.h"

namespace orv {

QString foldedName(QStringView text)
{
    // Form D splits an accented letter into letter and mark, so the loop can drop the mark alone.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D).toLower();
    QString folded;
    folded.reserve(decomposed.size());
    bool blank = false;
    for (const QChar ch : decomposed) {
        if (ch.isMark())
            continue;
        if (ch.isLetterOrNumber()) {
            // A gap is only noted, and written before the next letter, so none leads or trails:
            // "Phone 1 - Value" gives "phone 1 value".
            if (blank && !folded.isEmpty())
                folded += u' ';
            folded += ch == u'ς' ? u'σ' : ch;
            blank = false;
        } else {
            blank = true;
        }
    }
    return folded;
}

bool isMobileTypeText(QStringView type)
{
    const QString folded = foldedName(type);
    // Whole words are compared, so "cellar" does not pass for "cell".
    for (const QString &word : folded.split(u' ', Qt::SkipEmptyParts)) {
        if (word == QLatin1String("cell") || word == QLatin1String("mobile") || word == QLatin1String("cellular") ||
            word == QLatin1String("κινητο") || word == QLatin1String("iphone"))
            return true;
    }
    return false;
}

ChosenNumbers chooseMobile(const QList<TypedNumber> &numbers)
{
    qsizetype chosen = -1;
    // Each pass runs only while nothing is chosen and stops at its first match. A number marked as
    // mobile but not valid is passed over here.
    for (qsizetype i = 0; i < numbers.size() && chosen < 0; ++i) {
        if (numbers[i].mobileType && normalisePhoneNumber(numbers[i].number).isValid())
            chosen = i;
    }
    for (qsizetype i = 0; i < numbers.size() && chosen < 0; ++i) {
        if (normalisePhoneNumber(numbers[i].number).isGreekMobile())
            chosen = i;
    }
    for (qsizetype i = 0; i < numbers.size() && chosen < 0; ++i) {
        if (normalisePhoneNumber(numbers[i].number).kind == PhoneNumber::Kind::International)
            chosen = i;
    }
    if (chosen < 0 && !numbers.isEmpty())
        chosen = 0;
    ChosenNumbers result;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i == chosen)
            result.mobile = numbers[i].number.trimmed();
        else if (!numbers[i].number.trimmed().isEmpty())
            result.others << numbers[i].number.trimmed();
    }
    return result;
}

} // namespace orv
