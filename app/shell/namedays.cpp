/*
 * Builds the strip of texts shown for one day and looks the day up in a tab-separated calendar.
 * fill() lays down the date and the placeholder first and replaces the names only when namesFor()
 * finds a match, so the strip can be shown whatever happens to the file.
 */
#include "app/shell/namedays.h"

#include "common/folders.h"
#include "common/net/codepage.h"

#include <QFile>

namespace orv::namedays {

QString calendarPath()
{
    return folders::resourceFile(QStringLiteral("EORTES.TXT"));
}

Strip dateOnly(const QDate &date, const QLocale &locale)
{
    Strip strip;
    // The standalone form is the month's name as it stands by itself, which in Greek differs from
    // the form used after a day number.
    strip.monthYear = locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(',') +
                      QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    strip.day = QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
    strip.weekday = locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
    strip.names = kNoNameDay;
    return strip;
}

// Reads from the device's current position to its end, so the caller hands over an open device. No
// match gives nullopt, while a matching line with an empty third field gives an empty string.
std::optional<QString> namesFor(QIODevice &calendar, const QDate &date)
{
    const QByteArray day = QByteArray::number(date.day());
    const QByteArray month = QByteArray::number(date.month());
    std::optional<QString> names;
    while (!calendar.atEnd()) {
        QByteArray line = calendar.readLine();
        // Both line endings come off here, otherwise they would stay at the end of the names.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && fields[0] == day && fields[1] == month)
            names = codepage::fromWindows1253(fields[2]);
    }
    return names;
}

std::optional<AppError> fill(Strip &strip, const QString &path, const QDate &date, const QLocale &locale)
{
    strip = dateOnly(date, locale);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return AppError{ErrorNumber::FileNotFound,
                        QStringLiteral("Το αρχείο \"%1\" δεν βρέθηκε ή δεν διαβάζεται").arg(path)};
    }
    if (const std::optional<QString> names = namesFor(file, date))
        strip.names = *names;
    return std::nullopt;
}

} // namespace orv::namedays
