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
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    m_listDb = std::make_unique<Database>(folders::defaultDatabase());
    m_path = folders::dataDir() + QStringLiteral("/queue.mdb");
    createQueueDatabase(m_path);
    m_queue = std::make_unique<Database>(m_path);
    QVERIFY(m_queue->isOpen());
}

void TestOptOutQueue::cleanup()
{
    m_queue.reset();
    m_listDb.reset();
    QFile::remove(m_path);
    QFile::remove(folders::defaultDatabase());
}

void TestOptOutQueue::listedRowsLeaveTheQueueForGood()
{
    const QDate day(2026, 12, 21);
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
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, folders::defaultDatabase()), std::optional<int>(0));
    QCOMPARE(sendqueue::count(*m_queue), 2);
}

void TestOptOutQueue::emptyListLeavesQueueAlone()
{
    queue(*m_queue, {{QDate(2026, 12, 21), 0, "Α", "+306971111111"}});
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, folders::defaultDatabase()), std::optional<int>(0));
    // No list file, or one from before the list, lists nothing.
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, m_path + QStringLiteral(".missing")), std::optional<int>(0));
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".missing")));
    const QString older = folders::dataDir() + QStringLiteral("/older.mdb");
    createQueueDatabase(older);
    QCOMPARE(optoutqueue::leaveOutListedRows(*m_queue, older), std::optional<int>(0));
    QCOMPARE(sendqueue::count(*m_queue), 1);
    QFile::remove(older);
}

void TestOptOutQueue::listInTheQueuesOwnFileIsRead()
{
    Database &book = *m_listDb;
    queue(book, {{QDate(2026, 12, 21), 0, "Α", "697 111-1111"}, {QDate(2026, 12, 21), 0, "Β", "+306944444444"}});
    QVERIFY(OptOutList(book).add({"+306971111111"}));
    QCOMPARE(optoutqueue::leaveOutListedRows(book, book.path()), std::optional<int>(1));
    QCOMPARE(namesAndPhones(book, "SENTED=FALSE"), QStringList({"Β|+306944444444"}));
}

void TestOptOutQueue::noticeCountsTheRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("notice");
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
