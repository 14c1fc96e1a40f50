#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace orv {

// "Ώρες ησυχίας": the hours of the day no message goes out in, every day the same, from `start`
// up to (not including) `end` in local time; a window whose start is later than its end runs over
// midnight (the default 21:00–09:00). start == end is no quiet time at all.
struct QuietHours
{
    QTime start{21, 0};
    QTime end{9, 0};

    bool isEmpty() const { return start == end; }
    // "21:00 - 09:00"
    QString caption() const;
    bool operator==(const QuietHours &) const = default;

    // The setting QuietStart/QuietEnd of [StartUp] ("HH:mm"), each with its default when empty or
    // unreadable.
    static QuietHours current();
    bool save() const;
};

// The first moment from `at` on that lies outside the quiet hours: `at` itself when it is outside
// them, else the end of the quiet hours it falls in (the next day's end after the start of a
// window over midnight). An end that a clock change skips gives the first moment after the skip.
QDateTime firstMomentOutside(const QDateTime &at, const QuietHours &hours);

inline bool isInQuietHours(const QDateTime &at, const QuietHours &hours)
{
    return firstMomentOutside(at, hours) != at;
}

namespace keys {
inline const QString QuietStart = QStringLiteral("QuietStart");
inline const QString QuietEnd = QStringLiteral("QuietEnd");
} // namespace keys

} // namespace orv
