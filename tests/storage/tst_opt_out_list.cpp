/*
 * Checks that the opt-out list treats the many written forms of a phone number as one number, when
 * adding, looking up, removing and searching, and when reading numbers from text or a file. Before
 * each test the default database is deleted and prepared afresh by start-up, then opened once; the
 * tests of stored entries build an OptOutList on that connection. The parsing tests need only the
 * parse functions and compare the numbers found, the count of lines without one and the reason for
 * a refusal. Numbers come out in one form, a plus sign with the country code, such as
 * +306971111111.
 */
#include "app/shell/startup.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"

#include <QtTest>

using namespace orv;

class TestOptOutList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void upgradeGivesOldFileTheTableSilently();
    void everyWrittenFormIsTheSameNumber_data();
    void everyWrittenFormIsTheSameNumber();
    void addCountsNewListedAndNotNumbers();
    void removeTakesAnyWrittenForm();
    void failedAdditionOrRemovalChangesNothing();
    void entriesAreSearchedByNumberAndNote_data();
    void entriesAreSearchedByNumberAndNote();
    void numberLinesAreParsed_data();
    void numberLinesAreParsed();
    void numberFileInGreekCodePage();

private:
    ScriptedDialogs *m_dialogs = nullptr;
    // Lists are built on this object, so it has to outlive them. It is closed in cleanup, before
    // the next init deletes the file under it.
    std::unique_ptr<Database> m_db;
};

void TestOptOutList::init()
{
    QFile::remove(folders::defaultDatabase());
    // Installed before start-up runs, so that a dialog shown while the database is prepared goes
    // to the script and does not wait for a user.
    m_dialogs = ScriptedDialogs::install();
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    QVERIFY(m_db->isOpen());
}

void TestOptOutList::cleanup()
{
    m_db.reset();
    Clock::install(nullptr);
}

void TestOptOutList::upgradeGivesOldFileTheTableSilently()
{
    // A file from before the list: only the base tables.
    const QString old = folders::dataDir() + QStringLiteral("/old.mdb");
    QFile::remove(old);
    {
        // The block ends this Database before upgrade works on the same file.
        Database db;
        QVERIFY(db.create(old));
        QVERIFY(db.execute("CREATE TABLE customers ([CustomerID] COUNTER, [mobile] Text)"));
    }
    QCOMPARE(OptOutList::upgrade(old), Notices());
    // The second call finds the table already there and must be just as quiet, since a file may be
    // upgraded more than once.
    QCOMPARE(OptOutList::upgrade(old), Notices());
    QCOMPARE(m_dialogs->messageTexts(), QStringList());

    Database db(old);
    QCOMPARE(db.fieldNames(OptOutList::Table), QStringList({"Id", "Phone", "Added", "Note"}));
    // With a unique index the database itself refuses a second row for the same Phone, whatever
    // the calling code checks.
    QCOMPARE(db.scalar("SELECT \"unique\" FROM pragma_index_list('OptOut') WHERE name = 'OptOutPhone'").toInt(), 1);
}

// The number in the first column is stored, each form in the second must then be found, and each
// in the third must not.
void TestOptOutList::everyWrittenFormIsTheSameNumber_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("sameNumber");
    QTest::addColumn<QStringList>("otherNumbers");
    const QStringList greek = {"+306971234567", "00306971234567", "306971234567",        "6971234567",
                               "697 123 4567",  "697-123-45-67",  " +30 (697) 123.4567 "};
    // The other numbers rule out loose matching: one differs in the last digit, one has a digit
    // too many, one is only the tail of the number and one is empty.
    QTest::newRow("greek mobile") << "6971234567" << greek
                                  << QStringList({"6971234568", "+306971234567 1", "71234567", ""});
    // As tills, phones and contact files write them; the list takes each as the queue does.
    QTest::newRow("written by tills and phones")
        << "6971000018"
        << QStringList({QString::fromUtf8("697\u200B1000018"), QString::fromUtf8("\u200E6971000018"),
                        QString::fromUtf8("697\u00AD1000018"), QString::fromUtf8("697\u2013100\u20140018"),
                        "tel:+306971000018", QString::fromUtf8("6971000018 κινητό"),
                        QString::fromUtf8("\uFF16\uFF19\uFF17\uFF11\uFF10\uFF10\uFF10\uFF10\uFF11\uFF18"),
                        QString::fromUtf8("\u0666\u0669\u0667\u0661\u0660\u0660\u0660\u0660\u0661\u0668"),
                        "06971000018"})
        << QStringList({QString::fromUtf8("6971000018 ή 6971000019"), QString::fromUtf8("κινητό 6971000019")});
    // A leading 00 is read as a plus sign. Without either, 447700900123 does not match, although
    // 306971234567 does in the Greek row; a shortened number does not match either.
    QTest::newRow("international") << "0044 7700 900123" << QStringList({"+447700900123", "00447700900123"})
                                   << QStringList({"447700900123", "+4477009001"});
}

void TestOptOutList::everyWrittenFormIsTheSameNumber()
{
    QFETCH(QString, added);
    QFETCH(QStringList, sameNumber);
    QFETCH(QStringList, otherNumbers);

    OptOutList list(*m_db);
    QVERIFY(list.add({added}));
    // The keys are a second way to ask the same question, taken once after the addition. They must
    // agree with contains for each form below.
    const OptOutKeys keys = *list.keys();
    for (const QString &form : sameNumber) {
        QVERIFY2(list.contains(form), qPrintable(form));
        QVERIFY2(keys.isListed(form), qPrintable(form));
    }
    for (const QString &form : otherNumbers) {
        QVERIFY2(!list.contains(form), qPrintable(form));
        QVERIFY2(!keys.isListed(form), qPrintable(form));
    }
    // Adding another form of the same number adds nothing.
    const auto again = list.add(sameNumber);
    QVERIFY(again);
    QCOMPARE(again->added, QStringList());
    // Each form sent counts as already listed, even where several of them are the same number.
    QCOMPARE(again->alreadyListed, sameNumber.size());
    QCOMPARE(list.count(), 1);
}

void TestOptOutList::addCountsNewListedAndNotNumbers()
{
    // A fixed time lets the stored time of an entry be compared exactly.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(10, 30))));
    OptOutList list(*m_db);
    QVERIFY(list.add({"6971111111"}));

    // The six inputs split into one already listed, two new and three that are not numbers: the
    // name, the empty string and 12345, which is too short.
    const auto outcome = list.add({"6971111111", "0030 693 222 2222", "Γιάννης", "", "12345", "+306993333333"},
                                  QStringLiteral("  ζήτησε διαγραφή  "));
    QVERIFY(outcome);
    QCOMPARE(outcome->added, QStringList({"+306932222222", "+306993333333"}));
    QCOMPARE(outcome->alreadyListed, 1);
    QCOMPARE(outcome->notNumbers, 3);

    const QList<OptOutList::Entry> entries = list.entries();
    QCOMPARE(entries.size(), 3);
    // All three rows carry the same fixed time, so among equal times the one added last has to
    // come first.
    QCOMPARE(entries.first().phone, QStringLiteral("+306993333333")); // newest first
    QCOMPARE(entries.first().added, QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
    // Blanks around the note are cut off before it is stored.
    QCOMPARE(entries.first().note, QStringLiteral("ζήτησε διαγραφή"));
    QCOMPARE(entries.last().phone, QStringLiteral("+306971111111"));
    // This number was sent again with a note, but an entry already listed keeps its own, here an
    // empty one.
    QCOMPARE(entries.last().note, QString());
}

void TestOptOutList::removeTakesAnyWrittenForm()
{
    OptOutList list(*m_db);
    QVERIFY(list.add({"+306971111111", "+306932222222", "+306993333333"}));
    // The last number is not on the list. Removing it is no failure, and the other two still go.
    QVERIFY(list.remove({"0030 697 1111111", "693-222-2222", "6990000000"}));
    QCOMPARE(list.count(), 1);
    QVERIFY(list.contains("+306993333333"));
}

// An addition or removal that fails part-way leaves the list as it was.
void TestOptOutList::failedAdditionOrRemovalChangesNothing()
{
    OptOutList list(*m_db);
    QVERIFY(list.add({"+306971111111", "+306932222222"}));
    // The triggers refuse one number each, so the other number in the same call is acceptable and
    // could be written or deleted before the failure.
    QVERIFY(m_db->execute("CREATE TRIGGER refuseInsert BEFORE INSERT ON OptOut WHEN NEW.Phone = '+306990000000' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QVERIFY(m_db->execute("CREATE TRIGGER refuseDelete BEFORE DELETE ON OptOut WHEN OLD.Phone = '+306932222222' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    // RAISE(ABORT) undoes only the statement that failed. A row written by an earlier statement of
    // the same call would stay unless the list takes it back itself.
    QVERIFY(!list.add({"+306941111111", "+306990000000"}));
    QVERIFY(!list.remove({"+306971111111", "+306932222222"}));
    QVERIFY(list.lastError().number != 0);

    // Still the two numbers from the start: the acceptable half of neither call has left a trace.
    QCOMPARE(list.count(), 2);
    QVERIFY(list.contains("+306971111111"));
    QVERIFY(!list.contains("+306941111111"));
}

void TestOptOutList::entriesAreSearchedByNumberAndNote_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");
    // An empty search gives the whole list, newest first, in the reverse of the order in which the
    // test adds the entries.
    QTest::newRow("empty") << "" << QStringList({"+306993333333", "+447700900123", "+306971111111"});
    QTest::newRow("part of the digits") << "97111" << QStringList({"+306971111111"});
    // The search text is brought to the stored form too, as the spaced digits with 0030 appear
    // nowhere in the entry.
    QTest::newRow("another form") << "0030 697 111 1111" << QStringList({"+306971111111"});
    // The stored note has τηλέφωνο with an accent and the search has none, so accents are ignored
    // as well as case.
    QTest::newRow("note, any case") << "ΤΗΛΕΦΩΝΟ" << QStringList({"+447700900123"});
    QTest::newRow("nothing") << "6940" << QStringList();
}

void TestOptOutList::entriesAreSearchedByNumberAndNote()
{
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    // The pointer is kept so that the clock can be moved on between additions, giving each entry a
    // later time than the one before.
    auto *clock = new FixedClock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    Clock::install(clock);
    OptOutList list(*m_db);
    QVERIFY(list.add({"+306971111111"}, "στο κατάστημα"));
    clock->advance(60);
    QVERIFY(list.add({"+447700900123"}, "Με τηλέφωνο"));
    clock->advance(60);
    QVERIFY(list.add({"+306993333333"}));

    QStringList phones;
    for (const OptOutList::Entry &entry : list.entries(search))
        phones << entry.phone;
    QCOMPARE(phones, found);
}

void TestOptOutList::numberLinesAreParsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("notNumbers");
    QTest::addColumn<QString>("refused");
    // Both kinds of line end are taken, blanks around a number are dropped, and the empty line is
    // not counted as a line without a number.
    QTest::newRow("forms and line ends") << "6971111111\r\n0030 693 2222222\n\n  +306993333333  \r\n"
                                         << QStringList({"+306971111111", "+306932222222", "+306993333333"}) << 0 << "";
    // The number may stand in any field, split by commas or semicolons. The date and time in the
    // last line must not be taken for one.
    QTest::newRow("fields") << "Μαρία Π.,+306971111111\r\nΚώστας,6932222222\r\n+306993333333;21/12/2026 10:30;Όχι\n"
                            << QStringList({"+306971111111", "+306932222222", "+306993333333"}) << 0 << "";
    // Two forms of one number give one result, and the repeat is not counted as a line without a
    // number.
    QTest::newRow("repeats once") << "6971111111\n+306971111111\n" << QStringList({"+306971111111"}) << 0 << "";
    // The four are the heading, 12345, abc,def and the lone semicolon. A line with only a
    // separator counts, unlike an empty one.
    QTest::newRow("lines that are not numbers") << "Τηλέφωνα\n6971111111\n12345\nabc,def\n;\n"
                                                << QStringList({"+306971111111"}) << 4 << "";
    QTest::newRow("empty") << "" << QStringList() << 0 << "";
    // The largest list Excel could hold is read; one line more, or a line no list has, is refused.
    QTest::newRow("1,048,576 lines") << QString("6971111111\n").repeated(1048576) << QStringList({"+306971111111"})
                                     << 0 << "";
    // A refusal gives no numbers at all, not those read up to the limit.
    QTest::newRow("1,048,577 lines")
        << QString("6971111111\n").repeated(1048577) << QStringList() << 0
        << "Η λίστα έχει περισσότερες από 1.048.576 γραμμές: δεν είναι λίστα αριθμών.";
    QTest::newRow("a line of commas") << "6971111111\n" + QString(8 << 20, u',') << QStringList() << 0
                                      << "Η γραμμή 2 της λίστας έχει περισσότερους από 32.767 χαρακτήρες: δεν είναι "
                                         "λίστα αριθμών.";
}

void TestOptOutList::numberLinesAreParsed()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QFETCH(int, notNumbers);
    const NumberLines lines = parseNumberLines(text);
    QCOMPARE(lines.numbers, numbers);
    QCOMPARE(lines.notNumbers, notNumbers);
    QTEST(lines.refused, "refused");
}

void TestOptOutList::numberFileInGreekCodePage()
{
    // Greek letters in this code page are single bytes that do not form valid UTF-8, so the parser
    // has to cope with bytes in either encoding.
    const QByteArray bytes = codepage::toWindows1253(u"Ελένη,6971111111\r\nΌχι αριθμός\r\n6932222222\r\n");
    const NumberLines lines = parseNumberFile(bytes);
    QCOMPARE(lines.numbers, QStringList({"+306971111111", "+306932222222"}));
    // Only the middle line has no number; the name in the first is just a field beside one.
    QCOMPARE(lines.notNumbers, 1);
    // The same line in UTF-8 must give the same number, so the caller need not say which encoding
    // a file has.
    QCOMPARE(parseNumberFile(QStringLiteral("Ελένη,6971111111\n").toUtf8()).numbers, QStringList({"+306971111111"}));
}

QTEST_MAIN(TestOptOutList)
#include "tst_opt_out_list.moc"
