/*
 * Reads birthdays from free text, checks them, and turns them into the stored and the shown form.
 * readBirthDate() tries one pattern after another and hands day, month and year to checked(),
 * while storedBirthDate() accepts just the form that stored() writes. A year of 0 stands for an
 * unknown year all the way through.
 */
#include "app/storage/birth_date.h"

#include "app/storage/database.h"

#include <QRegularExpression>

namespace orv {

namespace {

constexpr int kEarliestYear = 1900;

// A day and month exist; without a year 29/2 does (it is a leap-year birthday).
bool exists(int day, int month, int year)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    // Without a year the leap year 2000 is used, so 29/2 passes while 31/4 still fails against 30
    // days.
    return day <= QDate(year > 0 ? year : 2000, month, 1).daysInMonth();
}

BirthDateReading rejected()
{
    return {BirthDateReading::Result::Rejected, {}};
}

BirthDateReading checked(int day, int month, int year, const QDate &today)
{
    if (!exists(day, month, year))
        return rejected();
    // The range is checked only for a known year; a birthday of today is still accepted.
    if (year > 0 && (year < kEarliestYear || QDate(year, month, day) > today))
        return rejected();
    return {BirthDateReading::Result::Valid, {day, month, year}};
}

int fullYear(const QString &digits, const QDate &today)
{
    const int year = digits.toInt();
    if (digits.size() != 2)
        return year;
    // With today in 2025, "25" gives 2025, but "26" would give 2026 and so becomes 1926. Only the
    // years are compared: a later day of 2025 is turned down afterwards by checked().
    const int century = today.year() / 100 * 100;
    return century + year > today.year() ? century - 100 + year : century + year;
}

} // namespace

QString BirthDate::stored() const
{
    if (!isValid())
        return {};
    const QString dayMonth =
        QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    return year > 0 ? QStringLiteral("%1-").arg(year, 4, 10, QLatin1Char('0')) + dayMonth
                    : QStringLiteral("--") + dayMonth;
}

QString BirthDate::shown() const
{
    if (!isValid())
        return {};
    const QString dayMonth =
        QStringLiteral("%1/%2").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    return year > 0 ? dayMonth + QStringLiteral("/%1").arg(year) : dayMonth;
}

QDate BirthDate::inYear(int inYear) const
{
    if (!isValid())
        return {};
    if (month == 2 && day == 29 && !QDate::isLeapYear(inYear))
        return QDate(inYear, 2, 28);
    return QDate(inYear, month, day);
}

BirthDateReading readBirthDate(QStringView text, const QDate &today)
{
    const QString trimmed = text.trimmed().toString();
    static const QRegularExpression outlookEmpty(QStringLiteral("^0{1,2}[/.-]0{1,2}[/.-]0{2,4}$"));
    if (trimmed.isEmpty() || outlookEmpty.match(trimmed).hasMatch())
        return {};

    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    static const QRegularExpression basic(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    // The \2 asks for the same separator both times, so "15/3/1985" matches and "15/3-1985" is
    // rejected.
    static const QRegularExpression greek(
        QStringLiteral("^(\\d{1,2})\\s*([./-])\\s*(\\d{1,2})(?:\\s*\\2\\s*(\\d{4}|\\d{2}))?$"));

    QRegularExpressionMatch match;
    // Both patterns capture year, month and day in that order, so one call serves either.
    if ((match = iso.match(trimmed)).hasMatch() || (match = basic.match(trimmed)).hasMatch())
        return checked(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt(), today);
    // The month comes first here: "--0315" gives month 3, day 15 and year 0.
    if ((match = noYear.match(trimmed)).hasMatch())
        return checked(match.captured(2).toInt(), match.captured(1).toInt(), 0, today);
    if ((match = greek.match(trimmed)).hasMatch()) {
        const QString year = match.captured(4);
        return checked(match.captured(1).toInt(), match.captured(3).toInt(), year.isEmpty() ? 0 : fullYear(year, today),
                       today);
    }
    return rejected();
}

std::optional<BirthDate> storedBirthDate(QStringView stored)
{
    static const QRegularExpression form(QStringLiteral("^(?:(\\d{4})|-)-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return std::nullopt;
    // For "--03-15" the year group captures nothing, and toInt() on it gives the 0 of an unknown
    // year. Neither 1900 nor today limits a stored date.
    const BirthDate date{match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt()};
    if (!exists(date.day, date.month, date.year))
        return std::nullopt;
    return date;
}

bool hasBirthDateField(Database &db)
{
    const QStringList fields = db.fieldNames(QStringLiteral("customers"));
    // Case is ignored because PostgreSQL folds unquoted names to lower case.
    return std::any_of(fields.begin(), fields.end(),
                       [](const QString &field) { return field.compare(BirthDateField, Qt::CaseInsensitive) == 0; });
}

} // namespace orv
