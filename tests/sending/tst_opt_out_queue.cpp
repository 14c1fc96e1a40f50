/*
 * Checks the step that takes opted-out numbers out of a send queue, working on real database
 * files. The queue has a file of its own and the list lies in the default database; init() builds
 * both and cleanup() removes them, so tests share no rows. A typical test queues rows through
 * m_queue, adds numbers through m_listDb, hands the filter the open queue and the path of the
 * list, and reads the outcome from SENTED, Status and the returned count.
 */
#include "app/shell/startup.h"
#include "app/phonebook/recipient_queue.h"
#include "app/sending/opt_out_queue.h"
#include "app/sending/send_queue.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "queue_fixture.h"

#include <QtTest>

using namespace orv;
using namespace orv::testing;

class TestOptOutQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listedRowsLeaveTheQueueForGood();
    void emptyListLeavesQueueAlone();
    void listInTheQueuesOwnFileIsRead();
    void unreadableListStopsTheRunAndTheQueuePaths_data();
    void unreadableListStopsTheRunAndTheQueuePaths();
    void noticeCountsTheRows_data();
    void noticeCountsTheRows();

private:
    QString m_path;
    std::unique_ptr<Database> m_queue;
    std::unique_ptr<Database> m_listDb;
};

void TestOptOutQueue::init()
{
    ScriptedDialogs::install();
    // The default database has to exist before m_listDb opens it, as the list is kept there.
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    m_listDb = std::make_unique<Database>(folders::defaultDatabase());
    m_path = folders::dataDir() + QStringLiteral("/queue.mdb");
    createQueueDatabase(m_path);
    m_queue = std::make_unique<Database>(m_path);
    QVERIFY(m_queue->isOpen());
}

void TestOptOutQueue::cleanup()
{
    // Both connections are closed before their files are removed, since Windows refuses to delete
    // an open file. Resetting a pointer that a test has already reset does nothing.
    m_queue.reset();
    m_listDb.reset();
    QFile::remove(m_path);
    QFile::remove(folders::defaultDatabase());
}

void TestOptOutQueue::listedRowsLeaveTheQueueForGood()
{
    const QDate day(2026, 12, 21);
    // Α and Β hold one number in two forms, both matched by the entry 6971111111; Δ matches +30
    // 699 3333333 despite the 0030 and the spaces. Γ and Ε are not listed, and the sixth row is
    // listed but already sent, so 3 rows are due to leave.
    queue(*m_queue, {{day, 0, "Α", "+306971111111"},
                     {day, 0, "Β", "306971111111"},
                     {day, 0, "Γ", "6932222222"},
                     {day, 0, "Δ", "0030 699 333 3333"},
                     {day, 0, "Ε", "+306944444444"},
                     {day, 0, "Sent", "+306971111111", true}});
    OptOutList list(*m_listDb);
    QVERIFY(list.add({"6971111111", "+30 699 3333333", "+306950000000"}));

    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, folders::defaultDatabase()), std::optional<int>(3));
    QCOMPARE(namesAndPhones(*m_queue, "SENTED=FALSE"), QStringList({"Γ|6932222222", "Ε|+306944444444"}));
    QCOMPARE(sendqueue::count(*m_queue), 2);
    // Neither queued nor sent; the sent row stays as it was.
    QCOMPARE(namesAndPhones(*m_queue, "SENTED=TRUE"), QStringList({"Sent|+306971111111"}));
    QCOMPARE(namesAndPhones(*m_queue, "Status='" + optoutqueue::LeftOutStatus + "'"),
             QStringList({"Α|+306971111111", "Β|306971111111", "Δ|0030 699 333 3333"}));

    // Taking the number off the list later does not bring the row back.
    QVERIFY(list.remove({"6971111111"}));
    // Δ is still on the list, yet it is not counted again: a second pass finds no waiting row to
    // take out.
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, folders::defaultDatabase()), std::optional<int>(0));
    QCOMPARE(sendqueue::count(*m_queue), 2);
}

void TestOptOutQueue::emptyListLeavesQueueAlone()
{
    queue(*m_queue, {{QDate(2026, 12, 21), 0, "Α", "+306971111111"}});
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, folders::defaultDatabase()), std::optional<int>(0));
    QCOMPARE(sendqueue::count(*m_queue), 1);
    // A missing list file is refused, not read as an empty list, and is not made.
    AppError error;
    // nullopt means the list could not be read, as against 0 for a list that was read and matched
    // nothing.
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, m_path + QStringLiteral(".missing"), &error), std::nullopt);
    QVERIFY2(error.text().contains(QStringLiteral("Η λίστα διαγραφής δεν διαβάστηκε")), qPrintable(error.text()));
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".missing")));
}

void TestOptOutQueue::listInTheQueuesOwnFileIsRead()
{
    Database &book = *m_listDb;
    // One database is both queue and list here, passed once as the open connection and once as its
    // path.
    queue(book, {{QDate(2026, 12, 21), 0, "Α", "697 111-1111"}, {QDate(2026, 12, 21), 0, "Β", "+306944444444"}});
    QVERIFY(OptOutList(book).add({"+306971111111"}));
    QCOMPARE(optoutqueue::leaveOutListedRows(book, book.path()), std::optional<int>(1));
    QCOMPARE(namesAndPhones(book, "SENTED=FALSE"), QStringList({"Β|+306944444444"}));
}

void TestOptOutQueue::unreadableListStopsTheRunAndTheQueuePaths_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("cause");
    QTest::newRow("table dropped") << "drop" << QStringLiteral("Ο πίνακας «OptOut» δεν υπάρχει.");
    QTest::newRow("default database gone") << "remove" << QStringLiteral("» δεν βρέθηκε.");
}

// A list that cannot be read is not an empty list: the run stops before posting, and the
// recipient choosers queue nothing, with the same message.
void TestOptOutQueue::unreadableListStopsTheRunAndTheQueuePaths()
{
    QFETCH(QString, damage);
    QFETCH(QString, cause);
    const QDate day(2026, 12, 21);
    queue(*m_queue, {{day, 0, "Α", "+306971111111"}});
    QVERIFY(OptOutList(*m_listDb).add({"+306971111111"}));
    if (damage == "drop") {
        QVERIFY(m_listDb->execute("DROP TABLE OptOut"));
    } else {
        m_listDb.reset();
        QVERIFY(QFile::remove(folders::defaultDatabase()));
    }
    auto *dialogs = ScriptedDialogs::install();

    QVERIFY(!optoutqueue::leaveOutBeforeRun(*m_queue, nullptr));
    QCOMPARE(dialogs->messageTexts().size(), 1);
    const QString shown = dialogs->messageTexts().constFirst();
    QVERIFY2(shown.contains(QStringLiteral("Η λίστα διαγραφής δεν διαβάστηκε")), qPrintable(shown));
    QVERIFY2(shown.contains(cause), qPrintable(shown));
    // The listed row stays queued and unsent: a list that failed to load marks nothing as left
    // out.
    QCOMPARE(namesAndPhones(*m_queue, "SENTED=FALSE"), QStringList({"Α|+306971111111"}));

    AppError error;
    // The call fails as a whole, so Γ is not queued either, though its number is not on the list;
    // the 1 row counted below is Α.
    QVERIFY(!recipientqueue::queueRecipients(*m_queue, {{0, "Β", "+306971111111", std::nullopt},
                                                        {0, "Γ", "+306932222222", std::nullopt}},
                                             false, &error));
    QCOMPARE(error.text(), shown);
    QCOMPARE(sendqueue::count(*m_queue), 1);
}

void TestOptOutQueue::noticeCountsTheRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("notice");
    // Greek changes both noun and verb between one and many, so 1 and 12 need different texts.
    QTest::newRow("one") << 1 << "1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα";
    QTest::newRow("many") << 12 << "12 αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα";
}

void TestOptOutQueue::noticeCountsTheRows()
{
    QFETCH(int, rows);
    QFETCH(QString, notice);
    QCOMPARE(optoutqueue::leftOutNotice(rows), notice);
}

QTEST_MAIN(TestOptOutQueue)
#include "tst_opt_out_queue.moc"
