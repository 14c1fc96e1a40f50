// The daily copies of sms.mdb, a damaged sms.mdb set aside at start-up (never overwritten) with
// the newest copy in its place, and a copy chosen in the database choice window put back at the
// next start.
#include "app/shell/startup.h"
#include "app/storage/database.h"
#include "app/storage/database_choice_window.h"
#include "app/storage/database_copies.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace orv;

class TestDatabaseCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aCopyADayAndTheLastSevenKept();
    void damagedDatabaseIsSetAsideAndACopyTakesItsPlace_data();
    void damagedDatabaseIsSetAsideAndACopyTakesItsPlace();
    void copyChosenInTheWindowIsPutBackAtTheNextStart();

private:
    void startOn(const QDate &day);
    static void addCustomer(const QString &name);
    static QStringList customers(const QString &path);
    static QStringList filesNamed(const QString &pattern);

    FixedClock *m_clock = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestDatabaseCopies::init()
{
    // Each test counts files by pattern, so copies or set-aside files left by an earlier test
    // would break the counts.
    QDir(folders::dataDir()).removeRecursively();
    QDir().mkpath(folders::dataDir());
    m_clock = new FixedClock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    Clock::install(m_clock);
    m_dialogs = ScriptedDialogs::install();
}

void TestDatabaseCopies::cleanup()
{
    Clock::install(nullptr);
}

// Each call stands for one start of the program at nine on the given day. The clock is set first
// because the preparation dates its copies by it.
void TestDatabaseCopies::startOn(const QDate &day)
{
    m_clock->set(QDateTime(day, QTime(9, 0)));
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
}

void TestDatabaseCopies::addCustomer(const QString &name)
{
    // The Database lives only for this call, so a test holds none of its own when it next damages
    // the file or starts again.
    Database db(folders::defaultDatabase());
    QVERIFY(db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile) VALUES (?, '6971234567')"), {name}));
}

QStringList TestDatabaseCopies::customers(const QString &path)
{
    Database db(path);
    QStringList names;
    // Sorted by name, so the expected lists do not depend on the order in which the rows were
    // added.
    QSqlQuery query = db.query(QStringLiteral("SELECT CUSTOMERNAME FROM customers ORDER BY CUSTOMERNAME"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QStringList TestDatabaseCopies::filesNamed(const QString &pattern)
{
    return QDir(folders::dataDir()).entryList({pattern}, QDir::Files, QDir::Name);
}

void TestDatabaseCopies::aCopyADayAndTheLastSevenKept()
{
    const QDate first(2026, 12, 1);
    startOn(first);
    addCustomer(QStringLiteral("Αλέξης"));
    startOn(first); // the same day: the morning's copy stays as it was
    QCOMPARE(filesNamed(QStringLiteral("sms.mdb.copy-*")), QStringList({"sms.mdb.copy-2026-12-01"}));
    // The copy was taken at the first start, before the customer was added. Had the second start
    // taken it again, the name would be in it.
    QCOMPARE(customers(dbcopies::copiesOf(folders::defaultDatabase()).first().path), QStringList());

    // With the 1st this makes nine days with a start, the 1st to the 9th. The newest seven, the
    // 3rd to the 9th, stay, so the copies of the 1st and 2nd must be gone.
    for (int day = 1; day < 9; ++day)
        startOn(first.addDays(day));
    const QList<dbcopies::Copy> copies = dbcopies::copiesOf(folders::defaultDatabase());
    QCOMPARE(copies.size(), dbcopies::Kept);
    QCOMPARE(copies.first().day, first.addDays(8));
    QCOMPARE(copies.last().day, first.addDays(2));
    // A copy is a whole database of its own.
    QCOMPARE(customers(copies.first().path), QStringList({"Αλέξης"}));
}

void TestDatabaseCopies::damagedDatabaseIsSetAsideAndACopyTakesItsPlace_data()
{
    QTest::addColumn<bool>("withCopy");
    QTest::newRow("a copy from the day before") << true;
    QTest::newRow("no copy yet") << false;
}

void TestDatabaseCopies::damagedDatabaseIsSetAsideAndACopyTakesItsPlace()
{
    QFETCH(bool, withCopy);
    startOn(QDate(2026, 12, 1));
    addCustomer(QStringLiteral("Βασιλική"));
    // The second start puts Βασιλική into the copy of the 2nd. In the other row the only copy,
    // that of the 1st, is deleted, so there is nothing to put back.
    if (withCopy)
        startOn(QDate(2026, 12, 2));
    else
        QVERIFY(QFile::remove(dbcopies::copiesOf(folders::defaultDatabase()).first().path));
    // Added after the last copy, so this name must be missing once a copy has taken the database's
    // place.
    addCustomer(QStringLiteral("Γιώργος"));

    // A torn first page: the SQLite header survives, the rest of the page is noise.
    QFile file(folders::defaultDatabase());
    // ReadWrite keeps what the file holds; WriteOnly alone would empty it.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Bytes 0 to 15 hold the SQLite header string and stay. The 4080 bytes written next cover 16
    // to 4095, which makes 4096 with the header.
    QVERIFY(file.seek(16));
    file.write(QByteArray(4080, '\x5a'));
    file.close();
    // SQLite reads newer pages from a write-ahead log, so one left behind could hide the damage.
    QFile::remove(folders::defaultDatabase() + "-wal");
    QFile damaged(folders::defaultDatabase());
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = damaged.readAll();
    damaged.close();
    // Drops what the earlier starts showed, so the first message below comes from the start that
    // finds the damage.
    m_dialogs->clear();

    startOn(QDate(2026, 12, 3));

    const QStringList aside = filesNamed(QStringLiteral("sms.mdb.damaged-*"));
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(folders::dataDir()).filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The file set aside must match byte for byte, so nothing may try to repair it or write to it
    // first.
    QCOMPARE(kept.readAll(), damagedBytes);
    QCOMPARE(m_dialogs->shown().first().message.icon, Dialogs::Icon::Warning);
    const QString told = m_dialogs->shown().first().message.text;
    QVERIFY2(told.contains(QStringLiteral("Φυλάχτηκε όπως ήταν ως")) && told.contains(aside.first()), qPrintable(told));
    if (withCopy) {
        QVERIFY2(told.contains(QStringLiteral("με το αντίγραφο της 02/12/2026")), qPrintable(told));
        QCOMPARE(customers(folders::defaultDatabase()), QStringList({"Βασιλική"}));
    } else {
        QVERIFY2(told.contains(QStringLiteral("νέα, κενή βάση δεδομένων")), qPrintable(told));
        QCOMPARE(customers(folders::defaultDatabase()), QStringList());
    }
}

void TestDatabaseCopies::copyChosenInTheWindowIsPutBackAtTheNextStart()
{
    startOn(QDate(2026, 12, 1));
    addCustomer(QStringLiteral("Δήμητρα"));
    startOn(QDate(2026, 12, 2));
    addCustomer(QStringLiteral("Ελένη"));

    // The scripted answers are lined up before the click that uses them. Choices count from 0, so
    // 1 is the second option, 01/12/2026.
    m_dialogs->answerChoice(1); // the copies newest first: the one of the 1st
    m_dialogs->answer(Dialogs::Answer::Yes);
    {
        // The block ends the window before the next start, as closing the program would.
        Form1 window;
        window.findChild<QPushButton *>(QStringLiteral("cmdRestore"))->click();
    }
    QCOMPARE(m_dialogs->shown().at(0).options, QStringList({"02/12/2026", "01/12/2026"}));
    QVERIFY(m_dialogs->messageTexts().last().contains(QStringLiteral("θα επαναφερθεί στην εκκίνηση")));
    QCOMPARE(customers(folders::defaultDatabase()).size(), 2); // nothing happens while the program runs

    m_dialogs->clear();
    startOn(QDate(2026, 12, 2));
    // The copy of the 1st was taken before either customer was added, so the restored database has
    // none.
    QCOMPARE(customers(folders::defaultDatabase()), QStringList());
    const QStringList replaced = filesNamed(QStringLiteral("sms.mdb.replaced-*"));
    QCOMPARE(replaced.size(), 1);
    // The database that was in use is kept under another name with both customers, so choosing an
    // old copy loses nothing.
    QCOMPARE(customers(QDir(folders::dataDir()).filePath(replaced.first())), QStringList({"Δήμητρα", "Ελένη"}));
    QVERIFY(m_dialogs->messageTexts().first().startsWith(QStringLiteral("Η βάση δεδομένων επανήλθε από το αντίγραφο της 01/12/2026")));
    startOn(QDate(2026, 12, 2)); // done once
    // The first start used up the request. Were it still standing, this start would replace the
    // database again.
    QCOMPARE(filesNamed(QStringLiteral("sms.mdb.replaced-*")).size(), 1);
}

QTEST_MAIN(TestDatabaseCopies)
#include "tst_database_copies.moc"
