/*
 * Feeds lists of send outcomes one by one to a GatewayOutage and notes the first index at which
 * record() asks for a stop, then checks the Greek notice built from the sent and queued counts.
 * Both tests run on data rows. The outage object is made anew for each row, so no count of
 * unanswered sends carries over from one row to the next.
 */
#include "app/gateway/gateway_outage.h"

#include <QtTest>

using namespace orv;
using net::Failure;

// A test data column travels as a QVariant, so the list type must be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(QList<Failure>)

class TestGatewayOutage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stopsWhenUnreachableOrAfterThreeUnansweredInARow_data();
    void stopsWhenUnreachableOrAfterThreeUnansweredInARow();
    void messageSaysWhatWentOutAndWhatWaits_data();
    void messageSaysWhatWentOutAndWhatWaits();
};

void TestGatewayOutage::stopsWhenUnreachableOrAfterThreeUnansweredInARow_data()
{
    QTest::addColumn<QList<Failure>>("outcomes");
    QTest::addColumn<int>("stopsAt"); // index of the outcome that stops the work; -1: never

    const Failure ok = Failure::None;
    QTest::newRow("answers") << QList<Failure>{ok, ok, ok, ok} << -1;
    QTest::newRow("refused at once") << QList<Failure>{ok, Failure::Unreachable, ok} << 1;
    QTest::newRow("bad address at once") << QList<Failure>{Failure::InvalidAddress} << 0;
    // The answer at index 0 leaves the count at 0 and the time-outs at 1, 2 and 3 raise it to
    // three, so index 3 stops the work.
    QTest::newRow("three time-outs") << QList<Failure>{ok, Failure::TimedOut, Failure::TimedOut, Failure::TimedOut}
                                     << 3;
    QTest::newRow("broken connections count too")
        << QList<Failure>{Failure::Failed, Failure::TimedOut, Failure::Failed} << 2;
    // Four time-outs in total, but the longest unbroken run is two.
    QTest::newRow("an answer resets the count")
        << QList<Failure>{Failure::TimedOut, Failure::TimedOut, ok, Failure::TimedOut, Failure::TimedOut} << -1;
    QTest::newRow("a too long answer is an answer")
        << QList<Failure>{Failure::TimedOut, Failure::TimedOut, Failure::TooLarge, Failure::TimedOut} << -1;
}

void TestGatewayOutage::stopsWhenUnreachableOrAfterThreeUnansweredInARow()
{
    QFETCH(QList<Failure>, outcomes);
    QFETCH(int, stopsAt);
    GatewayOutage outage;
    int stopped = -1;
    for (int i = 0; i < outcomes.size(); ++i) {
        // The loop goes on after a stop and keeps only the first index. In "refused at once" an
        // answer follows the refusal, and stopped() must still be true at the end: a stop is
        // final.
        if (outage.record(outcomes.at(i)) && stopped < 0)
            stopped = i;
    }
    QCOMPARE(stopped, stopsAt);
    QCOMPARE(outage.stopped(), stopsAt >= 0);
}

void TestGatewayOutage::messageSaysWhatWentOutAndWhatWaits_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("text");

    const QString head = QStringLiteral("Η σύνδεση με τον server αποστολής χάθηκε (δεν απαντά ή δεν δέχεται σύνδεση) "
                                        "και η αποστολή σταμάτησε. ");
    QTest::newRow("many") << 430 << 570
                          << head + QStringLiteral("Στάλθηκαν 430 μηνύματα· τα 570 μηνύματα που απομένουν παραμένουν "
                                                   "στη λίστα αποστολής και θα σταλούν με την επόμενη αποστολή.");
    // Verb, article and noun change for one message, in the sent half and in the waiting half.
    QTest::newRow("one each") << 1 << 1
                              << head + QStringLiteral("Στάλθηκε 1 μήνυμα· το 1 μήνυμα που απομένει παραμένει στη "
                                                       "λίστα αποστολής και θα σταλεί με την επόμενη αποστολή.");
}

void TestGatewayOutage::messageSaysWhatWentOutAndWhatWaits()
{
    QFETCH(int, sent);
    QFETCH(int, queued);
    QTEST(gatewayGoneText(sent, queued), "text");
}

QTEST_GUILESS_MAIN(TestGatewayOutage)
#include "tst_gateway_outage.moc"
