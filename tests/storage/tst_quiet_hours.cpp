/*
 * Checks when a moment falls into the daily quiet hours, at which moment they end, and how the
 * window is stored in the settings. Each data row holds a window, a moment and the expected
 * result, and firstMomentOutside() puts it through both functions under test. The rows are local
 * times, so initTestCase() has to fix the time zone before they are built.
 */
#include "app/storage/quiet_hours.h"
#include "app/storage/settings.h"

#include <QtTest>

#include <ctime>

using namespace orv;

class TestQuietHours : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstMomentOutside_data();
    void firstMomentOutside();
    void settingKeepsItsDefaults();
};

void TestQuietHours::initTestCase()
{
    // Greek time, with its clock changes on the last Sundays of March and October.
    qputenv("TZ", "Europe/Athens");
    // Makes the C library read TZ again; a zone it had already loaded would otherwise stay in
    // force.
    tzset();
}

void TestQuietHours::firstMomentOutside_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QDateTime>("expected");
    const QTime nine(9, 0);
    const QTime evening(21, 0);
    const auto at = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); };
    // A start later than the end means a window over midnight: 22:30 moves to 09:00 of the next
    // day, 00:10 to 09:00 of the same day.
    QTest::newRow("evening, to the next morning")
        << evening << nine << at(2026, 12, 20, 22, 30) << at(2026, 12, 21, 9, 0);
    QTest::newRow("the start itself is quiet") << evening << nine << at(2026, 12, 20, 21, 0) << at(2026, 12, 21, 9, 0);
    QTest::newRow("after midnight, to this morning")
        << evening << nine << at(2026, 12, 21, 0, 10) << at(2026, 12, 21, 9, 0);
    QTest::newRow("the end itself is not quiet") << evening << nine << at(2026, 12, 21, 9, 0) << at(2026, 12, 21, 9, 0);
    QTest::newRow("day time") << evening << nine << at(2026, 12, 21, 20, 59) << at(2026, 12, 21, 20, 59);
    QTest::newRow("over the year end") << evening << nine << at(2026, 12, 31, 23, 0) << at(2027, 1, 1, 9, 0);
    QTest::newRow("window within a day") << QTime(13, 0) << QTime(15, 0) << at(2026, 12, 21, 14, 0)
                                         << at(2026, 12, 21, 15, 0);
    QTest::newRow("before a window within a day")
        << QTime(13, 0) << QTime(15, 0) << at(2026, 12, 21, 12, 59) << at(2026, 12, 21, 12, 59);
    // Equal start and end mean no quiet time at all, not a whole day of it.
    QTest::newRow("0-length window, at its hour")
        << QTime(10, 0) << QTime(10, 0) << at(2026, 12, 21, 10, 0) << at(2026, 12, 21, 10, 0);
    QTest::newRow("0-length window, at night")
        << QTime(10, 0) << QTime(10, 0) << at(2026, 12, 21, 3, 0) << at(2026, 12, 21, 3, 0);
    // 28/3/2027: 03:00 becomes 04:00; 31/10/2027: 04:00 becomes 03:00.
    QTest::newRow("night of the spring change") << evening << nine << at(2027, 3, 27, 23, 0) << at(2027, 3, 28, 9, 0);
    // On this night 03:30 does not exist, so the window ends at 04:00, the first moment after the
    // gap.
    QTest::newRow("end skipped by the spring change")
        << QTime(2, 0) << QTime(3, 30) << at(2027, 3, 28, 2, 30) << at(2027, 3, 28, 4, 0);
    // 03:30 comes twice this night, but both lie before 09:00.
    QTest::newRow("hour repeated by the autumn change")
        << evening << nine << at(2027, 10, 31, 3, 30) << at(2027, 10, 31, 9, 0);
}

void TestQuietHours::firstMomentOutside()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QDateTime, at);
    QFETCH(QDateTime, expected);
    const QuietHours hours{start, end};
    // The orv:: is needed: inside the class the plain name finds this test method first.
    QCOMPARE(orv::firstMomentOutside(at, hours), expected);
    // A moment is quiet exactly when it has to be moved.
    QCOMPARE(isInQuietHours(at, hours), at != expected);
}

void TestQuietHours::settingKeepsItsDefaults()
{
    // Holds only while nothing is saved yet, so it has to stay ahead of save().
    QCOMPARE(QuietHours::current(), QuietHours({QTime(21, 0), QTime(9, 0)}));
    QCOMPARE(QuietHours::current().caption(), QStringLiteral("21:00 - 09:00"));
    QVERIFY(QuietHours({QTime(22, 30), QTime(8, 0)}).save());
    QCOMPARE(QuietHours::current(), QuietHours({QTime(22, 30), QTime(8, 0)}));
    // Written past save(), as 25:00 is no valid time; reading it falls back to the default end.
    SaveSetting(keys::StartUp, keys::QuietEnd, QStringLiteral("25:00"));
    QCOMPARE(QuietHours::current().end, QTime(9, 0));
}

QTEST_GUILESS_MAIN(TestQuietHours)
#include "tst_quiet_hours.moc"
