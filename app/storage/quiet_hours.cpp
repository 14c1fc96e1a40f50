#include "app/storage/quiet_hours.h"

#include "app/storage/settings.h"

namespace orv {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm");

QTime settingTime(const QString &key, const QTime &fallback)
{
    const QTime time = QTime::fromString(GetSetting(keys::StartUp, key).trimmed(), kTimeFormat);
    return time.isValid() ? time : fallback;
}

// `time` on `date` in local time; a time that a clock change skips becomes the first moment after
// the skip (the first valid minute after it).
QDateTime localMoment(const QDate &date, const QTime &time)
{
    for (int minutes = 0; minutes <= 180; ++minutes) {
        const QDateTime moment(date, time.addSecs(60 * minutes));
        if (moment.isValid())
            return moment;
    }
    return QDateTime(date, time);
}

} // namespace

QString QuietHours::caption() const
{
    return start.toString(kTimeFormat) + QStringLiteral(" - ") + end.toString(kTimeFormat);
}

QuietHours QuietHours::current()
{
    const QuietHours defaults;
    return {settingTime(keys::QuietStart, defaults.start), settingTime(keys::QuietEnd, defaults.end)};
}

bool QuietHours::save() const
{
    return SaveSetting(keys::StartUp, keys::QuietStart, start.toString(kTimeFormat)) &&
           SaveSetting(keys::StartUp, keys::QuietEnd, end.toString(kTimeFormat));
}

QDateTime firstMomentOutside(const QDateTime &at, const QuietHours &hours)
{
    if (hours.isEmpty())
        return at;
    const QDateTime local = at.toLocalTime();
    const QTime time = local.time();
    const QDate day = local.date();
    if (hours.start < hours.end) {
        if (time >= hours.start && time < hours.end)
            return localMoment(day, hours.end);
        return at;
    }
    // Over midnight: quiet from the start to the end of the day and from midnight to the end.
    if (time >= hours.start)
        return localMoment(day.addDays(1), hours.end);
    if (time < hours.end)
        return localMoment(day, hours.end);
    return at;
}

} // namespace orv
