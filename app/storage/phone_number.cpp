#include "app/storage/phone_number.h"

namespace orv {

namespace {

// What one character of a typed number is.
enum class Piece { Digit, Plus, Separator, Ignored, Other };

Piece pieceOf(QChar c, QChar *digit)
{
    if (c.isDigit()) { // Unicode decimal digits of every script
        *digit = QChar(u'0' + c.digitValue());
        return Piece::Digit;
    }
    if (c == u'+' || c == u'\uFF0B') // fullwidth plus as an input method types it
        return Piece::Plus;
    if (c.category() == QChar::Other_Format)
        return Piece::Ignored;
    if (c.isSpace() || c.category() == QChar::Punctuation_Dash || c == u'\u2212' || c == u'.' || c == u'/' ||
        c == u'(' || c == u')' || c == u'\uFF08' || c == u'\uFF09')
        return Piece::Separator;
    return Piece::Other;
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

// The number's digits with a "+" where one was typed first, read up to a word after them. Empty
// when anything else stands among the digits, or digits follow the word.
struct Reading
{
    QString compact; // every character but separators and format characters, digits folded
    QString digits;
    bool plus = false;
    bool readable = true;
};

Reading readTyped(QStringView typed)
{
    while (!typed.isEmpty() && (typed.front().isSpace() || typed.front().category() == QChar::Other_Format))
        typed = typed.mid(1);
    if (typed.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        typed = typed.mid(4);
    Reading reading;
    reading.compact.reserve(typed.size());
    bool inWord = false; // past the digits, in the text after them
    for (const QChar c : typed) {
        QChar digit;
        const Piece piece = pieceOf(c, &digit);
        if (piece == Piece::Separator || piece == Piece::Ignored)
            continue;
        reading.compact += piece == Piece::Digit ? digit : piece == Piece::Plus ? QChar(u'+') : c;
        if (piece == Piece::Digit) {
            reading.readable = reading.readable && !inWord;
            reading.digits += digit;
        } else if (piece == Piece::Plus) {
            reading.readable = reading.readable && reading.digits.isEmpty() && !reading.plus && !inWord;
            reading.plus = true;
        } else {
            reading.readable = reading.readable && !reading.digits.isEmpty();
            inWord = true;
        }
    }
    reading.readable = reading.readable && !reading.digits.isEmpty();
    return reading;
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
    const Reading reading = readTyped(typed);
    const PhoneNumber invalid{reading.compact, PhoneNumber::Kind::Invalid};
    if (!reading.readable)
        return invalid;

    bool international = reading.plus;
    QString digits = reading.digits;
    if (!international && digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits.remove(0, 2);
    }
    if (digits.startsWith(QLatin1String("30")) && digits.size() == 12) {
        if (PhoneNumber greek = greekNumber(digits.mid(2)); greek.isValid())
            return greek;
    }
    // "+30 (0) 69…": the trunk zero some write in brackets after the country code.
    if (international && digits.startsWith(QLatin1String("300")) && digits.size() == 13) {
        if (PhoneNumber greek = greekNumber(digits.mid(3)); greek.isValid())
            return greek;
    }
    if (!international) {
        // A trunk "0" before the number, as some write it from habits of other countries.
        if (digits.size() == 11 && digits.startsWith(u'0'))
            digits.remove(0, 1);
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
