#include "app/namedays/easter.h"

namespace orv::namedays {

QDate orthodoxEaster(int year)
{
    // Meeus' Julian algorithm: the Paschal full moon after the equinox, then the next Sunday.
    const int d = (19 * (year % 19) + 15) % 30;
    const int e = (2 * (year % 4) + 4 * (year % 7) - d + 34) % 7;
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    // Days the Julian calendar lags behind the Gregorian one in this century (13 for 1900-2099).
    const int lag = year / 100 - year / 400 - 2;
    return QDate(year, month, day).addDays(lag);
}

} // namespace orv::namedays
