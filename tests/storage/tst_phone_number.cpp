#include "app/storage/number_warning.h"
#include "app/storage/phone_number.h"

#include <QtTest>

using namespace orv;

class TestPhoneNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalForm_data();
    void normalForm();
    void unusableNumbersStillCompareByDigits();
    void warningNamesOnlyNumbersThatAreNoMobiles();
};

Q_DECLARE_METATYPE(PhoneNumber::Kind)

void TestPhoneNumber::normalForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    QTest::addColumn<PhoneNumber::Kind>("kind");
    using K = PhoneNumber::Kind;
    QTest::newRow("bare mobile") << "6971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("plus prefix") << "+306971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("0030 prefix") << "00306971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("30 prefix") << "306971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("blanks and dashes") << " 697 123-45.67 " << "+306971234567" << K::GreekMobile;
    QTest::newRow("brackets") << "(+30) 697 1234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("landline") << "210 1234567" << "+302101234567" << K::GreekLandline;
    QTest::newRow("cypriot mobile") << "+357 99 123456" << "+35799123456" << K::International;
    QTest::newRow("00 before a country code") << "004915112345678" << "+4915112345678" << K::International;
    QTest::newRow("too short") << "69712345" << "69712345" << K::Invalid;
    QTest::newRow("letters") << "69712345ab" << "69712345ab" << K::Invalid;
    QTest::newRow("greek code, wrong length") << "+3069712345" << "+3069712345" << K::Invalid;
    QTest::newRow("empty") << "" << "" << K::Invalid;
}

void TestPhoneNumber::normalForm()
{
    QFETCH(QString, typed);
    const PhoneNumber number = normalisePhoneNumber(typed);
    QTEST(number.number, "number");
    QTEST(number.kind, "kind");
}

void TestPhoneNumber::unusableNumbersStillCompareByDigits()
{
    QCOMPARE(normalisePhoneNumber("12-34 5").comparisonKey(), QStringLiteral("12345"));
    QCOMPARE(normalisePhoneNumber("12345").comparisonKey(), QStringLiteral("12345"));
    QCOMPARE(normalisePhoneNumber("0030 697 1234567").comparisonKey(),
             normalisePhoneNumber("6971234567").comparisonKey());
    QCOMPARE(normalisedOrTyped(" 6971234567 "), QStringLiteral("+306971234567"));
    QCOMPARE(normalisedOrTyped(" 12 "), QStringLiteral("12"));
}

void TestPhoneNumber::warningNamesOnlyNumbersThatAreNoMobiles()
{
    QVERIFY(!needsNumberWarning(""));
    QVERIFY(!needsNumberWarning("6971234567"));
    QVERIFY(!needsNumberWarning("+447700900123"));
    QVERIFY(needsNumberWarning("2101234567"));
    QVERIFY(needsNumberWarning("+30"));
    QCOMPARE(typedNumbersWarning({"+306971111111", "", "6972222222"}), QString());
    QCOMPARE(typedNumbersWarning({"6971111111", " 12345 ", "2101234567"}),
             QStringLiteral("Οι αριθμοί που ακολουθούν δεν είναι κινητά της Ελλάδας ούτε διεθνείς αριθμοί με +. "
                            "Προστέθηκαν στη λίστα αποστολής· ελέγξτε τους πριν από την αποστολή:\n12345\n2101234567"));
}

QTEST_GUILESS_MAIN(TestPhoneNumber)
#include "tst_phone_number.moc"
