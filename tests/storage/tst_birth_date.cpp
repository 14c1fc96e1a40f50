/*
 * Checks how birth dates are read from text, stored and shown. The table of texts feeds reading(),
 * which passes each to readBirthDate with a fixed present day and compares the verdict and the
 * stored form. The other two tests start from stored text or a ready BirthDate, so they hold
 * without the reader.
 */
#include "app/storage/birth_date.h"

#include <QtTest>

using namespace orv;

class TestBirthDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void storedFormRoundTrips();
    void leapDayFallsOnTheLastOfFebruaryInCommonYears();
};

// Lets a data column carry the enum through QVariant; the macro has to stand at global scope,
// above the first addColumn that uses the type.
Q_DECLARE_METATYPE(BirthDateReading::Result)

void TestBirthDate::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<BirthDateReading::Result>("result");
    QTest::addColumn<QString>("stored");
    using R = BirthDateReading::Result;
    QTest::newRow("greek day first") << "3/4/1985" << R::Valid << "1985-04-03";
    QTest::newRow("dots, two-digit year") << "15.03.85" << R::Valid << "1985-03-15";
    QTest::newRow("two-digit year of this century") << "1-2-05" << R::Valid << "2005-02-01";
    QTest::newRow("day and month only") << "25/12" << R::Valid << "--12-25";
    QTest::newRow("iso") << "1985-03-15" << R::Valid << "1985-03-15";
    QTest::newRow("spreadsheet date cell with time") << "1985-03-15 00:00:00" << R::Valid << "1985-03-15";
    QTest::newRow("vcard basic") << "19850315" << R::Valid << "1985-03-15";
    QTest::newRow("vcard without year") << "--0315" << R::Valid << "--03-15";
    QTest::newRow("google without year") << "--03-15" << R::Valid << "--03-15";
    QTest::newRow("leap day in a leap year") << "29/2/2000" << R::Valid << "2000-02-29";
    QTest::newRow("leap day without year") << "29/02" << R::Valid << "--02-29";
    QTest::newRow("blank") << "  " << R::Empty << "";
    // All zeros counts as no date, so it gives Empty, while an impossible date such as 31/4/1990
    // gives Rejected.
    QTest::newRow("outlook's empty date") << "0/0/00" << R::Empty << "";
    QTest::newRow("month 13 (a US date)") << "3/15/1985" << R::Rejected << "";
    QTest::newRow("31 april") << "31/4/1990" << R::Rejected << "";
    QTest::newRow("leap day in a common year") << "29/2/2023" << R::Rejected << "";
    QTest::newRow("february 30 without year") << "--0230" << R::Rejected << "";
    QTest::newRow("in the future") << "1/1/2030" << R::Rejected << "";
    QTest::newRow("mixed separators") << "1/2-1990" << R::Rejected << "";
    QTest::newRow("words") << "σύντομα" << R::Rejected << "";
}

void TestBirthDate::reading()
{
    QFETCH(QString, text);
    QFETCH(BirthDateReading::Result, result);
    QFETCH(QString, stored);
    // The fixed day keeps the answers independent of the clock: seen from 21 December 2026,
    // 1/1/2030 is still to come and is rejected.
    const BirthDateReading reading = readBirthDate(text, QDate(2026, 12, 21));
    QCOMPARE(reading.result, result);
    QCOMPARE(reading.date.stored(), stored);
}

void TestBirthDate::storedFormRoundTrips()
{
    for (const QString &stored : {QStringLiteral("1985-03-15"), QStringLiteral("--02-29")})
        QCOMPARE(storedBirthDate(stored)->stored(), stored);
    QCOMPARE(storedBirthDate(u"--02-29")->shown(), QStringLiteral("29/02"));
    QCOMPARE(storedBirthDate(u"1985-03-05")->shown(), QStringLiteral("05/03/1985"));
    QVERIFY(!storedBirthDate(u"1985-02-30"));
    QVERIFY(!storedBirthDate(u"15/3/1985"));
    QVERIFY(!storedBirthDate(u""));
}

void TestBirthDate::leapDayFallsOnTheLastOfFebruaryInCommonYears()
{
    // The values go day, month, year. 2027 has no 29 February, so the day moves to the 28th; 2028
    // has one, so the 28th must not count there too.
    const BirthDate leapDay{29, 2, 2000};
    QCOMPARE(leapDay.inYear(2027), QDate(2027, 2, 28));
    QCOMPARE(leapDay.inYear(2028), QDate(2028, 2, 29));
    QVERIFY(leapDay.fallsOn(QDate(2027, 2, 28)));
    QVERIFY(!leapDay.fallsOn(QDate(2028, 2, 28)));
}

QTEST_GUILESS_MAIN(TestBirthDate)
#include "tst_birth_date.moc"
