/*
 * Builds send previews from small recipient lists and checks what the user would be warned about
 * before sending. An Estimator holds the recipients, build() combines them with the text, prices,
 * balance, moment and an optional opt-out test, and listOf() turns the resulting groups into one
 * line of names or numbers. One recipient may appear in several groups.
 */
#include "app/sending/message_text.h"
#include "app/sending/send_preview.h"

#include <QtTest>

using namespace orv;
using costestimate::Recipient;

class TestSendPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void warningsNameTheRecipientsConcerned();
    void plainTextHasNoPlaceholderWarnings();
    void listShowsTenAndCountsTheRest();
};

void TestSendPreview::warningsNameTheRecipientsConcerned()
{
    costestimate::Estimator queue;
    // Each recipient covers a case: Άννα has all values, the second a blank name, Tom an empty
    // first variable and a foreign number, and Ζωή a number that is too short.
    queue.setRecipients({{1, "Άννα", "+306971111111", "10", "", ""},
                         {2, " ", "00306942222222", "20", "", ""},
                         {3, "Tom", "+447700900123", "", "", ""},
                         {4, "Ζωή", "6991", "5", "", ""}});
    const QString text = QStringLiteral("|ΟΝΟΜΑ| -|ΜΕΤΑΒΛΗΤΗ1|%");
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 5));
    const sendpreview::Preview preview = sendpreview::build(
        queue, text, {0.03, 0, 0.05, 0}, 1, at, [](const QString &phone) { return phone.endsWith(u'1'); });
    QCOMPARE(preview.firstMessages.size(), 3);
    // The blank name stays as typed: its one blank, then " -", then 20 and % give two blanks in
    // front of the dash.
    QCOMPARE(preview.firstMessages.at(1).text, QStringLiteral("  -20%"));
    QCOMPARE(preview.scheduled, std::optional<QDateTime>(at));
    QCOMPARE(preview.estimate.recipients, 4);
    QVERIFY(!preview.costExceedsBalance());
    // A blank name is empty; a number abroad may be a mobile; "6991" is no number at all.
    QCOMPARE(sendpreview::listOf(preview.emptyPlaceholders, sendpreview::Shown::Names),
             QStringLiteral("00306942222222, Tom"));
    QCOMPARE(sendpreview::emptyPlaceholdersOf(text, queue.recipients().at(2)),
             QStringList{messagetext::Variable1Token});
    QCOMPARE(sendpreview::listOf(preview.unreadable, sendpreview::Shown::Numbers), QStringLiteral("6991"));
    QVERIFY(preview.landlines.isEmpty());
    // The opt-out test above matches phones ending in 1, so 6991 is listed here as well as among
    // the unreadable numbers.
    QCOMPARE(sendpreview::listOf(preview.optedOut, sendpreview::Shown::Numbers), QStringLiteral("+306971111111, 6991"));
}

void TestSendPreview::plainTextHasNoPlaceholderWarnings()
{
    costestimate::Estimator queue;
    queue.setRecipients({{1, "", "+306971111111", "", "", ""}});
    const sendpreview::Preview preview = sendpreview::build(queue, QString(170, u'α'), {}, 0, std::nullopt);
    QVERIFY(preview.emptyPlaceholders.isEmpty());
    QVERIFY(preview.longAfterPersonalising.isEmpty()); // long as typed, not because of a name
    QVERIFY(preview.optedOut.isEmpty());
    // 170 characters exceed one SMS of 160 and fit in two parts of 153.
    QCOMPARE(preview.estimate.sms, qint64(2));
}

void TestSendPreview::listShowsTenAndCountsTheRest()
{
    QList<Recipient> many;
    // The remainder keeps the last part to one digit, so each phone has ten digits after +30; for
    // 12 it is 2.
    for (int i = 1; i <= 12; ++i)
        many.append({i, QString::number(i), "+30697000000" + QString::number(i % 10), "", "", ""});
    QCOMPARE(sendpreview::listOf(many, sendpreview::Shown::Names),
             QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10 … και ακόμη 2"));
}

QTEST_MAIN(TestSendPreview)
#include "tst_send_preview.moc"
