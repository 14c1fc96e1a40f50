/*
 * Checks what a mailing is expected to cost before it goes out. A text is personalised for the
 * recipients, the SMS are counted from each personalised length and multiplied by the price of the
 * recipient's operator. Recipients come from a list written in the test or from the unsent rows of
 * a queue database, and one estimator may be asked about several texts in a row. The captions
 * built from the totals are compared as whole Greek sentences.
 */
#include "app/sending/cost_estimate.h"
#include "app/sending/message_text.h"
#include "common/folders.h"
#include "queue_fixture.h"

#include <QtTest>

using namespace orv;
using namespace orv::testing;
using costestimate::Estimate;
using costestimate::Estimator;
using costestimate::Prices;
using costestimate::Recipient;

class TestCostEstimate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void estimateCountsPersonalisedSmsTimesOperatorPrice_data();
    void estimateCountsPersonalisedSmsTimesOperatorPrice();
    void placeholderInsideANameIsFilledToo();
    void captionSaysWhatWasCountedAtTheHighestPrice();
    void queuedRecipientsAreTheUnsentRowsInQueueOrder();
};

void TestCostEstimate::initTestCase()
{
    // The captions are compared with a decimal comma, as in "1,23 €", so the result must not
    // depend on the locale of the machine.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
}

void TestCostEstimate::estimateCountsPersonalisedSmsTimesOperatorPrice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Prices>("prices");
    QTest::addColumn<double>("cost");
    QTest::addColumn<qint64>("sms");
    QTest::addColumn<int>("unpriced");

    // One price per operator, in the order Cosmote, Wind, Vodafone, Q; the sums in the rows below
    // follow the same order, with the recipient abroad last.
    const Prices all{0.03, 0.04, 0.05, 0.06};
    // Recipients: two Cosmote, one each of Wind, Vodafone and Q, one abroad (no operator), and a
    // landline, which gets no SMS and costs nothing.
    QTest::newRow("plain text, abroad at the highest price")
        << "Καλημέρα" << all << 0.03 * 2 + 0.04 + 0.05 + 0.06 + 0.06 << qint64(6) << 1;
    // A price of 0 means unknown, not free. The Wind recipient is charged the highest known price,
    // 0.06, and counts as unpriced together with the one abroad, hence 2.
    QTest::newRow("one unknown operator price")
        << "Καλημέρα" << Prices{0.03, 0, 0.05, 0.06} << 0.03 * 2 + 0.06 + 0.05 + 0.06 + 0.06 << qint64(6) << 2;
    // With no price to fall back on the cost is 0, but the six SMS are still counted and all six
    // mobile recipients are unpriced.
    QTest::newRow("no price known") << "Καλημέρα" << Prices{} << 0.0 << qint64(6) << 6;
    // 150 letters and the name: the long name (20 letters) abroad makes that one message two SMS.
    QTest::newRow("long only after personalising")
        << QString(150, u'α') + messagetext::NameToken << all << 0.03 * 2 + 0.04 + 0.05 + 0.06 + 0.06 * 2
        << qint64(7) << 1;
    // An empty variable: 158 letters and the variable stay one SMS only where it is short.
    QTest::newRow("variable") << QString(158, u'α') + messagetext::Variable1Token << all
                              << 0.03 * 2 + 0.04 * 2 + 0.05 + 0.06 + 0.06 << qint64(7) << 1;
    // The greeting is the first name in the vocative: "Γιώργο" (6) fits 154 letters, "Γιώργος" would not.
    QTest::newRow("greeting") << QString(153, u'α') + messagetext::GreetingToken << all
                              << 0.03 * 2 + 0.04 + 0.05 + 0.06 + 0.06 * 2 << qint64(7) << 1;
    // "€" weighs 2 in the text and in a value alike.
    QTest::newRow("euro signs") << QString(79, u'€') + messagetext::Variable1Token << all
                                << 0.03 * 2 + 0.04 * 2 + 0.05 + 0.06 + 0.06 << qint64(7) << 1;
}

void TestCostEstimate::estimateCountsPersonalisedSmsTimesOperatorPrice()
{
    QFETCH(QString, text);
    QFETCH(Prices, prices);
    Estimator estimator;
    // The rows carry edge cases: a variable of one blank, which is trimmed to nothing, a number
    // written with spaces that must still find its operator, and a landline whose 30-letter name
    // would make a long text if it were counted.
    estimator.setRecipients({{1, "Άννα", "+306971111111", " ", "", ""},
                             {2, "Νίκος", "+30 697 111 1112", "", "", ""},
                             {3, "Ελένη", "+306931111111", "ab", "", ""},
                             {4, "Γιώργος", "+306941111111", "", "", ""},
                             {5, "Μαρία", "+306991111111", "", "", ""},
                             {6, QString(20, u'Ω'), "+447700900123", "", "", ""},
                             {7, QString(30, u'Ψ'), "210 111 1111", "", "", ""}});
    const Estimate estimate = estimator.estimate(text, prices);
    // The landline is one of the 7 recipients and is also counted apart; it adds no SMS, no cost
    // and no unpriced recipient.
    QCOMPARE(estimate.recipients, 7);
    QCOMPARE(estimate.landlines, 1);
    QTEST(estimate.sms, "sms");
    QTEST(estimate.unpriced, "unpriced");
    QFETCH(double, cost);
    // Both sums are made of doubles added in possibly different order, so they are compared with a
    // tolerance.
    QVERIFY2(qAbs(estimate.cost - cost) < 1e-9, qPrintable(QString::number(estimate.cost)));
}

void TestCostEstimate::placeholderInsideANameIsFilledToo()
{
    // The name is put in first and then its own variable placeholder is filled.
    Estimator estimator;
    estimator.setRecipients({{1, messagetext::Variable1Token, "+306971111111", QString(170, u'β'), "", ""},
                             {2, messagetext::Variable1Token, "+306971111112", "γ", "", ""}});
    const Estimate estimate = estimator.estimate(messagetext::NameToken, {0.03, 0, 0, 0});
    // The first recipient's text becomes 170 letters, which is two SMS, the second's a single
    // letter, which is one.
    QCOMPARE(estimate.sms, qint64(3));
    // The same text again and a text without placeholders.
    QCOMPARE(estimator.estimate(messagetext::NameToken, {0.03, 0, 0, 0}).sms, qint64(3));
    // Without placeholders both recipients get the same one-letter text, so nothing of the earlier
    // estimate may linger in the estimator.
    QCOMPARE(estimator.estimate("x", {0.03, 0, 0, 0}).sms, qint64(2));
}

void TestCostEstimate::captionSaysWhatWasCountedAtTheHighestPrice()
{
    // The values are recipients, SMS, cost, unpriced and landlines. The cost is rounded to two
    // decimals, and a count of 0 adds no remark to the caption.
    QCOMPARE(costestimate::caption({25, 30, 1.2345, 0}), QStringLiteral("Κόστος αποστολής : 1,23 € (30 SMS)"));
    QCOMPARE(costestimate::caption({3, 3, 0.15, 2}),
             QStringLiteral("Κόστος αποστολής : 0,15 € (3 SMS) – 2 παραλήπτες χωρίς γνωστή τιμή, με την "
                            "υψηλότερη τιμή"));
    QCOMPARE(costestimate::caption({1, 1, 0.05, 1}),
             QStringLiteral("Κόστος αποστολής : 0,05 € (1 SMS) – 1 παραλήπτης χωρίς γνωστή τιμή, με την "
                            "υψηλότερη τιμή"));
    QCOMPARE(costestimate::caption({3, 2, 0.10, 0, 1}),
             QStringLiteral("Κόστος αποστολής : 0,10 € (2 SMS) – 1 σταθερό τηλέφωνο, που δεν λαμβάνει SMS"));
}

void TestCostEstimate::queuedRecipientsAreTheUnsentRowsInQueueOrder()
{
    const QString path = folders::dataDir() + QStringLiteral("/queue.mdb");
    createQueueDatabase(path);
    Database db(path);
    // The row dated a day later is put in first, so a result in order of insertion would fail. The
    // third row is already sent and must not appear.
    queue(db, {{QDate(2026, 3, 2), 0, "b", "+306972222222", false, "v"},
               {QDate(2026, 3, 1), 0, "a", "+306971111111"},
               {QDate(2026, 3, 1), 0, "sent", "+306973333333", true}});
    QStringList seen;
    for (const Recipient &r : costestimate::queuedRecipients(db))
        seen << r.name + u'|' + r.phone + u'|' + r.variable1;
    QCOMPARE(seen, QStringList({"a|+306971111111|", "b|+306972222222|v"}));

    // The costs read without the texts estimate what the texts do.
    Estimator withTexts;
    withTexts.setRecipients(costestimate::queuedRecipients(db));
    Estimator costsOnly;
    // Costs read this way carry no recipients, yet have to give the same SMS counts for a text.
    costsOnly.setCosts(*costestimate::readQueueCosts(db));
    QVERIFY(costsOnly.recipients().isEmpty());
    // The last two texts sit at the edge of one SMS: 159 letters stay one for "a" with no variable
    // and become two for "b", whose "v" makes 160; 158 letters and a one-letter name stay one for
    // both.
    for (const QString &text : {QStringLiteral("x"), QString(159, u'α') + messagetext::Variable1Token,
                                QString(158, u'α') + messagetext::NameToken}) {
        const Estimate expected = withTexts.estimate(text, {0.03, 0.04, 0.05, 0.06});
        QCOMPARE(costsOnly.estimate(text, {0.03, 0.04, 0.05, 0.06}).sms, expected.sms);
    }
}

QTEST_MAIN(TestCostEstimate)
#include "tst_cost_estimate.moc"
