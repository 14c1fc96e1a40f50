/*
 * Checks how the control's name and value pairs turn into the body of a post. The send values are
 * written into a fresh set of pairs, those that count are gathered into a list, and the list is
 * joined into one string. The list itself is also tested for repeated names and clearing.
 */
#include "smscontrol/pairfields.h"

#include <QtTest>

using namespace orv::sms;

class TestPairFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendRequestPostsOnlyCountingPairs_data();
    void sendRequestPostsOnlyCountingPairs();
    void pairListRefusesARepeatedName();
};

void TestPairFields::sendRequestPostsOnlyCountingPairs_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QString>("scheduled");
    QTest::addColumn<QString>("query");

    // Fixes the order of the pairs and shows that values go out as given: "Hi%20there" is not
    // encoded again and the space in the schedule stays. The user name appears twice, as userid
    // and as rid.
    QTest::newRow("all eight") << "ORVANTA"
                               << "24"
                               << "2026-12-24 10:00"
                               << "userid=u&Password=p&from=ORVANTA&to=+306970000001&message=Hi%20there&rid=u"
                                  "&validity=24&Scheduled=2026-12-24 10:00";
    QTest::newRow("no validity or schedule: six")
        << "ORVANTA"
        << ""
        << ""
        << "userid=u&Password=p&from=ORVANTA&to=+306970000001&message=Hi%20there&rid=u";
    QTest::newRow("no sender: from absent") << ""
                                            << ""
                                            << ""
                                            << "userid=u&Password=p&to=+306970000001&message=Hi%20there&rid=u";
    // A value of blanks alone does not count, yet a value that counts is not trimmed: "   " drops
    // out, " 24 " keeps both spaces.
    QTest::newRow("blank sender skipped, padded validity kept")
        << "   "
        << " 24 "
        << ""
        << "userid=u&Password=p&to=+306970000001&message=Hi%20there&rid=u&validity= 24 ";
}

void TestPairFields::sendRequestPostsOnlyCountingPairs()
{
    QFETCH(QString, from);
    QFETCH(QString, validity);
    QFETCH(QString, scheduled);
    QFETCH(QString, query);

    PairFields fields = freshPairFields();
    // The first pair starts out with a name of its own, which writing the send pairs must replace
    // with userid.
    QCOMPARE(fields[0].name, QStringLiteral("mailtext"));
    writeSendSmsPairs(fields, {"u", "p", from, "+306970000001", "Hi%20there", validity, scheduled});
    QCOMPARE(countingPairs(fields).queryString(), query);
}

void TestPairFields::pairListRefusesARepeatedName()
{
    FormPairList list;
    QVERIFY(list.add("a", "1"));
    // A refused name leaves the first value standing, so the string below has a=1 and not a=2.
    QVERIFY(!list.add("a", "2"));
    QVERIFY(list.add("A", "3")); // names compare exactly
    QCOMPARE(list.queryString(), QStringLiteral("a=1&A=3"));
    list.clear();
    QVERIFY(list.isEmpty());
    QCOMPARE(list.queryString(), QString());
}

QTEST_GUILESS_MAIN(TestPairFields)
#include "tst_pairfields.moc"
