#pragma once

#include <QDate>

namespace orv::namedays {

// Orthodox Easter Sunday of `year` as a (Gregorian) date: the Julian computus, then the
// Julian-to-Gregorian difference of that century.
QDate orthodoxEaster(int year);

} // namespace orv::namedays
