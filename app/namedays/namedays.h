#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace orv::namedays {

class Calendar;

// What the main window's name-day frame shows for one day.
struct Strip
{
    QString monthYear; // full month name, comma, four-digit year: "Δεκέμβριος,2026"
    QString day;       // two digits: "05"
    QString weekday;   // "Σάββατο"
    QString names;     // the calendar's text for the day, or "Χωρίς γιορτή"
};

inline const QString kNoNameDay = QStringLiteral("Χωρίς γιορτή");

// The strip for `date` before the calendar is read: the date and "Χωρίς γιορτή".
Strip dateOnly(const QDate &date, const QLocale &locale);

// The strip for `date` from the calendar.
Strip stripFor(const Calendar &calendar, const QDate &date, const QLocale &locale);

} // namespace orv::namedays
