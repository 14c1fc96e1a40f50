#include "app/phonebook/import/customer_import.h"
#include "app/storage/recordset.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QFile>
#include <QtTest>

using namespace orv;

namespace {

QStringList storedRows(const QString &path)
{
    Database db(path);
    QStringList rows;
    QSqlQuery q = db.query("SELECT CUSTOMERNAME, mobile, groupID FROM customers ORDER BY CustomerID");
    while (q.next())
        rows << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
    return rows;
}

} // namespace

class TestCustomerImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newRowsShowAtTheEndOfThePhoneBookRecordSet();
    void failingRowLeavesNothingStored_data();
    void failingRowLeavesNothingStored();

private:
    QString m_path;
};

void TestCustomerImport::init()
{
    ScriptedDialogs::install();
    m_path = folders::defaultDatabase();
    QFile::remove(m_path);
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
}

void TestCustomerImport::newRowsShowAtTheEndOfThePhoneBookRecordSet()
{
    Database db(m_path);
    QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Πρώτος', '+306970000000', 1)"));
    QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Δεύτερος', '+30697', 1)"));
    RecordSet phoneBook(db, "customers");
    QVERIFY(phoneBook.moveNext());
    {
        CustomerImport store(db, &phoneBook);
        QVERIFY(store.append({"Άννα", "+306971111111", {}}, 4));
        QVERIFY(store.append({"Νίκος ", "+306972222222", {"Κύριε ", " ", "x "}}, 4));
        QVERIFY(store.commit());
    }
    // The new rows stand at the end of the record set, which still shows the record it showed.
    QCOMPARE(phoneBook.recordCount(), 4);
    QCOMPARE(phoneBook.position(), 1);
    QCOMPARE(phoneBook.value("customername").toString(), QStringLiteral("Δεύτερος"));
    QVERIFY(phoneBook.moveLast());
    QCOMPARE(phoneBook.value("customername").toString(), QStringLiteral("Νίκος "));
    QCOMPARE(phoneBook.value("variable1").toString(), QStringLiteral("Κύριε "));
    QCOMPARE(storedRows(m_path), QStringList({"Πρώτος|+306970000000|1", "Δεύτερος|+30697|1", "Άννα|+306971111111|4",
                                              "Νίκος |+306972222222|4"}));

    CustomerImport own(db, nullptr); // an import with a record set of its own
    QVERIFY(own.append({"Ζωή", "+306973333333", {}}, 5));
    QVERIFY(own.commit());
    QCOMPARE(storedRows(m_path).last(), QStringLiteral("Ζωή|+306973333333|5"));

    // Rows go in batches; across batch ends and changes of shape they keep their order.
    CustomerImport many(db, nullptr);
    QStringList expected;
    for (int i = 0; i < 230; ++i) {
        const QString name = QStringLiteral("Πελάτης %1").arg(i);
        QVERIFY(many.append({name, "+3069" + QString::number(i), i == 120 ? QStringList{"v"} : QStringList()}, 6));
        expected << name + "|+3069" + QString::number(i) + "|6";
    }
    QVERIFY(many.commit());
    QCOMPARE(storedRows(m_path).mid(5), expected);
    QCOMPARE(db.scalar("SELECT Variable1 FROM customers WHERE CUSTOMERNAME='Πελάτης 120'").toString(), "v");
}

void TestCustomerImport::failingRowLeavesNothingStored_data()
{
    QTest::addColumn<bool>("throughRecordSet");
    QTest::newRow("phone book's record set") << true;
    QTest::newRow("plain inserts") << false;
}

void TestCustomerImport::failingRowLeavesNothingStored()
{
    QFETCH(bool, throughRecordSet);
    Database db(m_path);
    // A table without the variable fields makes the third row fail.
    QVERIFY(db.execute("DROP TABLE customers"));
    QVERIFY(db.execute("CREATE TABLE customers (CustomerID COUNTER, CUSTOMERNAME Text, mobile Text, groupID Long)"));
    RecordSet phoneBook(db, "customers");
    {
        CustomerImport store(db, throughRecordSet ? &phoneBook : nullptr);
        // Rows of whole batches before the failing one, so a written batch is rolled back too.
        for (int i = 0; i < 250; ++i)
            QVERIFY(store.append({QString::number(i), "+30" + QString::number(i), {}}, 1));
        // The failing row is written with its batch: its failure shows at commit at the latest.
        store.append({"c", "+303", {"1", "2", "3"}}, 1);
        QVERIFY(!store.commit());
        QVERIFY(store.error().number != 0);
        QVERIFY(!store.error().description.isEmpty());
        QVERIFY(!store.append({"d", "+304", {}}, 1)); // the import is over
    }
    QCOMPARE(storedRows(m_path), QStringList());
    QCOMPARE(phoneBook.recordCount(), 0); // no row the rollback took away
}

QTEST_MAIN(TestCustomerImport)
#include "tst_customer_import.moc"
