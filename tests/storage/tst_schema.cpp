/*
 * Checks what the program's start does to the database in the data folder: it makes the tables,
 * adds fields that are absent, and tells the user in Greek what went wrong. Most tests prepare a
 * file, call schema::prepareDefaultDatabase(), and then compare its return value, the messages
 * caught by ScriptedDialogs, and the file itself. schemaDump() and contents() give the before and
 * after pictures for tests where nothing may change. init() runs before each test and clears
 * files, settings and dialogs, so no test builds on another.
 */
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace orv;

class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void freshStartCreatesEveryTableInOrder();
    void secondStartChangesNothingAndIsSilent();
    void lowerCaseFieldIsNotAddedTwice();
    void otherDatabaseIsNotUpgraded();
    void missingQueueTableIsToldInGreek();
    void duplicateRemovalKeepsOneRowPerPhone();
    void changeFieldTypeReportsEachFailingStep_data();
    void changeFieldTypeReportsEachFailingStep();
    void fileThatIsNotADatabaseIsLeftAlone();
    void databaseLockedByAnotherProcess();
    void readOnlyDataFolder();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

// Gives one line per table or index with its SQL text, so an added or altered field shows up.
// Sorting by name keeps the result free of the order of creation; rows of data are not part of it.
static QString schemaDump(const QString &path)
{
    Database db(path);
    QStringList lines;
    QSqlQuery q = db.query("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    while (q.next())
        lines << q.value(0).toString() + ' ' + q.value(1).toString() + ' ' + q.value(2).toString();
    return lines.join('\n');
}

// A file that cannot be opened gives an empty array, just like an empty file.
static QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSchema::init()
{
    QDir data(folders::dataDir());
    // Gives back the write permission that readOnlyDataFolder() takes away; without it the files
    // below could not be removed.
    QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &entry : data.entryList(QDir::Files | QDir::Hidden))
        data.remove(entry);
    // Otherwise the Database and SelItem values saved by otherDatabaseIsNotUpgraded() would reach
    // later tests.
    QFile::remove(settings::filePath());
    m_dialogs = ScriptedDialogs::install();
}

void TestSchema::freshStartCreatesEveryTableInOrder()
{
    // 0 means success here, and other values a start that failed.
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(m_dialogs->messageTexts(), QStringList());

    Database db(folders::defaultDatabase());
    QVERIFY(db.isOpen());
    // The comparison covers the order and the exact spelling of the fields, so a new field in the
    // schema has to be added here at its place.
    QCOMPARE(db.fieldNames("customers"),
             QStringList({"CustomerID", "CUSTOMERNAME", "mobile", "groupID", "Variable1", "Variable2", "Variable3",
                          "BirthDate"}));
    QCOMPARE(db.fieldNames("groups"), QStringList({"GroupID", "GroupName"}));
    QCOMPARE(db.fieldNames("MESSAGES"),
             QStringList({"MESSAGEID", "MDATE", "CUSTOMERID", "CUSTOMERNAME", "PHONE", "MESSAGE", "SENTED", "Msgid",
                          "Status", "Variable1", "Variable2", "Variable3", "SMSFrom", "InFlight", "SendID"}));
    QCOMPARE(db.fieldNames("sends"), QStringList({"SendID", "SendTime", "SMSFrom", "MESSAGE"}));
    // Not a plain copy of MESSAGES: it has sender, and lacks InFlight and SendID.
    QCOMPARE(db.fieldNames("tmpMESSAGES"),
             QStringList({"MESSAGEID", "MDATE", "CUSTOMERID", "CUSTOMERNAME", "PHONE", "MESSAGE", "SENTED", "Msgid",
                          "Status", "Variable1", "Variable2", "Variable3", "sender", "SMSFrom"}));
    QCOMPARE(db.fieldNames("history"), QStringList({"id", "Ημερομηνία", "Αποστολέας", "Μήνυμα", "Title"}));
    QCOMPARE(db.fieldNames("HLR"),
             QStringList({"Id", "MyDate", "MyTime", "Phone", "Ported", "OldNetwork", "NewNetwork", "Country"}));
    // The unique index allows each phone one row in tmpMESSAGES, which the duplicate removal
    // tested below relies on. The column name "unique" is quoted because it is an SQL keyword.
    QCOMPARE(db.scalar("SELECT \"unique\" FROM pragma_index_list('tmpMESSAGES') WHERE name = 'MobileID'").toInt(), 1);
    QCOMPARE(db.scalar("SELECT name FROM pragma_index_info('MobileID')").toString().toUpper(), QStringLiteral("PHONE"));
    QCOMPARE(GetSetting("StartUp", "Update68"), QStringLiteral("True"));
}

void TestSchema::secondStartChangesNothingAndIsSilent()
{
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    // The state after the first start is the reference for the second.
    const QString once = schemaDump(folders::defaultDatabase());
    {
        // The block ends this connection before the next start opens the file.
        Database db(folders::defaultDatabase());
        QVERIFY(db.execute("INSERT INTO tmpMESSAGES (PHONE) VALUES ('+306971111111')"));
    }
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(schemaDump(folders::defaultDatabase()), once);
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    Database db(folders::defaultDatabase());
    QCOMPARE(db.scalar("select count(*) from tmpmessages").toInt(), 0); // emptied at every start
}

void TestSchema::lowerCaseFieldIsNotAddedTwice()
{
    {
        // A database with fewer fields than the program wants, and with variable1 in lower case.
        // SQLite ignores case in column names, so adding Variable1 beside it would fail as a
        // duplicate.
        Database db;
        QVERIFY(db.create(folders::defaultDatabase()));
        QVERIFY(db.execute("CREATE TABLE customers ([CustomerID] COUNTER, [CUSTOMERNAME] Text, [mobile] Text, "
                           "[groupID] Long, [variable1] Text)"));
        QVERIFY(db.execute("CREATE TABLE groups ([GroupID] COUNTER, [GroupName] Text)"));
        QVERIFY(db.execute("CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, "
                           "[CUSTOMERNAME] Text, [PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No)"));
    }
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    Database db(folders::defaultDatabase());
    // The existing field keeps its spelling and place; only the absent ones are added, at the end.
    QCOMPARE(db.fieldNames("customers"),
             QStringList({"CustomerID", "CUSTOMERNAME", "mobile", "groupID", "variable1", "Variable2", "Variable3",
                          "BirthDate"}));
}

// Every step that finds MESSAGES missing says so in Greek; none passes SQLite's English text on.
void TestSchema::missingQueueTableIsToldInGreek()
{
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    {
        Database db(folders::defaultDatabase());
        QVERIFY(db.execute("DROP TABLE MESSAGES"));
    }
    // Still 0: a missing MESSAGES table is reported in dialogs but does not stop the start.
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    const QStringList shown = m_dialogs->messageTexts();
    // Without this check the loop below would pass on an empty list and prove nothing.
    QVERIFY(!shown.isEmpty());
    // Words that SQLite's own messages use, as in "no such table"; the \b keeps them from matching
    // inside longer words.
    static const QRegularExpression english(QStringLiteral("\\b(no|such|table|column|error)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &text : shown)
        QVERIFY2(!english.match(text).hasMatch(), qPrintable(text));
}

void TestSchema::otherDatabaseIsNotUpgraded()
{
    const QString other = folders::dataFile("other.db");
    {
        Database db;
        QVERIFY(db.create(other));
        // Has neither groupID nor the Variable fields, so an upgrade would show in the dump.
        QVERIFY(db.execute("CREATE TABLE customers ([CustomerID] COUNTER, [CUSTOMERNAME] Text, [mobile] Text)"));
    }
    QVERIFY(SaveSetting("StartUp", "Database", other));
    // With 8 the phone book is the file named under Database. With 7, at the end, it is the
    // default database again, although Database still names the other file.
    QVERIFY(SaveSetting("StartUp", "SelItem", "8"));
    QCOMPARE(schema::phoneBookDatabase(), other);
    const QString before = schemaDump(other);
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(schemaDump(other), before);
    Database db(folders::defaultDatabase());
    // The default database is prepared all the same, even while the phone book lies elsewhere.
    QVERIFY(db.hasTable("HLR"));
    QVERIFY(SaveSetting("StartUp", "SelItem", "7"));
    QCOMPARE(schema::phoneBookDatabase(), folders::defaultDatabase());
}

void TestSchema::duplicateRemovalKeepsOneRowPerPhone()
{
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    Database db(folders::defaultDatabase());
    const QStringList names = {"Πρώτος", "Δεύτερος", "Τρίτος"};
    // The rows share the phone but differ in date, customer and name, so GROUP BY over all fields
    // keeps all three apart. Only the unique index on PHONE can reduce them to one.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(db.execute("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE) VALUES (?, ?, ?, ?)",
                           {QDate(2026, 12, 1 + i), i + 1, names[i], "+306971234567"}));
    const QString fields = "MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, Variable1, "
                           "Variable2, Variable3, SMSFrom";
    // Two of the three rows break the unique index, yet the statement has to succeed and just
    // leave them out. MDATE leads the ORDER BY, so the row of 1 December goes in first and stays:
    // Πρώτος. SENTED was not given above and has to count as FALSE.
    QVERIFY2(db.execute("INSERT INTO tmpMESSAGES (" + fields + ") SELECT " + fields +
                        " FROM MESSAGES WHERE SENTED = FALSE GROUP BY " + fields + " ORDER BY " + fields),
             qPrintable(db.lastError().text()));
    QCOMPARE(db.scalar("select count(*) from tmpmessages").toInt(), 1);
    QCOMPARE(db.scalar("select customername from tmpmessages").toString(), QStringLiteral("Πρώτος"));
}

void TestSchema::changeFieldTypeReportsEachFailingStep_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("table");
    // Each text is an error number directly followed by its description, in the order shown.
    QTest::addColumn<QStringList>("messages");
    const QString missing = QDir::toNativeSeparators(folders::dataFile("missing.mdb"));
    // The failed lookup gives 3265, and each of the two steps after it fails with 91, as there is
    // no table definition to work on.
    QTest::newRow("missing table") << true << "nosuch"
                                   << QStringList({"3265Ο πίνακας «nosuch» δεν υπάρχει.",
                                                   "91Δεν υπάρχει ορισμός του πίνακα «nosuch».",
                                                   "91Δεν υπάρχει ορισμός του πίνακα «nosuch»."});
    // One message more than above: opening fails with 14, the lookup finds no open database, and
    // the same two steps fail again.
    QTest::newRow("missing file") << false << "customers"
                                  << QStringList({"14Το αρχείο «" + missing + "» δεν βρέθηκε.",
                                                  "91Η βάση δεδομένων δεν είναι ανοιχτή.",
                                                  "91Δεν υπάρχει ορισμός του πίνακα «customers».",
                                                  "91Δεν υπάρχει ορισμός του πίνακα «customers»."});
}

void TestSchema::changeFieldTypeReportsEachFailingStep()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, table);
    QFETCH(QStringList, messages);
    const QString path = fileExists ? folders::defaultDatabase() : folders::dataFile("missing.mdb");
    // ensureDefaultDatabase() returns an error only when it fails, so the negation means success.
    if (fileExists)
        QVERIFY(!schema::ensureDefaultDatabase());
    // Does not stop at the first error; each failing step shows its own message.
    ChangeFieldType(path, table, "Variable1", FieldType::Text);
    QCOMPARE(m_dialogs->messageTexts(), messages);
    for (const auto &shown : m_dialogs->shown())
        QCOMPARE(shown.message.icon, Dialogs::Icon::None);
    // Trying to open the missing file must not leave a new, empty one behind.
    QCOMPARE(QFileInfo::exists(path), fileExists);
}

void TestSchema::fileThatIsNotADatabaseIsLeftAlone()
{
    const QString path = folders::defaultDatabase();
    // The length is given because the text holds zero bytes, at which a plain conversion would
    // stop. 40 is 15 + 3 + 21 characters and the literal's closing zero.
    QByteArray junk("Standard Jet DB\0\0\0 not for this program", 40);
    junk.append(QByteArray(4096, 'x'));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    // Compared again after the start, to show that no journal, copy or other file was left in the
    // folder.
    const QStringList before = QDir(folders::dataDir()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(schema::prepareDefaultDatabase() != 0);
    QCOMPARE(contents(path), junk);
    QCOMPARE(QDir(folders::dataDir()).entryList(QDir::Files | QDir::Hidden), before);
    // One message for the whole start: after this failure the later steps must not add their own.
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(m_dialogs->last().message.text.contains(QDir::toNativeSeparators(path)));
    QVERIFY(m_dialogs->last().message.text.contains("δεν είναι βάση δεδομένων"));
}

void TestSchema::databaseLockedByAnotherProcess()
{
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    const QString path = folders::defaultDatabase();
    QProcess shell;
    shell.start("sqlite3", {path});
    // Without the shell the test fails; it is not skipped.
    QVERIFY2(shell.waitForStarted(), "the sqlite3 shell is needed (scripts/install-deps installs it)");
    // The shell says it holds the lock by making a marker file (its output is buffered).
    const QString marker = folders::dataFile("locked.marker");
    // The shell works through the lines in order, so the marker appears only after the lock has
    // been asked for. The transaction stays open, which keeps the lock until the shell quits.
    shell.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nINSERT INTO groups (GroupName) VALUES ('x');\n"
                ".system touch '" +
                marker.toUtf8() + "'\n");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
    // Read while the lock is held, so nothing the shell wrote up to here is taken for a change by
    // the program. SQLite's locks do not stop a plain read on Unix.
    const QByteArray before = contents(path);

    QVERIFY(schema::prepareDefaultDatabase() != 0);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QVERIFY(m_dialogs->last().message.text.contains("χρησιμοποιείται από άλλο πρόγραμμα"));
    QCOMPARE(contents(path), before);

    // Quitting without a COMMIT discards the inserted row and frees the lock. Waiting for the end
    // keeps the shell from still holding the file when the next test clears the folder.
    shell.write(".quit\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished());
}

void TestSchema::readOnlyDataFolder()
{
    QDir data(folders::dataDir());
    // Reading and entering the folder stay allowed, but no file can be created in it.
    QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(data.path()).isWritable()) // root writes anywhere
        QSKIP("the folder stays writable for this user");
    QVERIFY(schema::prepareDefaultDatabase() != 0);
    // The message has to name the folder, since that is where the permission is lacking.
    QVERIFY(m_dialogs->last().message.text.contains(QDir::toNativeSeparators(data.path())));
    QVERIFY(!QFileInfo::exists(folders::defaultDatabase()));
}

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
