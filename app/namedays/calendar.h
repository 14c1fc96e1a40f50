#pragma once

#include "common/apperror.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace orv::namedays {

// The Greek name-day calendar of any year: the fixed-date feasts of EORTES.TXT, the feasts that
// follow Orthodox Easter, the fixed feasts that move after Easter in the years they fall before
// it, and 29 February's names on 28 February in common years.
class Calendar
{
public:
    // Fixed-date lines "day<TAB>month<TAB>names" in Windows-1253; further fields are ignored. The
    // day and month are matched as written, so a line "05<TAB>12" gives no day; such lines, and
    // lines with fewer than three fields or a date no year has, are skipped and counted. When two
    // lines give the same day, the later one wins.
    void readFixed(QIODevice &file);
    // Easter-relative lines in Windows-1253; blank lines and lines starting with '#' are comments:
    //   "days<TAB>names[<TAB>description]"  a feast on Easter Sunday + days (negative: before it);
    //   "day/month<TAB>days<TAB>names"      those names of that fixed date move to Easter + days
    //                                       in the years the date falls before that day.
    // Any other line is skipped and counted.
    void readMovable(QIODevice &file);
    // Lines of both files that were skipped.
    int skippedLines() const { return m_skipped; }

    // The fixed file's text for the day, as written.
    std::optional<QString> fixedText(const QDate &date) const;
    // Everything celebrated on `date`, in calendar order, each name once.
    QStringList namesOn(const QDate &date) const;
    // The strip's text: the fixed line as written on a day no other rule touches, otherwise the
    // names joined with ", "; nothing when nobody celebrates.
    std::optional<QString> textOn(const QDate &date) const;

private:
    struct MovableFeast
    {
        int offset = 0;
        QStringList names;
    };
    struct MovedFeast
    {
        int day = 0;
        int month = 0;
        int offset = 0;
        QStringList names;
    };

    QStringList fixedNames(int day, int month) const;

    QHash<int, QString> m_fixed; // month * 100 + day
    QList<MovableFeast> m_movable;
    QList<MovedFeast> m_moved;
    int m_skipped = 0;
};

// The shipped calendar files in the resources.
QString fixedCalendarPath();   // "EORTES.TXT"
QString movableCalendarPath(); // "KINHTES.TXT"

struct LoadedCalendar
{
    Calendar calendar;
    QList<AppError> errors; // one per file that could not be read
};

// Reads both files; a missing one is reported and the other still read.
LoadedCalendar loadCalendar(const QString &fixedPath = fixedCalendarPath(),
                            const QString &movablePath = movableCalendarPath());

// The one message for lines skipped in the calendar files ("" when there are none).
QString skippedLinesMessage(int count);

// "Ιωάννης ο Θεολόγος, Θεολόγος" -> {"Ιωάννης ο Θεολόγος", "Θεολόγος"}: a calendar text split at its commas.
QStringList splitNames(const QString &text);

} // namespace orv::namedays
