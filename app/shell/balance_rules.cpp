/*
 * Turns the fields of an account reply into typed values and the texts shown for them. readAccount
 * fetches each field by name, passes it through readDecimal, flagText or providerText, and
 * collects unreadable numbers as errors instead of stopping. The balance and price captions format
 * the resulting singles with singleText, except balanceItemText, which uses the locale's currency
 * format. Nothing is kept between calls.
 */
#include "app/shell/balance_rules.h"

#include "app/gateway/record_set.h"

#include <charconv>
#include <cmath>

namespace orv::balance {

std::optional<double> readDecimal(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toDouble();
    default: break;
    }
    // The text form uses "." or "," as the decimal point; thousands are never grouped.
    QString text = value.toString().trimmed();
    // "12,50" becomes "12.50" and reads as 12.5, whereas "1.234,50" becomes "1.234.50", which does
    // not parse and gives nothing, as empty text does.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// 0.125 scales to 12.5 and rounds to 12, giving 0.12; 0.375 scales to 37.5 and rounds to 38,
// giving 0.38.
float roundedBalance(double amount)
{
    return float(std::nearbyint(amount * 100.0) / 100.0); // the default rounding mode is to even
}

QString singleText(float value, const QLocale &locale)
{
    char buffer[32];
    // The value must stay a float here: widened to double, 0.045 would print the extra digits of
    // its binary form. A number too long for the buffer gives empty text.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text.replace(QLatin1Char('-'), locale.negativeSign());
    return text;
}

QString flagText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("OXI");
    bool number = false;
    const double asNumber = value.toString().toDouble(&number);
    // A bool counts as it is, a number is on unless zero, and other text is on only when it reads
    // "true" in any letter case: "1" and "True" give NAI, "0" and "yes" give OXI.
    const bool on = value.typeId() == QMetaType::Bool ? value.toBool()
                    : number                          ? asNumber != 0
                             : value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return on ? QStringLiteral("NAI") : QStringLiteral("OXI");
}

QString providerText(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QStringLiteral("REZ ADE") : value.toString().trimmed();
}

AccountReading readAccount(const RecordSet &data)
{
    AccountReading reading;
    // Every price and the balance go through this lambda, so each unreadable one adds its own
    // error and leaves its member empty.
    const auto number = [&](const char *field) -> std::optional<double> {
        const std::optional<double> value = readDecimal(data.field(QLatin1String(field)));
        if (!value) {
            reading.errors.append(
                {13, QStringLiteral("Ασυμβατότητα τύπων: το πεδίο %1 δεν είναι αριθμός").arg(QLatin1String(field))});
        }
        return value;
    };
    const auto single = [&](const char *field) -> std::optional<float> {
        const std::optional<double> value = number(field);
        return value ? std::optional<float>(float(*value)) : std::nullopt;
    };
    reading.provider = providerText(data.field(QStringLiteral("provider")));
    if (const std::optional<double> amount = number("Amount"))
        reading.balance = roundedBalance(*amount);
    reading.priceCosmote = single("Cosmote");
    // The Wind price comes from the field named Tim.
    reading.priceWind = single("Tim");
    reading.priceVodafone = single("Vodafone");
    reading.priceQ = single("q");
    // Read without the lambda: a missing or unreadable value counts as 0 and adds no error.
    reading.visible = int(readDecimal(data.field(QStringLiteral("visible"))).value_or(0));
    reading.cosmoteGr = flagText(data.field(QStringLiteral("cosmote_gr")));
    reading.timGr = flagText(data.field(QStringLiteral("tim_gr")));
    reading.vodafoneGr = flagText(data.field(QStringLiteral("vodafone_gr")));
    reading.qGr = flagText(data.field(QStringLiteral("q_gr")));
    return reading;
}

QString balanceItemText(float balance, const QLocale &locale)
{
    // Qt puts a no-break space before the symbol; the panel shows a plain blank as everywhere else.
    return QStringLiteral("Υπόλοιπο : ") +
           locale.toCurrencyString(double(balance), locale.currencySymbol(), 2).replace(QChar(0xA0), QLatin1Char(' '));
}

QString balanceBuiltText(float balance, const QLocale &locale)
{
    return QStringLiteral("Υπόλοιπο : ") + singleText(balance, locale) + QStringLiteral(" €");
}

QString priceItemText(const QString &operatorName, float price, const QLocale &locale)
{
    // The number is cut to four characters, not rounded: 0.049 shows as "0,04" and 12.345 as
    // "12,3" in a Greek locale.
    return operatorName + QStringLiteral(" : ") + singleText(price, locale).left(4) + QStringLiteral(" €");
}

QString usernamePanelText(const QString &username)
{
    return QStringLiteral("Username:") + username + QStringLiteral("   ");
}

} // namespace orv::balance
