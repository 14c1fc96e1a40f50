/*
 * Runs logged sends through the report code: rows written straight into MESSAGES under a send id
 * are read back as summaries with counts per delivery class, and the failed ones are queued again.
 * Some tests call the report functions directly, others press the buttons of the windows and
 * compare lists, charts, dialogs and the table afterwards. They all start from a new default
 * database, a clock fixed at 21 December 2026, 10:00, and scripted dialogs, so the expected dates
 * and counts can be worked out by hand. Rows must be in the database before a window is made,
 * because its sends are compared right after construction.
 */
#include "app/reports/delivery_chart.h"
#include "app/reports/report_store.h"
#include "app/reports/reports_window.h"
#include "app/reports/send_report.h"
#include "app/reports/sends_window.h"
#include "app/reports/status_run.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/send_log.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace orv;
using namespace orv::reports;

// Qt Test runs the private slots as tests, with init() and cleanup() round each one and round each
// data row; a slot ending in _data only supplies rows. addSend() and addSent() are plain methods,
// so they are not run as tests.
class TestSends : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void statusWordsFallIntoFourClasses_data();
    void statusWordsFallIntoFourClasses();
    void sendsListNewestFirstWithTheirStatuses();
    void lastDaysAddUpTheSendsOfEachDay();
    void resendQueuesFailedRecipientsWithTheirVariables();
    void oldLogWithoutSendsStillOpens();
    void statusCheckOfASendUpdatesItsCountsAndChart();
    void resendCommandFillsTheSendWindowQueue();
    void enterOnASendStartsNoStatusCheck();
    void reportsWindowOpensSendsAndHandsOverToTheSendWindow();

private:
    qint64 addSend(const QDateTime &at, const QString &sender, const QString &text);
    void addSent(qint64 sendId, const QString &name, const QString &phone, const QString &status,
                 const QString &msgid = QString(), const QString &variable1 = QString());

    // Opened at the end of the database set-up in init() and closed in cleanup(), before the next
    // init() deletes the file.
    std::unique_ptr<Database> m_db;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestSends::init()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    m_dialogs = ScriptedDialogs::install();
    // With today fixed, a send dated 21 December 2026 falls on the last bar of the chart of days.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(10, 0))));
    // The order matters: the old file goes first, so no rows of an earlier test remain, and the
    // upgrade runs before m_db opens, because addSent() fills the SendID column that it appends.
    QFile::remove(folders::defaultDatabase());
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    SaveSetting(keys::StartUp, keys::SelItem, QString());
}

void TestSends::cleanup()
{
    // On Windows an open file can't be deleted, so a connection left open here would make the next
    // init() start with the rows of this test.
    m_db.reset();
    Clock::install(nullptr);
}

// Returns the id that addSent() needs to tie messages to the send. QVERIFY can't be used in a
// function that returns a value, so a failed start comes back as -1.
qint64 TestSends::addSend(const QDateTime &at, const QString &sender, const QString &text)
{
    const std::optional<qint64> id = sendlog::startSend(*m_db, at, sender, text);
    return id.value_or(-1);
}

// Writes a message as already sent, with nothing going through a gateway. Customer id 3 and the
// date 20 December are fixed, and the resend test compares against both. The statement takes msgid
// before status, the reverse of the parameters. A failing QVERIFY leaves only this helper; the
// calling test runs on, marked as failed.
void TestSends::addSent(qint64 sendId, const QString &name, const QString &phone, const QString &status,
                        const QString &msgid, const QString &variable1)
{
    QVERIFY(m_db->execute("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, "
                          "Status, Variable1, SendID) VALUES (?, 3, ?, ?, 'x', TRUE, ?, ?, ?, ?)",
                          {QDate(2026, 12, 20), name, phone, msgid, status, variable1, sendId}));
}

void TestSends::statusWordsFallIntoFourClasses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("delivery");
    // The status doubles as the row name, and the class travels as an int, which is why the test
    // casts its result too.
    const auto row = [](const char *status, Delivery delivery) {
        QTest::newRow(status) << QString::fromUtf8(status) << int(delivery);
    };
    row("Delivered", Delivery::Delivered);
    row("Success", Delivery::Delivered);
    row("Failed", Delivery::Failed);
    // This word contains "Delivered", so a plain search for that would put it in the wrong class.
    row("Not Delivered", Delivery::Failed);
    row("Πρόβλημα", Delivery::Failed);
    row("Scheduled", Delivery::Pending);
    row("Queued", Delivery::Pending);
    row("Sent", Delivery::Pending);
    row("Αναμονή", Delivery::Pending);
    row("Undefined", Delivery::Pending);
    row("Unknown", Delivery::Unknown);
    row("Άγνωστο", Delivery::Unknown);
    row("Not Found", Delivery::Unknown);
    // An empty status still has a class, so the counts of a send add up to its number of messages.
    row("", Delivery::Unknown);
}

void TestSends::statusWordsFallIntoFourClasses()
{
    QFETCH(QString, status);
    QTEST(int(deliveryOf(status)), "delivery");
}

void TestSends::sendsListNewestFirstWithTheirStatuses()
{
    const qint64 tuesday =
        addSend(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), "SHOP", "Έκπτωση 20% σε όλα τα είδη μέχρι την Κυριακή");
    addSent(tuesday, "a", "+306971111111", "Delivered");
    addSent(tuesday, "b", "+306971111112", "Delivered");
    addSent(tuesday, "c", "+306971111113", "Failed");
    addSent(tuesday, "d", "+306971111114", "Sent");
    addSent(tuesday, "e", "+306971111115", "Unknown");
    const qint64 list = addSend(QDateTime(QDate(2026, 12, 20), QTime(18, 0)), "SHOP2", "Γεια");
    addSent(list, "", "+306971111116", "Unknown");
    // A send whose run stopped before a message went out is dropped with the next send.
    addSend(QDateTime(QDate(2026, 12, 21), QTime(9, 0)), "X", "y");
    // A message sent before sends had ids belongs to none.
    QVERIFY(m_db->execute("INSERT INTO MESSAGES (PHONE, SENTED, Status) VALUES ('+306970000000', TRUE, 'Delivered')"));

    AppError error;
    const std::optional<QList<SendSummary>> sends = sendSummaries(*m_db, &error);
    QVERIFY2(sends, qPrintable(error.text()));
    // Two sends remain of what was written: X has no message and must be left out even though no
    // later send follows it here, and the last message has no send id.
    QCOMPARE(sends->size(), 2);
    QCOMPARE(sends->at(0).id, list);
    QCOMPARE(sends->at(1).sender, QStringLiteral("SHOP"));
    QCOMPARE(sends->at(1).at, QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    const DeliveryCounts &counts = sends->at(1).counts;
    // Two Delivered come first, then one each for Failed, Sent (pending) and Unknown, 5 in total.
    QCOMPARE(counts.counts, (std::array<int, DeliveryKinds>{2, 1, 1, 1}));
    QCOMPARE(counts.total(), 5);
    QCOMPARE(firstWords(sends->at(1).text), QStringLiteral("Έκπτωση 20% σε όλα τα είδη …"));
    // Runs of blanks and line breaks shrink to one blank, the ends are trimmed, and a text that is
    // not cut gets no ellipsis.
    QCOMPARE(firstWords("  δύο\r\nλέξεις "), QStringLiteral("δύο λέξεις"));
}

void TestSends::lastDaysAddUpTheSendsOfEachDay()
{
    // add() counts one message unless told otherwise: two holds 2 delivered, one holds 1 failed.
    DeliveryCounts two;
    two.add(Delivery::Delivered, 2);
    DeliveryCounts one;
    one.add(Delivery::Failed);
    const QList<SendSummary> sends = {{1, QDateTime(QDate(2026, 12, 21), QTime(8, 0)), "", "", two},
                                      {2, QDateTime(QDate(2026, 12, 21), QTime(9, 0)), "", "", one},
                                      {3, QDateTime(QDate(2026, 11, 22), QTime(9, 0)), "", "", one},
                                      {4, QDateTime(QDate(2026, 11, 21), QTime(9, 0)), "", "", two}};
    // The 30 days include the given one, so they begin 29 days earlier, on 22 November. The two
    // sends of 21 December add up to 2 delivered and 1 failed in the last entry.
    const QList<DayCounts> days = lastDays(sends, QDate(2026, 12, 21));
    QCOMPARE(days.size(), 30);
    QCOMPARE(days.first().day, QDate(2026, 11, 22));
    QCOMPARE(days.first().counts.total(), 1); // the send of 21 November is older than 30 days
    QCOMPARE(days.last().counts.of(Delivery::Delivered), 2);
    QCOMPARE(days.last().counts.of(Delivery::Failed), 1);
    // Index 15 is 7 December. A day without sends keeps its place with zero counts, so the
    // position in the list always gives the date.
    QCOMPARE(days.at(15).counts.total(), 0);
}

void TestSends::resendQueuesFailedRecipientsWithTheirVariables()
{
    const qint64 send = addSend(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), "SHOP", "t");
    addSent(send, "Άννα", "+306971111111", "Failed", "1", "10%");
    addSent(send, "Νίκος", "+306971111112", "Delivered");
    addSent(send, "Ελένη", "+306971111113", "Unknown", "3", "20%");
    addSent(send, "Ζωή", "+306971111114", "Πρόβλημα");

    // A query that failed gives an empty list here, so the comparison fails instead of the test
    // reading a missing value.
    const auto names = [](const std::optional<QList<SentRecipient>> &recipients) {
        QStringList shown;
        for (const SentRecipient &r : recipients.value_or(QList<SentRecipient>()))
            shown << r.name + u'|' + r.phone + u'|' + r.variable1;
        return shown;
    };
    QCOMPARE(names(failedRecipients(*m_db, send, false, nullptr)),
             QStringList({"Άννα|+306971111111|10%", "Ζωή|+306971111114|"}));
    // The flag adds recipients of unknown status to the failed ones: Ελένη joins, while the
    // delivered Νίκος stays out both times.
    const std::optional<QList<SentRecipient>> withUnknown = failedRecipients(*m_db, send, true, nullptr);
    QCOMPARE(names(withUnknown), QStringList({"Άννα|+306971111111|10%", "Ελένη|+306971111113|20%",
                                              "Ζωή|+306971111114|"}));

    // The comparison above has already ended the test if withUnknown held nothing, so it can be
    // dereferenced here.
    QVERIFY(queueAgain(*m_db, *withUnknown, QDate(2026, 12, 21), nullptr));
    // addSent() writes SENTED as TRUE, so FALSE picks out just the rows queueAgain() made, in the
    // order it made them.
    QSqlQuery queued = m_db->query("SELECT MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, Variable1, SendID FROM MESSAGES "
                                   "WHERE SENTED=FALSE ORDER BY MESSAGEID");
    QVERIFY(queued.next());
    // The new row carries the day passed to queueAgain(), not the 20 December of the message it
    // repeats.
    QCOMPARE(queued.value(0).toDate(), QDate(2026, 12, 21));
    QCOMPARE(queued.value(1).toInt(), 3);
    QCOMPARE(queued.value(2).toString(), QStringLiteral("Άννα"));
    QCOMPARE(queued.value(4).toString(), QStringLiteral("10%"));
    QVERIFY(queued.value(5).isNull()); // a new send gives it its id
}

void TestSends::oldLogWithoutSendsStillOpens()
{
    // A database from before sends had ids: the view makes what it needs and lists nothing.
    const QString path = folders::dataDir() + QStringLiteral("/old.mdb");
    QFile::remove(path);
    Database old;
    QVERIFY(old.create(path));
    QVERIFY(old.execute("CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [PHONE] Text, [SENTED] Yes/No, [Status] Text)"));
    QVERIFY(old.execute("INSERT INTO MESSAGES (PHONE, SENTED, Status) VALUES ('+306971111111', TRUE, 'Failed')"));
    // The start-up upgrade never ran on this file, so the SendID column found below was added by
    // sendSummaries() itself.
    const std::optional<QList<SendSummary>> sends = sendSummaries(old, nullptr);
    QVERIFY(sends);
    QVERIFY(sends->isEmpty());
    QVERIFY(old.fieldNames("MESSAGES").contains("SendID"));
    // The old row keeps a null id in the new column, which is why its failed message appears under
    // no send.
    QVERIFY(old.scalar("SELECT SendID FROM MESSAGES").isNull());
}

void TestSends::statusCheckOfASendUpdatesItsCountsAndChart()
{
    sim::Options options;
    // Messages reach their final status without a delay, so one check is enough to see it.
    options.deliverySeconds = 0;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    const qint64 send = addSend(QDateTime(QDate(2026, 12, 21), QTime(9, 0)), "SHOP", "Γεια");
    // Messages the sandbox has: a number ending in 0000 fails, and so does every seventh id.
    for (const QString &to :
         {QStringLiteral("306971110000"), QStringLiteral("306971112345"), QStringLiteral("306971112346")}) {
        const net::Reply reply = net::get(
            sandbox.url("/sms/halberd.asp?Userid=demo&Password=demo&From=SHOP&Message=x&To=") + to);
        // Takes everything after the first equals sign of the reply as the message id; a reply
        // without one gives an empty id.
        const QString id = QString::fromLatin1(reply.body).section(u'=', 1);
        addSent(send, "p" + to, u'+' + to, "Sent", id);
    }
    ReportStore store;
    SendsWindow window(store);
    QCOMPARE(window.sends().size(), 1);
    QCOMPARE(window.sends().first().counts.of(Delivery::Pending), 3);
    QCOMPARE(window.sendChart->bars().at(1).counts.of(Delivery::Pending), 3);

    auto *check = window.findChild<reports::StatusCheckRun *>();
    // The spy is connected before the click, and wait() counts only signals that arrive after it
    // starts, so the run has to finish after click() has returned.
    QSignalSpy finished(check, &reports::StatusCheckRun::finished);
    window.checkButton->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    const DeliveryCounts &counts = window.sends().first().counts;
    // 306971110000 fails by its number and one of the other two by its id, which leaves 1
    // delivered and 2 failed. Sending more messages ahead of these three would shift the ids and
    // can change the figures.
    QCOMPARE(counts.of(Delivery::Delivered), 1);
    QCOMPARE(counts.of(Delivery::Failed), 2);
    // Columns 4 and 5 of the list show the delivered and the failed count.
    QCOMPARE(window.sendList->item(0, 4)->text(), QStringLiteral("1"));
    QCOMPARE(window.sendList->item(0, 5)->text(), QStringLiteral("2"));
    QCOMPARE(window.sendChart->bars().at(0).counts.of(Delivery::Delivered), 1);
    QCOMPARE(window.daysChart->bars().last().counts.total(), 3);
}

void TestSends::resendCommandFillsTheSendWindowQueue()
{
    const qint64 send = addSend(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), "SHOP", "Γεια |ΟΝΟΜΑ|");
    addSent(send, "Άννα", "+306971111111", "Failed");
    addSent(send, "Νίκος", "+306971111112", "Delivered");
    // An unsent row is already waiting, which makes the resend command ask before it queues its
    // own.
    QVERIFY(m_db->execute("INSERT INTO MESSAGES (PHONE, SENTED) VALUES ('+306979999999', FALSE)"));
    ReportStore store;
    SendsWindow window(store);
    QSignalSpy queued(&window, &SendsWindow::resendQueued);
    SaveSetting(keys::StartUp, keys::MessageText, QStringLiteral("Quick text"));
    m_dialogs->answer(Dialogs::Answer::Yes); // the waiting row goes
    // The answer has to be scripted beforehand, because the question comes up and is settled
    // inside this click.
    window.resendButton->click();
    QCOMPARE(m_dialogs->messageTexts().first(),
             QStringLiteral("Στην ουρά αποστολής περιμένει ήδη 1 μήνυμα. Να διαγραφεί, ώστε η νέα αποστολή να πάει "
                            "μόνο στα αποτυχημένα;"));
    QCOMPARE(queued.count(), 1);
    QCOMPARE(m_dialogs->messageTexts().last(), QStringLiteral("1 παραλήπτης μπήκε ξανά στην ουρά αποστολής."));
    QCOMPARE(m_db->scalar("SELECT CUSTOMERNAME || PHONE FROM MESSAGES WHERE SENTED=FALSE").toString(),
             QStringLiteral("Άννα+306971111111"));
    // The scalar above shows only one row; the count proves that the row waiting before is gone.
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE").toInt(), 1);
    // The send's own sender and text go with the hand-over; the text another window stored stays
    // its own.
    QCOMPARE(queued.first(), (QVariantList{QStringLiteral("SHOP"), QStringLiteral("Γεια |ΟΝΟΜΑ|")}));
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), QStringLiteral("Quick text"));
}

// The window has no single obvious action: Enter on a row presses none of its commands.
void TestSends::enterOnASendStartsNoStatusCheck()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    const qint64 send = addSend(QDateTime(QDate(2026, 12, 21), QTime(9, 0)), "SHOP", "Γεια");
    // A message with status Sent and an id is one that a status check would ask about, so an empty
    // log below means that no check started, not that there was nothing to check.
    addSent(send, "Άννα", "+306971111111", "Sent", "77");
    ReportStore store;
    SendsWindow window(store);
    window.show();
    // Keyboard focus takes effect only in an active window, so this comes before setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.sendList->setFocus();
    // Return and the Enter of the number pad are different key codes, and both must leave the
    // commands alone.
    QTest::keyClick(window.sendList, Qt::Key_Return);
    QTest::keyClick(window.sendList, Qt::Key_Enter);
    QCOMPARE(sandbox.log().filter("/sms/viewstatus.asp").size(), 0);
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(window.isVisible());
}

void TestSends::reportsWindowOpensSendsAndHandsOverToTheSendWindow()
{
    const qint64 send = addSend(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), "SHOP", "Γεια");
    addSent(send, "Άννα", "+306971111111", "Failed");
    frmAnafores reports;
    // The send id the upgrade appends to the message fields is not a column of the list.
    QVERIFY(reports.findChild<QTableView *>("MSFlexGrid1")->isColumnHidden(13));
    QSignalSpy handedOver(&reports, &frmAnafores::sendWindowRequested);
    bool opened = false;
    // The click on cmdSends does not return while the modal window is open. The timer is therefore
    // set first and fires inside that window's event loop, where it can find the window and press
    // its button.
    QTimer::singleShot(0, this, [&opened] {
        auto *sends = qobject_cast<SendsWindow *>(QApplication::activeModalWidget());
        QVERIFY(sends);
        opened = true;
        QCOMPARE(sends->sendList->rowCount(), 1);
        // Resending must also close the window, or the click that opened it would not return. No
        // unsent row waits here, so no answer is scripted.
        sends->resendButton->click();
    });
    reports.findChild<QPushButton *>("cmdSends")->click();
    // A failed check inside the lambda leaves only the lambda; this one shows that it got as far
    // as finding the window.
    QVERIFY(opened);
    QCOMPARE(handedOver.count(), 1);
    QCOMPARE(handedOver.first(), (QVariantList{QStringLiteral("SHOP"), QStringLiteral("Γεια")}));
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE").toInt(), 1);
}

// The main() made here creates a QApplication, which the widgets need.
QTEST_MAIN(TestSends)
#include "tst_sends.moc"
