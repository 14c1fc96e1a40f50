/*
 * Renders a cell's number as text by interpreting its spreadsheet format code. formattedNumber
 * picks the section that fits the value's sign, piecesOf breaks it into typed pieces, and dateText
 * or numberText then builds the text from them. Codes that piecesOf flags as unsupported, and
 * empty ones, fall back to numberCellText, which is why builtInNumberFormat may answer an unknown
 * id with an empty code. The only shared state is one constant Greek locale, which supplies
 * separators and the names of days and months.
 */
#include "app/phonebook/import/number_format.h"

#include "app/phonebook/import/workbook.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace orv {

namespace {

// Built once on first use and named explicitly, so the output does not depend on the locale of the
// machine.
const QLocale &greek()
{
    static const QLocale locale(QLocale::Greek, QLocale::Greece);
    return locale;
}

// One piece of a format section: a digit placeholder (0 # ?), the decimal point, a grouping
// comma, a percent sign, a date or time letter run, or literal text.
struct Piece
{
    // `text` keeps the character as typed for most kinds. A DatePart holds its whole letter run in
    // lower case, except "AM/PM", which stays in capitals so that dateText cannot take it for a
    // month.
    enum Kind { Digit, Point, Comma, Percent, DatePart, Literal } kind;
    QString text;
};

// The sections of a code split at ";" outside quotes, escapes and brackets.
QList<QStringView> sectionsOf(QStringView code)
{
    // There is at least one section, even for an empty code, and a closing ";" adds an empty last
    // one. The views point into `code`.
    QList<QStringView> sections;
    bool quoted = false;
    int bracket = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            bracket = std::max(0, bracket - 1);
        else if (c == u';' && bracket == 0) {
            // In `0;"a;b"` only the first ";" arrives here, giving the sections `0` and `"a;b"`;
            // the second is skipped as quoted.
            sections << code.sliced(start, i - start);
            start = i + 1;
        }
    }
    sections << code.sliced(std::min(start, code.size()));
    return sections;
}

// "[$€-408]" gives "€"; colours, conditions and elapsed-time brackets give nothing.
QString bracketText(QStringView inside)
{
    if (!inside.startsWith(u'$'))
        return {};
    // The symbol lies between "$" and the dash: for "$€-408" the dash is at 2, so one character is
    // taken. "$-408" has nothing between them and gives an empty text.
    const qsizetype dash = inside.indexOf(u'-');
    return inside.sliced(1, (dash < 0 ? inside.size() : dash) - 1).toString();
}

// Both flags are only ever set to true here, so the caller must initialise them. The order of the
// tests matters: quoted, escaped and bracketed text is consumed first, so its letters and digits
// are not read as placeholders.
QList<Piece> piecesOf(QStringView section, bool *dateLike, bool *unsupported)
{
    QList<Piece> pieces;
    const auto literal = [&pieces](const QString &text) {
        // Adjacent literals are merged into one piece.
        if (!pieces.isEmpty() && pieces.back().kind == Piece::Literal)
            pieces.back().text += text;
        else
            pieces.append({Piece::Literal, text});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const QChar lower = c.toLower();
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // Without a closing quote the rest of the section is literal, and `i` moves to the end
            // so that the loop stops.
            literal(section.sliced(i + 1, (end < 0 ? section.size() : end) - i - 1).toString());
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal(section[++i]);
        } else if (c == u'_' && i + 1 < section.size()) {
            literal(QStringLiteral(" ")); // the width of the next character
            ++i;
        } else if (c == u'*' && i + 1 < section.size()) {
            ++i; // fill to the column's width: nothing in text
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            literal(bracketText(section.sliced(i + 1, (end < 0 ? section.size() : end) - i - 1)));
            i = end < 0 ? section.size() : end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            pieces.append({Piece::Digit, c});
        } else if (c == u'.') {
            pieces.append({Piece::Point, c});
        } else if (c == u',') {
            pieces.append({Piece::Comma, c});
        } else if (c == u'%') {
            pieces.append({Piece::Percent, c});
        } else if (lower == u'e' && i + 1 < section.size() && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            *unsupported = true; // scientific
        } else if (c == u'/' && !pieces.isEmpty() && pieces.back().kind == Piece::Digit) {
            *unsupported = true; // a fraction
        } else if (section.sliced(i).startsWith(QLatin1String("AM/PM"), Qt::CaseInsensitive)) {
            // Taken as a whole, otherwise each "M" would become a month. `i` advances by one less
            // than the length because the loop adds the last step.
            pieces.append({Piece::DatePart, QStringLiteral("AM/PM")});
            *dateLike = true;
            i += 4;
        } else if (QStringView(u"ymdhs").contains(lower)) {
            // A run of one letter is one piece, since its length selects the form: "d/mmm" gives
            // "d", the literal "/" and "mmm".
            qsizetype end = i;
            while (end < section.size() && section[end].toLower() == lower)
                ++end;
            pieces.append({Piece::DatePart, section.sliced(i, end - i).toString().toLower()});
            *dateLike = true;
            i = end - 1;
        } else if (lower == u'g' && section.sliced(i).startsWith(QLatin1String("general"), Qt::CaseInsensitive)) {
            *unsupported = true;
            i += 6;
        } else if (c == u'@') {
            *unsupported = true;
        } else {
            literal(c);
        }
    }
    return pieces;
}

// The whole part of the serial counts days and the fraction is the time of day, so 0.5 is 43200
// seconds. Rounding can reach 86400, and addSecs then carries into the next day.
QDateTime momentOf(double serial, bool from1904)
{
    const auto days = static_cast<qint64>(std::floor(serial));
    const auto seconds = static_cast<int>(std::lround((serial - double(days)) * 86400.0));
    QDate date;
    // In the 1904 system serial 0 is 1 January 1904.
    if (from1904)
        date = QDate(1904, 1, 1).addDays(days);
    else // the 1900 system counts a 29 February 1900 that never was
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return QDateTime(date, QTime(0, 0)).addSecs(seconds);
}

QString dateText(const QList<Piece> &pieces, double value, bool from1904)
{
    const QDateTime moment = momentOf(value, from1904);
    // Found out before the main loop, because the marker normally follows the hour it affects.
    bool twelveHours = false;
    for (const Piece &piece : pieces)
        twelveHours = twelveHours || piece.text == QLatin1String("AM/PM");
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces[i];
        if (piece.kind != Piece::DatePart) {
            text += piece.text; // literals, and "." "," "%" as typed
            continue;
        }
        const QString &p = piece.text;
        const int width = int(p.size());
        // One letter gives the bare number and two or more pad to two digits: 5 is "5" for "d" and
        // "05" for "dd". Longer numbers are not cut.
        const auto padded = [width](int number) { return QString::number(number).rightJustified(std::min(width, 2), u'0'); };
        // One or two letters give the last two digits, three or more the whole year: 2026 is "26"
        // for "yy".
        if (p.startsWith(u'y')) {
            text += width <= 2 ? QString::number(moment.date().year() % 100).rightJustified(2, u'0')
                               : QString::number(moment.date().year());
        } else if (p.startsWith(u'd')) {
            text += width <= 2 ? padded(moment.date().day())
                                : greek().dayName(moment.date().dayOfWeek(),
                                                  width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (p.startsWith(u'h')) {
            const int hour = moment.time().hour();
            // On the twelve-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
            text += padded(twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour);
        } else if (p.startsWith(u's')) {
            text += padded(moment.time().second());
        } else if (p == QLatin1String("AM/PM")) {
            text += moment.time().hour() < 12 ? QStringLiteral("πμ") : QStringLiteral("μμ");
        } else { // m: minutes after an hour or before seconds, else the month
            // Only the nearest date part on each side counts; literals between are skipped. In
            // "d/m/yyyy h:mm" the first "m" stands between "d" and "yyyy" and is the month, while
            // "mm" follows "h" and is the minutes. In "mm:ss" the following "s" decides.
            bool minutes = false;
            for (qsizetype j = i - 1; j >= 0 && !minutes; --j) {
                if (pieces[j].kind == Piece::DatePart) {
                    minutes = pieces[j].text.startsWith(u'h');
                    break;
                }
            }
            for (qsizetype j = i + 1; j < pieces.size() && !minutes; ++j) {
                if (pieces[j].kind == Piece::DatePart) {
                    minutes = pieces[j].text.startsWith(u's');
                    break;
                }
            }
            if (minutes)
                text += padded(moment.time().minute());
            else if (width <= 2)
                text += padded(moment.date().month());
            else
                text += greek().monthName(moment.date().month(), width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        }
    }
    return text;
}

// Works on the absolute value. `ownSection` says the format has a section of its own for this
// value, which then expresses the sign itself: -5 in "(0)" is "(5)", without a minus.
QString numberText(const QList<Piece> &pieces, double value, bool ownSection)
{
    qsizetype firstDigit = -1;
    qsizetype lastDigit = -1;
    qsizetype point = -1;
    int percents = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece::Kind kind = pieces[i].kind;
        if (kind == Piece::Digit) {
            firstDigit = firstDigit < 0 ? i : firstDigit;
            lastDigit = i;
        } else if (kind == Piece::Point && point < 0 && firstDigit >= 0) {
            point = i;
        } else if (kind == Piece::Percent) {
            ++percents;
        }
    }
    QString text;
    // An empty section ends here as well, so "0;;" shows negative values and zero as an empty
    // text.
    if (firstDigit < 0) { // only text: the literal as it stands
        for (const Piece &piece : pieces)
            text += piece.text;
        return text;
    }
    // Index just past the integer placeholders: the point's own position, or one past the last
    // digit when there is no point. Digit pieces beyond it are decimals.
    const qsizetype integerEnd = point < 0 ? lastDigit + 1 : point;
    int decimals = 0;
    int minDecimals = 0;
    int minInteger = 0;
    bool grouping = false;
    for (qsizetype i = firstDigit; i <= lastDigit; ++i) {
        if (pieces[i].kind == Piece::Digit && i > integerEnd) {
            ++decimals;
            // The last "0" sets the minimum, so "0.0#" has two decimals of which one is required.
            minDecimals = pieces[i].text == u'0' ? decimals : minDecimals;
        } else if (pieces[i].kind == Piece::Digit && pieces[i].text == u'0') {
            ++minInteger;
        } else if (pieces[i].kind == Piece::Comma && i < integerEnd) {
            // A comma between integer placeholders asks for grouping; commas after the last digit
            // are handled as scaling below.
            grouping = true;
        }
    }
    // Each percent sign multiplies by 100, so 0.1 in "0%" becomes 10 and shows as "10%".
    double scaled = std::fabs(value) * std::pow(100.0, percents);
    // Commas right after the last digit scale by a thousand each.
    for (qsizetype i = lastDigit + 1; i < pieces.size() && pieces[i].kind == Piece::Comma; ++i)
        scaled /= 1000.0;
    // The only rounding step, done after scaling. QString::number writes "." in any locale, so the
    // split below can rely on it; Greek separators are put in later.
    const QString fixed = QString::number(scaled, 'f', decimals);
    QString integer = fixed.section(u'.', 0, 0);
    QString fraction = decimals > 0 ? fixed.section(u'.', 1, 1) : QString();
    // Zeros under optional placeholders go: 1.5 in "0.0#" is first "1.50", then "1,5".
    while (fraction.size() > minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // With only optional integer placeholders a zero is not shown: 0.5 in "#.##" gives ",5".
    if (integer == QLatin1String("0") && minInteger == 0)
        integer.clear();
    integer = integer.rightJustified(minInteger, u'0');
    // Tested on the rounded digits, so that -0.004 in "0.00" shows as "0,00" and not with a minus.
    const bool shownNonZero = integer.contains(QRegularExpression(QStringLiteral("[1-9]"))) ||
                              fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));

    // The sign goes before any leading literal: -5 in "€0" is "-€5".
    if (value < 0 && !ownSection && shownNonZero)
        text += u'-';
    for (qsizetype i = 0; i < firstDigit; ++i)
        text += pieces[i].text;
    if (grouping) {
        for (qsizetype i = 0; i < integer.size(); ++i) {
            // A separator precedes a digit when the count of digits from it to the end divides by
            // three: "1234567" becomes "1.234.567".
            if (i > 0 && (integer.size() - i) % 3 == 0)
                text += greek().groupSeparator();
            text += integer[i];
        }
    } else {
        // Digits fill the placeholders from the right, literals between them stand where they are
        // ("0000 000000"), and the leftmost placeholder takes every digit left over.
        QString filled;
        // `next` counts the digits not yet placed. With 2101234567 in "0000 000000", six
        // placeholders take "234567", the blank is put in front, three more take "101" and the
        // leftmost gets the remaining "2", giving "2101 234567". Once no digits are left, optional
        // placeholders take nothing.
        qsizetype next = integer.size();
        for (qsizetype i = integerEnd - 1; i >= firstDigit; --i) {
            if (pieces[i].kind == Piece::Digit) {
                const qsizetype take = i == firstDigit ? next : std::min<qsizetype>(1, next);
                filled.prepend(QStringView(integer).sliced(next - take, take));
                next -= take;
            } else if (pieces[i].kind == Piece::Literal) {
                filled.prepend(pieces[i].text);
            }
        }
        text += filled;
    }
    // The decimal comma depends on digits being left: 5 in "0.##" is "5", without a trailing
    // comma.
    if (!fraction.isEmpty())
        text += greek().decimalPoint() + fraction;
    // Scaling commas and the point have done their work and are left out; units and percent signs
    // follow the number as typed.
    for (qsizetype i = lastDigit + 1; i < pieces.size(); ++i) {
        if (pieces[i].kind != Piece::Comma && pieces[i].kind != Piece::Point)
            text += pieces[i].text;
    }
    return text;
}

} // namespace

QString formattedNumber(double value, QStringView formatCode, bool date1904)
{
    // Infinity and NaN have no digits to show, and they must not reach the rounding to whole days
    // and seconds in momentOf.
    if (!std::isfinite(value))
        return {};
    const QList<QStringView> sections = sectionsOf(formatCode);
    // Sections run positive, negative, zero. A missing one falls back to the first, where
    // numberText adds the minus itself.
    qsizetype chosen = 0;
    if (value < 0 && sections.size() > 1)
        chosen = 1;
    else if (value == 0 && sections.size() > 2)
        chosen = 2;
    bool dateLike = false;
    // An empty code counts as unsupported from the start; that is how General arrives from
    // builtInNumberFormat.
    bool unsupported = formatCode.trimmed().isEmpty();
    const QList<Piece> pieces = piecesOf(sections.at(chosen), &dateLike, &unsupported);
    // Only the chosen section decides, so an unsupported section for negative values leaves
    // positive ones formatted. Negative values have no date in either system.
    if (unsupported || (dateLike && value < 0))
        return numberCellText(value);
    if (dateLike)
        return dateText(pieces, value, date1904);
    return numberText(pieces, value, chosen > 0);
}

QString builtInNumberFormat(int id)
{
    // The codes are in the syntax that formattedNumber reads. Id 11 is scientific and so ends as
    // plain cell text there.
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("d/m/yyyy"); // the short date of a Greek desktop
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("d/m/yyyy h:mm");
    // The section for negative values brings its own parentheses: -1234 shows as "(1.234)", and
    // 1234 keeps the blank before the ";" as "1.234 ".
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss");
    default: return {};
    }
}

} // namespace orv
