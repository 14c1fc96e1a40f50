#pragma once

#include "common/apperror.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

class QIODevice;

namespace orv::namedays {

// What the main window's name-day frame shows for one day.
struct Strip
{
    QString monthYear; // full month name, comma, four-digit year: "Δεκέμβριος,2026"
    QString day;       // two digits: "05"
    QString weekday;   // "Σάββατο"
    QString names;     // the calendar's text for the day, or "Χωρίς γιορτή"
};

inline const QString kNoNameDay = QStringLiteral("Χωρίς γιορτή");

// The calendar shipped with the program: "EORTES.TXT" in the resources.
QString calendarPath();

// The strip for `date` before the calendar is read: the date and "Χωρίς γιορτή".
Strip dateOnly(const QDate &date, const QLocale &locale);

// The names of `date` in a calendar (Windows-1253 lines "day<TAB>month<TAB>names"): the day and
// month fields are compared as written, so "05" never matches the 5th. When several lines match,
// the last one wins; lines with fewer than three fields are skipped.
std::optional<QString> namesFor(QIODevice &calendar, const QDate &date);

// The strip for `date` read from the calendar file. A file that cannot be read leaves the date
// and "Χωρίς γιορτή" in `strip` and returns the error.
std::optional<AppError> fill(Strip &strip, const QString &path, const QDate &date, const QLocale &locale);

} // namespace orv::namedays
