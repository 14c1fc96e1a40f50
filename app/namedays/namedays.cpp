#include "app/namedays/namedays.h"

#include "app/namedays/calendar.h"

namespace orv::namedays {

Strip dateOnly(const QDate &date, const QLocale &locale)
{
    Strip strip;
    strip.monthYear = locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(',') +
                      QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    strip.day = QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
    strip.weekday = locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
    strip.names = kNoNameDay;
    return strip;
}

Strip stripFor(const Calendar &calendar, const QDate &date, const QLocale &locale)
{
    Strip strip = dateOnly(date, locale);
    if (const std::optional<QString> names = calendar.textOn(date))
        strip.names = *names;
    return strip;
}

} // namespace orv::namedays
