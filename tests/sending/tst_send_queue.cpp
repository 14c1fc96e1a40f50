/*
 * Runs the queue operations against a real database file created anew for each test: removing
 * duplicate numbers, deleting by name, adding typed numbers and choosing the queue file. Rows are
 * put in through the fixture, one operation runs, and the table is read back with SQL. Unsent and
 * sent rows share MESSAGES and differ in SENTED, so several tests also check that sent rows stay
 * untouched. Operations report through an Outcome that is true on success and carries an error
 * otherwise.
 */
#include "app/sending/send_queue.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "queue_fixture.h"

#include <QLocale>
#include <QtTest>

using namespace orv;
using namespace orv::testing;

class TestSendQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void duplicateRemovalKeepsEarliestRowPerNumber();
    void duplicateRemovalOfEmptyQueueSucceeds();
    void duplicateRemovalFailureLosesNoQueuedRow();
    void duplicateRemovalMakesScratchTableInQueueFile();
    void duplicateRemovalKeepsEveryFieldAndTheInFlightMark();
    void deleteByNameRemovesExactNamesakesOnly();
    void typedNumbersBecomeRowsNamedByLine();
    void queueFileFollowsDatabaseChoice();

private:
    QString m_path;
    std::unique_ptr<Database> m_db;
};

void TestSendQueue::init()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    m_path = folders::dataDir() + QStringLiteral("/queue.mdb");
    createQueueDatabase(m_path);
    m_db = std::make_unique<Database>(m_path);
    QVERIFY(m_db->isOpen());
}

// The connection is released before its file is removed, since Windows does not delete a file that
// is still open.
void TestSendQueue::cleanup()
{
    m_db.reset();
    QFile::remove(m_path);
}

void TestSendQueue::duplicateRemovalKeepsEarliestRowPerNumber()
{
    const QDate day(2026, 3, 10);
    // For +306971111111 the dates are 12, 10 and 11 March, so Α of the 10th stays. For
    // +306932222222 both dates are equal, and customer 3 (Ε) wins over 5 (Δ). The sent row is the
    // earliest of all, yet it neither replaces Α nor gets removed.
    queue(*m_db, {{day.addDays(2), 0, "Γ", "+306971111111"},
                  {day, 0, "Α", "+306971111111"},
                  {day.addDays(1), 0, "Β", "+306971111111"},
                  {day, 5, "Δ", "+306932222222"},
                  {day, 3, "Ε", "+306932222222"},
                  {day, 0, "Ζ", "306932222222"},
                  {day.addDays(-1), 0, "Sent", "+306971111111", true}});

    const sendqueue::Outcome removed = sendqueue::removeDuplicates(*m_db);
    // The error is read only in the failing branch, because a successful outcome need not hold
    // one.
    QVERIFY2(removed, removed ? "" : qPrintable(removed.error->text()));

    // The earliest date wins, then the lowest customer number; "306..." differs as text from "+306...".
    QStringList queued = namesAndPhones(*m_db, "SENTED=FALSE");
    // Sorting makes the comparison independent of the order in which the remaining rows are
    // stored.
    queued.sort();
    QCOMPARE(queued, QStringList({"Α|+306971111111", "Ε|+306932222222", "Ζ|306932222222"}));
    QCOMPARE(namesAndPhones(*m_db, "SENTED=TRUE"), QStringList({"Sent|+306971111111"}));
    // Four rows are left in the table, but the count covers the three unsent ones.
    QCOMPARE(sendqueue::count(*m_db), 3);
}

void TestSendQueue::duplicateRemovalOfEmptyQueueSucceeds()
{
    QVERIFY(sendqueue::removeDuplicates(*m_db));
    QCOMPARE(sendqueue::count(*m_db), 0);
}

void TestSendQueue::duplicateRemovalFailureLosesNoQueuedRow()
{
    queue(*m_db, {{QDate(2026, 1, 1), 0, "Α", "+306971111111"}, {QDate(2026, 1, 2), 0, "Β", "+306971111111"}});
    // Putting the rows back fails after they were deleted.
    QVERIFY(m_db->execute("CREATE TRIGGER refuse BEFORE INSERT ON MESSAGES BEGIN SELECT RAISE(ABORT, 'no'); END"));

    const sendqueue::Outcome removed = sendqueue::removeDuplicates(*m_db);
    QVERIFY(!removed);
    QVERIFY(removed.error->number != 0);
    // Both rows are back, the duplicate included: a failed removal must undo its delete as a
    // whole, or queued messages would be lost.
    QCOMPARE(namesAndPhones(*m_db, "SENTED=FALSE"), QStringList({"Α|+306971111111", "Β|+306971111111"}));
}

void TestSendQueue::duplicateRemovalMakesScratchTableInQueueFile()
{
    QVERIFY(!m_db->hasTable("tmpMESSAGES"));
    queue(*m_db, {{QDate(2026, 1, 1), 0, "Α", "+306971111111"}, {QDate(2026, 1, 2), 0, "Β", "+306971111111"}});
    QVERIFY(sendqueue::removeDuplicates(*m_db));
    // The scratch table remains after the first removal, so a later run must cope with finding it
    // there.
    QVERIFY(m_db->hasTable("tmpMESSAGES"));
    QCOMPARE(namesAndPhones(*m_db, "SENTED=FALSE"), QStringList({"Α|+306971111111"}));
    // A second removal reuses the table and its index.
    QVERIFY(sendqueue::removeDuplicates(*m_db));
    QCOMPARE(sendqueue::count(*m_db), 1);
}

void TestSendQueue::duplicateRemovalKeepsEveryFieldAndTheInFlightMark()
{
    // Both columns are added to the table here, so the removal has to carry over columns beyond
    // the basic set when it puts rows back.
    QVERIFY(inflight::ensureColumn(*m_db));
    QVERIFY(m_db->execute("ALTER TABLE MESSAGES ADD COLUMN SendID INTEGER"));
    queue(*m_db, {{QDate(2026, 1, 1), 0, "Α", "+306971111111"},
                  {QDate(2026, 1, 2), 0, "Β", "+306971111111"},
                  {QDate(2026, 1, 3), 0, "Γ", "+306972222222"}});
    QVERIFY(m_db->execute("UPDATE MESSAGES SET SendID=7"));
    // Β's post may have gone out: the row that stays for its number must not go again unasked.
    QVERIFY(m_db->execute("UPDATE MESSAGES SET InFlight=TRUE WHERE CUSTOMERNAME='Β'"));

    QVERIFY(sendqueue::removeDuplicates(*m_db));

    QSqlQuery rows = m_db->query("SELECT CUSTOMERNAME, InFlight, SendID FROM MESSAGES ORDER BY MESSAGEID");
    QStringList kept;
    while (rows.next())
        kept << QStringLiteral("%1 %2 %3").arg(rows.value(0).toString()).arg(rows.value(1).toBool()).arg(rows.value(2).toInt());
    // Α stays as the earliest row but takes over the mark of the removed Β, hence 1; Γ has another
    // number and keeps 0. The 7 in both rows shows that SendID survived.
    QCOMPARE(kept, QStringList({"Α 1 7", "Γ 0 7"}));
}

// Names must match in case and accent: ΝΙΚΟΣ stays when Νίκος is deleted. The sent Νίκος stays
// too, because the delete covers unsent rows.
void TestSendQueue::deleteByNameRemovesExactNamesakesOnly()
{
    queue(*m_db, {{QDate(2026, 1, 1), 0, "Νίκος", "+306971111111"},
                  {QDate(2026, 1, 2), 0, "Νίκος", "+306972222222"},
                  {QDate(2026, 1, 3), 0, "Νίκος", "+306973333333"},
                  {QDate(2026, 1, 3), 0, "ΝΙΚΟΣ", "+306974444444"},
                  {QDate(2026, 1, 3), 0, "Άννα", "+306975555555"},
                  {QDate(2026, 1, 3), 0, "Νίκος", "+306976666666", true}});
    QVERIFY(sendqueue::deleteByName(*m_db, "Νίκος"));
    QCOMPARE(namesAndPhones(*m_db, "SENTED=FALSE"), QStringList({"ΝΙΚΟΣ|+306974444444", "Άννα|+306975555555"}));
    QCOMPARE(namesAndPhones(*m_db, "SENTED=TRUE"), QStringList({"Νίκος|+306976666666"}));
}

void TestSendQueue::typedNumbersBecomeRowsNamedByLine()
{
    // The line break at the end leaves an empty third line, which becomes a row of its own with no
    // phone, "2|". Names count lines from 0, and 6942222222 is stored with +30 in front.
    QVERIFY(sendqueue::addTypedNumbers(*m_db, "+306971111111\r\n6942222222\r\n"));
    QSqlQuery query = m_db->query("SELECT CUSTOMERNAME, PHONE, CUSTOMERID, MDATE, SENTED FROM MESSAGES ORDER BY MESSAGEID");
    QStringList rows;
    while (query.next()) {
        QVERIFY(query.value(3).isNull());
        QCOMPARE(query.value(2).toInt(), 1);
        QCOMPARE(query.value(4).toInt(), 0);
        rows.append(query.value(0).toString() + u'|' + query.value(1).toString());
    }
    QCOMPARE(rows, QStringList({"0|+306971111111", "1|+306942222222", "2|"}));
}

void TestSendQueue::queueFileFollowsDatabaseChoice()
{
    QCOMPARE(sendqueue::databasePath(), folders::defaultDatabase());
    // A saved path is not enough to change the file: with SelItem 7 the default database is still
    // used, and with 8 the saved path takes effect.
    SaveSetting(keys::StartUp, keys::Database, m_path);
    SaveSetting(keys::StartUp, keys::SelItem, "7");
    QCOMPARE(sendqueue::databasePath(), folders::defaultDatabase());
    SaveSetting(keys::StartUp, keys::SelItem, "8");
    QCOMPARE(sendqueue::databasePath(), m_path);
}

QTEST_MAIN(TestSendQueue)
#include "tst_send_queue.moc"
