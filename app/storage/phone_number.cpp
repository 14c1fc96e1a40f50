#include "app/storage/phone_number.h"

namespace orv {

namespace {

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')';
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// Ten digits after the country code: the kind of Greek number they make, if any.
PhoneNumber greekNumber(const QString &tenDigits)
{
    if (tenDigits.size() != 10)
        return {};
    if (tenDigits.startsWith(QLatin1String("69")))
        return {QStringLiteral("+30") + tenDigits, PhoneNumber::Kind::GreekMobile};
    if (tenDigits.startsWith(u'2'))
        return {QStringLiteral("+30") + tenDigits, PhoneNumber::Kind::GreekLandline};
    return {};
}

} // namespace

QString PhoneNumber::comparisonKey() const
{
    if (isValid())
        return number;
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

PhoneNumber normalisePhoneNumber(const QString &typed)
{
    QString compact;
    compact.reserve(typed.size());
    for (const QChar c : typed) {
        if (!isSeparator(c))
            compact += c;
    }
    const PhoneNumber invalid{compact, PhoneNumber::Kind::Invalid};

    bool international = false;
    QString digits = compact;
    if (digits.startsWith(u'+')) {
        international = true;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits.remove(0, 2);
    }
    if (!allDigits(digits))
        return invalid;

    if (digits.startsWith(QLatin1String("30")) && digits.size() == 12) {
        if (PhoneNumber greek = greekNumber(digits.mid(2)); greek.isValid())
            return greek;
    }
    if (!international) {
        const PhoneNumber greek = greekNumber(digits);
        return greek.isValid() ? greek : invalid;
    }
    if (digits.startsWith(QLatin1String("30")) || digits.size() < 8 || digits.size() > 15 || digits.startsWith(u'0'))
        return invalid;
    return {u'+' + digits, PhoneNumber::Kind::International};
}

QString normalisedOrTyped(const QString &typed)
{
    const PhoneNumber number = normalisePhoneNumber(typed);
    return number.isValid() ? number.number : typed.trimmed();
}

} // namespace orv
