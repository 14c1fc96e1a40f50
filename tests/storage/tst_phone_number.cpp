/*
 * Feeds typed phone numbers through normalisePhoneNumber() and checks the cleaned text and the
 * kind it settles on: Greek mobile, Greek landline, international or invalid. The rows of
 * normalForm_data() reach normalForm() one at a time, while the other tests use literals to check
 * what is built on that result: the comparison key, the digits for the gateway, whether SMS can
 * arrive, and the Greek warning texts. The tests share no state, so their order does not matter.
 */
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
    void gatewayGetsTheNormalFormOnly();
    void warningNamesOnlyNumbersThatAreNoMobiles();
};

// Qt stores the cells of a data table by meta type, and the declaration has to come before the
// first template use of the enum, in addColumn() below.
Q_DECLARE_METATYPE(PhoneNumber::Kind)

void TestPhoneNumber::normalForm_data()
{
    QTest::addColumn<QString>("typed");
    // For an Invalid row this is the typed text after cleaning, with no country code added.
    QTest::addColumn<QString>("number");
    QTest::addColumn<PhoneNumber::Kind>("kind");
    using K = PhoneNumber::Kind;
    QTest::newRow("bare mobile") << "6971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("plus prefix") << "+306971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("0030 prefix") << "00306971234567" << "+306971234567" << K::GreekMobile;
    // Without a plus, a leading 30 counts as the country code when ten digits follow it: 30 +
    // 6971234567.
    QTest::newRow("30 prefix") << "306971234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("blanks and dashes") << " 697 123-45.67 " << "+306971234567" << K::GreekMobile;
    QTest::newRow("brackets") << "(+30) 697 1234567" << "+306971234567" << K::GreekMobile;
    QTest::newRow("landline") << "210 1234567" << "+302101234567" << K::GreekLandline;
    // A foreign mobile is only International; the mobile and landline kinds are kept for Greek
    // numbers.
    QTest::newRow("cypriot mobile") << "+357 99 123456" << "+35799123456" << K::International;
    QTest::newRow("00 before a country code") << "004915112345678" << "+4915112345678" << K::International;
    // Eight digits are no Greek number, so no +30 is put in front.
    QTest::newRow("too short") << "69712345" << "69712345" << K::Invalid;
    // The letters stay in the result, whereas further down a word after a complete number and a
    // blank is dropped.
    QTest::newRow("letters") << "69712345ab" << "69712345ab" << K::Invalid;
    // Eight digits after +30 make the number Invalid; the plus does not let it pass as
    // International.
    QTest::newRow("greek code, wrong length") << "+3069712345" << "+3069712345" << K::Invalid;
    QTest::newRow("empty") << "" << "" << K::Invalid;
    // As tills, phones and contact files really write them.
    QTest::newRow("zero-width space") << QString::fromUtf8("697\u200B1000018") << "+306971000018" << K::GreekMobile;
    QTest::newRow("left-to-right mark") << QString::fromUtf8("\u200E+30 6971000018\u200E") << "+306971000018"
                                        << K::GreekMobile;
    QTest::newRow("soft hyphen") << QString::fromUtf8("697\u00AD100\u00AD0018") << "+306971000018" << K::GreekMobile;
    QTest::newRow("en and em dashes") << QString::fromUtf8("697\u2013100\u20140018") << "+306971000018"
                                      << K::GreekMobile;
    QTest::newRow("minus sign, no-break spaces") << QString::fromUtf8("697\u2212100\u00A00018\u202F")
                                                 << "+306971000018" << K::GreekMobile;
    QTest::newRow("tel: prefix") << "tel:+30-697-100-0018" << "+306971000018" << K::GreekMobile;
    QTest::newRow("TEL: prefix, blank") << "TEL: 6971000018" << "+306971000018" << K::GreekMobile;
    QTest::newRow("word after the digits") << QString::fromUtf8("6971000018 κινητό") << "+306971000018"
                                           << K::GreekMobile;
    QTest::newRow("word in brackets after") << QString::fromUtf8("+30 6971000018 (σπίτι)") << "+306971000018"
                                            << K::GreekMobile;
    QTest::newRow("fullwidth digits and plus") << QString::fromUtf8("\uFF0B\uFF13\uFF10\uFF16\uFF19\uFF17\uFF11"
                                                                    "\uFF10\uFF10\uFF10\uFF10\uFF11\uFF11")
                                               << "+306971000011" << K::GreekMobile;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0666\u0669\u0667\u0661\u0660\u0660\u0660\u0660"
                                                              "\u0661\u0661")
                                         << "+306971000011" << K::GreekMobile;
    // The leading 0 goes before +30 is added: 06971000011 becomes 6971000011. The next row drops
    // it after the country code too.
    QTest::newRow("trunk zero") << "06971000011" << "+306971000011" << K::GreekMobile;
    QTest::newRow("trunk zero in brackets") << "+30 (0) 697 1000011" << "+306971000011" << K::GreekMobile;
    QTest::newRow("typed landline") << "2101234567" << "+302101234567" << K::GreekLandline;
    // Only a word after the number is dropped. Here the blank goes, the word stays and the number
    // is unusable.
    QTest::newRow("word before the digits") << QString::fromUtf8("κινητό 6971000018")
                                            << QString::fromUtf8("κινητό6971000018") << K::Invalid;
    // Two numbers in one field are refused as a whole; the first is not quietly taken.
    QTest::newRow("digits after the word") << QString::fromUtf8("6971000018 ή 6971000019")
                                           << QString::fromUtf8("6971000018ή6971000019") << K::Invalid;
    // A plus counts only at the front.
    QTest::newRow("plus inside") << "697+1000018" << "697+1000018" << K::Invalid;
    QTest::newRow("only a word") << "tel:" << "" << K::Invalid;
}

void TestPhoneNumber::normalForm()
{
    // Only the input is fetched here, because QTEST reads the expected value from the named column
    // of the current row.
    QFETCH(QString, typed);
    const PhoneNumber number = normalisePhoneNumber(typed);
    QTEST(number.number, "number");
    QTEST(number.kind, "kind");
}

void TestPhoneNumber::unusableNumbersStillCompareByDigits()
{
    // Too short to be used, yet both spellings give the key 12345, so equal entries can still be
    // matched.
    QCOMPARE(normalisePhoneNumber("12-34 5").comparisonKey(), QStringLiteral("12345"));
    QCOMPARE(normalisePhoneNumber("12345").comparisonKey(), QStringLiteral("12345"));
    QCOMPARE(normalisePhoneNumber("0030 697 1234567").comparisonKey(),
             normalisePhoneNumber("6971234567").comparisonKey());
    QCOMPARE(normalisedOrTyped(" 6971234567 "), QStringLiteral("+306971234567"));
    // An unusable number comes back as typed, less the blanks around it.
    QCOMPARE(normalisedOrTyped(" 12 "), QStringLiteral("12"));
}

void TestPhoneNumber::gatewayGetsTheNormalFormOnly()
{
    // The gateway form is the normal form without its plus: +306971000018 becomes 306971000018.
    QCOMPARE(normalisePhoneNumber(QString::fromUtf8("tel:697\u200B100\u20130018 κινητό")).gatewayDigits(),
             QStringLiteral("306971000018"));
    QCOMPARE(normalisePhoneNumber("+44 7700 900123").gatewayDigits(), QStringLiteral("447700900123"));
    // An invalid number gives an empty string, not the digits it does contain.
    QCOMPARE(normalisePhoneNumber("69712345ab").gatewayDigits(), QString());
    QVERIFY(normalisePhoneNumber("6971000018").canReceiveSms());
    // International numbers count as able to receive, since their kind does not tell mobiles from
    // landlines.
    QVERIFY(normalisePhoneNumber("+447700900123").canReceiveSms());
    QVERIFY(!normalisePhoneNumber("2101234567").canReceiveSms());
    QVERIFY(!normalisePhoneNumber("12345").canReceiveSms());
}

void TestPhoneNumber::warningNamesOnlyNumbersThatAreNoMobiles()
{
    // An empty field is no mistake, but a bare +30 below is.
    QVERIFY(!needsNumberWarning(""));
    QVERIFY(!needsNumberWarning("6971234567"));
    QVERIFY(!needsNumberWarning("+447700900123"));
    QVERIFY(needsNumberWarning("2101234567"));
    QVERIFY(needsNumberWarning("+30"));
    QCOMPARE(typedNumbersWarning({"+306971111111", "", "6972222222"}), QString());
    // Invalid numbers come first, one to a line, with outer blanks cut and inner ones kept ("69
    // 12"). The landline follows after an empty line with its own text, and the good mobile is not
    // named.
    QCOMPARE(typedNumbersWarning({"6971111111", " 12345 ", "69 12", "2101234567"}),
             QStringLiteral("Οι αριθμοί που ακολουθούν δεν είναι κινητά της Ελλάδας ούτε διεθνείς αριθμοί με +. "
                            "Προστέθηκαν στη λίστα αποστολής· ελέγξτε τους πριν από την αποστολή:\n12345\n69 12\n\n"
                            "Ο αριθμός 2101234567 είναι σταθερό τηλέφωνο: τα σταθερά τηλέφωνα δεν λαμβάνουν SMS. "
                            "Προστέθηκε στη λίστα αποστολής· η προεπισκόπηση της αποστολής μπορεί να τον αφήσει έξω."));
    QCOMPARE(mobileWarningText("210 1234567"), LandlineWarningText);
    QCOMPARE(mobileWarningText("69712"), MobileWarningText);
    QCOMPARE(mobileWarningText("6971234567"), QString());
}

QTEST_GUILESS_MAIN(TestPhoneNumber)
#include "tst_phone_number.moc"
