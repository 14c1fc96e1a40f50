/*
 * Checks how a stored status decides what the gateway is asked, and how its replies are summed up
 * and shown. Two table-driven tests cover the steps of a request: statusRequestFor() turns a
 * status into a kind of request, and statusRequestPath() turns that kind, a message id and a phone
 * into a path. The other tests feed StatusTally and StatusCheckRun::progressText() with plain
 * values, so no gateway, database or window is needed.
 */
#include "app/reports/status_check.h"
#include "app/reports/status_run.h"

#include <QtTest>

using namespace orv::reports;

// Lets StatusRequest be the type of a data column and of QFETCH. The macro stands outside any
// namespace and takes the full name.
Q_DECLARE_METATYPE(orv::reports::StatusRequest)

class TestStatusCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestFollowsStatus_data();
    void requestFollowsStatus();
    void requestPaths_data();
    void requestPaths();
    void tallyClassesStatusesAsTheSendsView();
    void progressShowsRepliesOnOneShortLine();
};

// The rows fix an order of precedence for words found anywhere in the status, with case respected.
// Delivered, Success or Failed ends the asking, then Sent, Scheduled or Queued asks by id, then
// Unknown or Άγνωστο asks by id and number. Whatever is left, such as "delivered" in small
// letters, is asked with the cleaned id.
void TestStatusCheck::requestFollowsStatus_data()
{
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<StatusRequest>("request");
    // A null status asks nothing, while the empty text further down does lead to a request.
    QTest::newRow("null") << QVariant() << StatusRequest::None;
    QTest::newRow("Success") << QVariant("Success") << StatusRequest::None;
    QTest::newRow("Failed inside") << QVariant("Message Failed") << StatusRequest::None;
    QTest::newRow("Delivered before Sent") << QVariant("Sent, Delivered") << StatusRequest::None;
    QTest::newRow("Scheduled") << QVariant("Scheduled") << StatusRequest::ById;
    QTest::newRow("Sent after words") << QVariant("Message was Sent") << StatusRequest::ById;
    QTest::newRow("Greek unknown") << QVariant("Άγνωστο") << StatusRequest::ByIdAndNumber;
    QTest::newRow("Queued") << QVariant("Queued") << StatusRequest::ById;
    QTest::newRow("Unknown") << QVariant("Unknown") << StatusRequest::ByIdAndNumber;
    QTest::newRow("Sent beats Unknown") << QVariant("Unknown Sent") << StatusRequest::ById;
    QTest::newRow("case matters") << QVariant("delivered") << StatusRequest::ByCleanedIdAndNumber;
    QTest::newRow("Undefined") << QVariant("Undefined") << StatusRequest::ByCleanedIdAndNumber;
    QTest::newRow("empty text") << QVariant("") << StatusRequest::ByCleanedIdAndNumber;
    // The tally counts Πρόβλημα as failed, yet it does not end the asking as "Failed" does.
    QTest::newRow("line breaks") << QVariant("Πρόβλημα\r\n") << StatusRequest::ByCleanedIdAndNumber;
}

void TestStatusCheck::requestFollowsStatus()
{
    QFETCH(QVariant, status);
    QFETCH(StatusRequest, request);
    QCOMPARE(statusRequestFor(status), request);
}

void TestStatusCheck::requestPaths_data()
{
    QTest::addColumn<StatusRequest>("request");
    QTest::addColumn<QString>("msgid");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("path");
    QTest::newRow("by id trims blanks") << StatusRequest::ById << "  4711 "
                                        << "+306971234567"
                                        << "/sms/viewstatus.asp?msgid=4711";
    // Only blanks are trimmed from the id; line breaks go only with the cleaned kind. The phone
    // plays no part in a request by id.
    QTest::newRow("by id keeps a line break") << StatusRequest::ById << "4711\r\n"
                                              << ""
                                              << "/sms/viewstatus.asp?msgid=4711\r\n";
    QTest::newRow("by id and number keeps the plus") << StatusRequest::ByIdAndNumber << " 4711"
                                                     << "+306971234567"
                                                     << "/sms/viewstatus.asp?msgid=4711&number=+306971234567";
    // Line breaks inside the id go as well as those at its ends: " 47\r\n11 \n" becomes " 4711 "
    // and then "4711". Trimming blanks first would leave the one before the last line break.
    QTest::newRow("cleaned id") << StatusRequest::ByCleanedIdAndNumber << " 47\r\n11 \n"
                                << "+306971234567"
                                << "/sms/viewstatus.asp?msgid=4711&number=+306971234567";
    // Characters that would start a new parameter or a fragment are escaped, & as %26, = as %3D
    // and # as %23, and a blank becomes %20. The plus of the phone stays as it is.
    QTest::newRow("delimiters cannot add parameters")
        << StatusRequest::ByIdAndNumber << "1&number=2#x"
        << "+30 697&a=b"
        << "/sms/viewstatus.asp?msgid=1%26number%3D2%23x&number=+30%20697%26a%3Db";
    // No request means an empty path, whatever the id and phone are.
    QTest::newRow("none") << StatusRequest::None << "1"
                          << "2"
                          << "";
}

void TestStatusCheck::requestPaths()
{
    QFETCH(StatusRequest, request);
    QFETCH(QString, msgid);
    QFETCH(QString, phone);
    QFETCH(QString, path);
    QCOMPARE(statusRequestPath(request, msgid, phone), path);
}

// The figures the sends view gives for the same statuses: failures are not counted as unknown.
void TestStatusCheck::tallyClassesStatusesAsTheSendsView()
{
    StatusTally tally;
    QCOMPARE(tally.text(), QStringLiteral("Εγγραφές : 0 | Παραδόθηκαν : 0 | Απέτυχαν : 0 | Σε αναμονή : 0 | "
                                          "Άγνωστη κατάσταση : 0"));
    QStringList statuses;
    // Five Success and five Delivered make the 10 delivered. Of the 8 that follow, Failed and
    // Πρόβλημα are the 2 failures, and the other 6, among them the empty text and a piece of a web
    // page, count as unknown: 18 in all.
    for (int i = 0; i < 10; ++i)
        statuses << (i % 2 ? "Delivered" : "Success");
    statuses << "Failed" << "Πρόβλημα" << "Unknown" << "Άγνωστο" << "" << "<html>" << "Unknown" << "x";
    for (const QString &status : statuses)
        tally.add(status);
    QCOMPARE(tally.text(), QStringLiteral("Εγγραφές : 18 | Παραδόθηκαν : 10 | Απέτυχαν : 2 | Σε αναμονή : 0 | "
                                          "Άγνωστη κατάσταση : 6"));
}

void TestStatusCheck::progressShowsRepliesOnOneShortLine()
{
    // The carriage return and the line feed each become a blank, so three blanks stand before the
    // dash.
    QCOMPARE(StatusCheckRun::progressText("4711\r\n", 3, ""),
             QStringLiteral("Ελεγχος στο : 4711   - Υπολοίπονται 3 - Last Status: "));
    const QString page = "<html>\n" + QString(5000, u'x') + "</html>";
    const QString shown = StatusCheckRun::progressText("1", 1, page);
    // The reply is cut to 100 characters before the ellipsis: "<html>" and the blank for its line
    // break take 7, which leaves 93 of the x.
    QVERIFY(shown.endsWith(QStringLiteral("Last Status: <html> ") + QString(93, u'x') + QChar(0x2026)));
}

QTEST_MAIN(TestStatusCheck)
#include "tst_status_check.moc"
