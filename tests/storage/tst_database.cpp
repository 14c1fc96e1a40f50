/*
 * Tests the storage layer against a small phone book, on an SQLite file or, when onServer() says
 * so, on a PostgreSQL database. Statements written in the Access dialect go through Database and
 * RecordSet, and the results are compared with rows whose ids and order come from init(). The
 * translator, the Greek text comparison and the journal settings are also called directly, without
 * a statement. Every test starts from newly built data, so none depends on what another left
 * behind. Tests of the file itself, its size limit or its log skip the server.
 */
#include "app/storage/database.h"
#include "app/storage/file_system.h"
#include "app/storage/greektext.h"
#include "app/storage/phone_number.h"
#include "app/storage/recordset.h"
#include "app/storage/server_schema.h"
#include "app/storage/sqldialect.h"
#include "server_fixture.h"
#include "fault/power_cut_vfs.h"

#include <QDateTime>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;
using orv::testing::onServer;

// Names as the database lists them: the server folds unquoted ASCII letters to lower case.
static QStringList namesAsStored(QStringList names)
{
    // Each name goes through the real translator in brackets and then loses its quotes: CustomerID
    // becomes [CustomerID], then "customerid", then customerid. Greek letters keep their case, and
    // on SQLite the list comes back unchanged.
    if (onServer()) {
        for (QString &name : names)
            name = sqldialect::translate(u'[' + name + u']', sqldialect::Purpose::Query, sqldialect::Engine::PostgreSQL)
                       .remove(u'"');
    }
    return names;
}

// QtTest calls init() before and cleanup() after each test function, and for a function with data
// also around each of its rows. A test may therefore change the tables freely, but has to find its
// starting rows in init().
class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dialectTranslation_data();
    void dialectTranslation();
    void serverDialectTranslation_data();
    void serverDialectTranslation();
    void greekComparison_data();
    void greekComparison();
    void accessLikePatterns_data();
    void accessLikePatterns();
    void accessStatementsRun_data();
    void accessStatementsRun();
    void executeDropsRowsBreakingUniqueIndex();
    void openFindsOnlyExistingFiles();
    void fullDiskLosesOnlyTheFailedWork();
    void recordSetMovesAndReadsFields_data();
    void recordSetMovesAndReadsFields();
    void recordSetAddsEditsAndDeletes_data();
    void recordSetAddsEditsAndDeletes();
    void onDemandRecordSetReadsRowsAsTheyAreNow();
    void recordSetFindsFirstMatchingRow_data();
    void recordSetFindsFirstMatchingRow();
    void queryRecordSetWritesOnlyItsTable();
    void transactionRollsBackUnlessCommitted();
    void fieldsAreListedAndAppendedInOrder();
    void qtModelsShareTheConnection();
    void keptQueryReusesItsStatementAndLetsGoOfTheSnapshot();
    void phoneKeyOfTheConnectionIsTheComparisonKey_data();
    void phoneKeyOfTheConnectionIsTheComparisonKey();
    void networkAndFuseFileSystemsGetTheRollbackJournal_data();
    void networkAndFuseFileSystemsGetTheRollbackJournal();
    void diskIoErrorIsToldInGreek();
    void durableCommitsSyncTheLog_data();
    void durableCommitsSyncTheLog();
    void checkpointPutsTheLogIntoTheFile();

private:
    // Set on both engines, but init() creates a file there only for SQLite.
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    // Stays null for file tests; openOther() relies on that to choose between the server location
    // and the path.
    std::unique_ptr<testing::ScratchServerDatabase> m_server;

    // A second connection to the same database, as another window or desk holds it.
    std::unique_ptr<Database> openOther() const
    {
        // The caller owns the connection. Used as a temporary, as in openOther()->scalar(...), it
        // lives only to the end of that statement, so it cannot hold a lock or a snapshot over the
        // lines that follow.
        auto other = std::make_unique<Database>();
        if (m_server)
            other->open(m_server->location());
        else
            other->open(m_path);
        return other;
    }
};

// A small phone book: two groups, three customers, four queued or sent messages.
void TestDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("book.mdb"));
    m_db = std::make_unique<Database>();
    // On the server the translated column types name orv_greek and orv_datetime, which PostgreSQL
    // does not have of its own. They must exist before the setup statements below run, so the
    // schema is installed first.
    if (onServer()) {
        m_server = std::make_unique<testing::ScratchServerDatabase>();
        QVERIFY(m_server->isValid());
        QVERIFY2(m_db->open(m_server->location()), qPrintable(m_db->lastError().text()));
        QVERIFY2(serverschema::install(*m_db), qPrintable(m_db->lastError().text()));
    } else {
        QVERIFY2(m_db->create(m_path), qPrintable(m_db->lastError().text()));
    }
    // The counters number rows from 1 in the order of insertion, so Πελάτες is group 1 and Άλλοι
    // group 2. The customers below refer to these numbers, and several tests name them outright.
    const QStringList setup = {
        "CREATE TABLE customers ([CustomerID] COUNTER, [CUSTOMERNAME] Text(50), [mobile] Text, [groupID] Long)",
        "CREATE TABLE groups ([GroupID] COUNTER, [GroupName] Text)",
        "CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No)",
        "INSERT INTO groups (GroupName) VALUES ('Πελάτες')",
        "INSERT INTO groups (GroupName) VALUES ('Άλλοι')",
    };
    for (const QString &statement : setup)
        QVERIFY2(m_db->execute(statement), qPrintable(statement + ": " + m_db->lastError().text()));
    // These become customers 1, 2 and 3, two in group 1 and one in group 2. Capitals with accents,
    // mixed case and an apostrophe are there for the comparison and quoting tests; reordering the
    // rows breaks tests that look for an id.
    const QList<QVariantList> customers = {
        {"ΠΑΠΑΔΌΠΟΥΛΟΣ ΝΊΚΟΣ", "+306971111111", 1},
        {"Οικονόμου Σοφία", "+306992222222", 1},
        {"O'Brien", "+306943333333", 2},
    };
    for (const QVariantList &row : customers)
        QVERIFY(m_db->execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, ?, ?)", row));
    // Three messages are unsent and one, the third, is sent. The second has a date without a time,
    // which must read back as a plain QDate. Two numbers begin with +30699, which the wildcard
    // tests count on.
    const QList<QVariantList> messages = {
        {QDateTime(QDate(2026, 12, 1), QTime(10, 0)), "+306991234567", false},
        {QDate(2026, 12, 2), "+306997654321", false},
        {QDateTime(QDate(2026, 12, 3), QTime(9, 30)), "+306971234567", true},
        {QDateTime(QDate(2026, 12, 4), QTime(8, 0)), "+306931234567", false},
    };
    // MESSAGE is left out on purpose of the column list, so it is null in every row;
    // recordSetMovesAndReadsFields() checks for that.
    for (const QVariantList &row : messages)
        QVERIFY(m_db->execute("INSERT INTO MESSAGES (MDATE, PHONE, SENTED) VALUES (?, ?, ?)", row));
}

void TestDatabase::cleanup()
{
    // The connection goes first, so that neither the server database nor the folder is let go
    // while it is still open. QTemporaryDir deletes its folder when destroyed.
    m_db.reset();
    m_server.reset();
    m_dir.reset();
}

void TestDatabase::dialectTranslation_data()
{
    using P = sqldialect::Purpose;
    QTest::addColumn<QString>("access");
    QTest::addColumn<P>("purpose");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("delete star") << "delete * from tmpmessages" << P::Execute << "delete from tmpmessages";
    QTest::newRow("delete table star") << "DELETE MESSAGES.* FROM MESSAGES WHERE sented=false" << P::Execute
                                       << "DELETE FROM MESSAGES WHERE sented=false";
    // A statement that is executed passes over rows that break a unique index instead of failing
    // as a whole, hence OR IGNORE. The same kind of INSERT sent as a query stays as written, as
    // the row "query untouched" shows.
    QTest::newRow("insert keeps going") << "INSERT INTO tmpMESSAGES (PHONE) SELECT PHONE FROM MESSAGES" << P::Execute
                                        << "INSERT OR IGNORE INTO tmpMESSAGES (PHONE) SELECT PHONE FROM MESSAGES";
    QTest::newRow("update keeps going") << "update messages set sented=true where messageid=?" << P::Execute
                                        << "update OR IGNORE messages set sented=true where messageid=?";
    QTest::newRow("query untouched") << "INSERT INTO t VALUES (1)" << P::Query << "INSERT INTO t VALUES (1)";
    QTest::newRow("counter") << "CREATE TABLE [history] ([id] COUNTER)" << P::Execute
                             << "CREATE TABLE [history] ([id] INTEGER PRIMARY KEY AUTOINCREMENT)";
    // Text and memo fields get COLLATE NOCASE so that comparisons on them ignore case without the
    // statement asking for it. Yes/No fields get a default of 0, so a new row holds No and not
    // null.
    QTest::newRow("type words")
        << "create table t (a Text(50), b Memo, c Yes/No, d Date/Time, e Long, f YESNO, g DATETIME, h Double)"
        << P::Execute
        << "create table t (a TEXT COLLATE NOCASE, b LONGTEXT COLLATE NOCASE, c BOOLEAN DEFAULT 0, d DATETIME, "
           "e INTEGER, f BOOLEAN DEFAULT 0, g DATETIME, h REAL)";
    // PRIMARY KEY may appear only once in the result although COUNTER already brings it. The
    // bracketed [Date] has to remain a name, while the bare Text after it is a type and is
    // replaced.
    QTest::newRow("counter primary key, name like a type")
        << "CREATE TABLE x (id COUNTER PRIMARY KEY, [Date] Text, CONSTRAINT u UNIQUE ([Date]))" << P::Execute
        << "CREATE TABLE x (id INTEGER PRIMARY KEY AUTOINCREMENT, [Date] TEXT COLLATE NOCASE, CONSTRAINT u UNIQUE "
           "([Date]))";
    QTest::newRow("alter add") << "ALTER TABLE [HLR] ADD COLUMN [Ported] Yes/No" << P::Execute
                               << "ALTER TABLE [HLR] ADD COLUMN [Ported] BOOLEAN DEFAULT 0";
    // LIKE keeps its Access pattern for SQLite, star included, because the connection itself
    // matches such patterns; accessLikePatterns() checks that. Quoted text is never rewritten,
    // even when it looks like a statement.
    QTest::newRow("literals and LIKE untouched")
        << "select * from customers where customername = 'delete * from x' and mobile LIKE '+30699*'" << P::Query
        << "select * from customers where customername = 'delete * from x' and mobile LIKE '+30699*'";
}

void TestDatabase::dialectTranslation()
{
    QFETCH(QString, access);
    QFETCH(sqldialect::Purpose, purpose);
    QFETCH(QString, sqlite);
    // Without a third argument translate() writes for SQLite. The comparison is of plain text:
    // nothing is run, so spacing and letter case in the expected column matter.
    QCOMPARE(sqldialect::translate(access, purpose), sqlite);
}

void TestDatabase::serverDialectTranslation_data()
{
    using P = sqldialect::Purpose;
    QTest::addColumn<QString>("access");
    QTest::addColumn<P>("purpose");
    QTest::addColumn<QString>("server");
    // Brackets and double quotes both mark names. PostgreSQL treats quoted names as
    // case-sensitive, so their ASCII letters are lowered to match names that were created
    // unquoted; Greek capitals such as the Α in [Πελάτες Α] stay.
    QTest::newRow("names") << "select [CustomerName], \"GroupID\" from [Πελάτες Α] where mobile=?" << P::Query
                           << "select \"customername\", \"groupid\" from \"Πελάτες Α\" where mobile=?";
    // PostgreSQL has no INSERT OR IGNORE; the same effect comes from a clause that must stand at
    // the end of the statement, after the SELECT.
    QTest::newRow("insert ignores duplicates")
        << "INSERT INTO tmpMESSAGES (PHONE) SELECT PHONE FROM MESSAGES" << P::Execute
        << "INSERT INTO tmpMESSAGES (PHONE) SELECT PHONE FROM MESSAGES ON CONFLICT DO NOTHING";
    // PostgreSQL has no such clause for UPDATE, so the statement goes out unchanged.
    QTest::newRow("update as written") << "update messages set sented=true where messageid=?" << P::Execute
                                       << "update messages set sented=true where messageid=?";
    QTest::newRow("delete star") << "delete * from tmpmessages" << P::Execute << "delete from tmpmessages";
    // LIKE becomes a call that takes the text first and the pattern second. NOT has to move in
    // front of the call, since "name NOT orv_like(...)" would not parse.
    QTest::newRow("like") << "select * from customers where customers.mobile LIKE ? OR name NOT LIKE '*ά*'"
                          << P::Query
                          << "select * from customers where orv_like(customers.mobile, ?) OR NOT orv_like(name, "
                             "'*ά*')";
    // A counter is generated BY DEFAULT and not ALWAYS, so a statement may still supply its own
    // id. Only the bracketed id gains quotes; the bare names are left for the server to fold.
    QTest::newRow("types") << "create table t ([id] COUNTER, a Text(50), b Memo, c Yes/No, d Date/Time, e Long, "
                              "h Double)"
                           << P::Execute
                           << "create table t (\"id\" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, a TEXT "
                              "COLLATE orv_greek, b TEXT COLLATE orv_greek, c BOOLEAN DEFAULT FALSE, d orv_datetime, "
                              "e INTEGER, h DOUBLE PRECISION)";
    QTest::newRow("nocase") << "select ? = ? COLLATE NOCASE" << P::Query << "select ? = ? COLLATE orv_greek";
    // The literal holds both a LIKE and brackets, the two things the translator rewrites
    // elsewhere, and neither may change inside quotes.
    QTest::newRow("literals untouched") << "select 'LIKE [x]' from t" << P::Query << "select 'LIKE [x]' from t";
}

void TestDatabase::serverDialectTranslation()
{
    QFETCH(QString, access);
    QFETCH(sqldialect::Purpose, purpose);
    QFETCH(QString, server);
    QCOMPARE(sqldialect::translate(access, purpose, sqldialect::Engine::PostgreSQL), server);
}

void TestDatabase::greekComparison_data()
{
    // The order column is the sign expected for a against b: -1 when a comes first, 0 when they
    // count as equal, 1 when b comes first.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("case and accents") << "Παπαδόπουλος"
                                      << "ΠΑΠΑΔΌΠΟΥΛΟΣ" << 0;
    // The small sigma at the end of a word and the capital Σ are different characters from the
    // ordinary small sigma, yet all three must compare as one letter.
    QTest::newRow("final sigma") << "Νίκος"
                                 << "ΝΙΚΟΣ" << 0;
    QTest::newRow("dialytika") << "Ευφροσύνη Ϊ"
                               << "ευφροσυνη ι" << 0;
    QTest::newRow("latin") << "O'Brien"
                           << "o'brien" << 0;
    // By character code the capital Β (U+0392) comes before ά (U+03AC), which would give 1. Only a
    // comparison that folds case and accents first puts alpha before beta.
    QTest::newRow("alphabetical") << "άλφα"
                                  << "Βήτα" << -1;
    // Folded, the two read ελενη and ελενα. They part only at the last letter, where η follows α,
    // so the answer is 1; the accents must not decide it earlier.
    QTest::newRow("different") << "Ελένη"
                               << "Έλενα" << 1;
    QTest::newRow("prefix first") << "Νίκ"
                                  << "Νίκος" << -1;
    // This row and the next two share a plain beginning and differ only after it, so a comparison
    // that handles equal leading characters quickly still has to fold the rest properly.
    QTest::newRow("same start, then case") << "+30697 Abc"
                                           << "+30697 aBC" << 0;
    QTest::newRow("same start, then accent") << "Κατάστημα Ά"
                                             << "Κατάστημα α" << 0;
    // U+0301 is a combining accent, a character of its own after the c. It has to be passed over,
    // so that five characters compare equal to the four of ABCD.
    QTest::newRow("same start, then a mark") << QString::fromUtf8("abc\u0301d") << "ABCD" << 0;
    QTest::newRow("numbers") << "+306971111112"
                             << "+306971111111" << 1;
}

void TestDatabase::greekComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // compare() promises only a sign, not a size, so qBound narrows its result to -1, 0 or 1
    // before the check.
    QCOMPARE(qBound(-1, greektext::compare(a, b), 1), order);
    // The collation of the connection gives the same answer as the function.
    const QVariant sqlOrder = m_db->scalar(
        "SELECT CASE WHEN ? = ? COLLATE NOCASE THEN 0 WHEN ? < ? COLLATE NOCASE THEN -1 ELSE 1 END", {a, b, a, b});
    // The four parameters are a, b, a, b in the order of the question marks. For "Νίκ" and "Νίκος"
    // the equality fails and the less-than holds, so the CASE gives -1, the same as the function.
    QCOMPARE(sqlOrder.toInt(), order);
}

void TestDatabase::accessLikePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    // The rows cover the Access signs: * for any run of characters, ? for exactly one, # for one
    // digit, [37] for one of a set and [!α] for one outside it.
    QTest::newRow("star prefix") << "+30699*"
                                 << "+306991234567" << true;
    QTest::newRow("star prefix, other operator") << "+30699*"
                                                 << "+306971234567" << false;
    QTest::newRow("greek, any case") << "*παπαδοπουλ*"
                                     << "ΠΑΠΑΔΌΠΟΥΛΟΣ ΝΊΚΟΣ" << true;
    QTest::newRow("question mark") << "?ίκος"
                                   << "Νίκος" << true;
    QTest::newRow("question mark needs a character") << "?ίκος"
                                                     << "ίκος" << false;
    QTest::newRow("digit") << "+3069#*"
                           << "+306971234567" << true;
    QTest::newRow("digit refuses letter") << "+3069#*"
                                          << "+3069x" << false;
    QTest::newRow("set") << "+3069[37]*"
                         << "+306931234567" << true;
    // The text begins with Ά, which folds to α and so belongs to the excluded set. A matcher that
    // folded only the text and not the set, or neither, could wrongly accept it.
    QTest::newRow("negated set") << "[!α]*"
                                 << "Άλφα" << false;
    // The standard SQL signs work next to the Access ones: % covers Ν and _ covers ο.
    QTest::newRow("percent and underscore") << "%ίκ_ς"
                                            << "Νίκος" << true;
    QTest::newRow("apostrophe") << "*'br*"
                                << "O'Brien" << true;
    // A star may stand for nothing at all, unlike a question mark.
    QTest::newRow("star matches nothing") << "Νίκος*"
                                          << "Νίκος" << true;
    // The pattern has to cover the text from end to end; a match of its beginning is not enough.
    QTest::newRow("whole text") << "Νίκ"
                                << "Νίκος" << false;
}

void TestDatabase::accessLikePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // Mind the order: like() takes the pattern first, while in SQL the text stands before LIKE.
    // Swapping either pair would still compile and run.
    QCOMPARE(greektext::like(pattern, text), matches);
    QCOMPARE(m_db->scalar("SELECT ? LIKE ?", {text, pattern}).toBool(), matches);
}

void TestDatabase::accessStatementsRun_data()
{
    // The last column is the number of rows expected from the data of init(), so adding a
    // customer, group or message there changes these figures.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("rows");
    QTest::newRow("star wildcard") << "SELECT * FROM MESSAGES WHERE PHONE LIKE '+30699*'" << QVariantList() << 2;
    // A wildcard in a bound value has to work like one in the statement, and *νικος* must find
    // ΝΊΚΟΣ although accent, case and final sigma all differ.
    QTest::newRow("wildcard as parameter")
        << "SELECT * FROM customers WHERE customername LIKE ?" << QVariantList{"*νικος*"} << 1;
    QTest::newRow("false") << "SELECT * FROM MESSAGES where sented=false ORDER BY MDATE" << QVariantList() << 3;
    QTest::newRow("true") << "SELECT * FROM messages where SENTED = TRUE" << QVariantList() << 1;
    QTest::newRow("brackets, any case") << "select * from [CUSTOMERS] where [customername] = 'παπαδόπουλος νίκος'"
                                        << QVariantList() << 1;
    // No COLLATE is written here: the match depends on the collation given to the field when the
    // table was created.
    QTest::newRow("text compare ignores case")
        << "select * from customers where CustomerName = ?" << QVariantList{"οικονομου σοφια"} << 1;
    QTest::newRow("greek aliases") << "select customername as Όνομα, mobile as Τηλέφωνο from customers where groupid=1"
                                   << QVariantList() << 2;
    // GROUPS is also a keyword of window frames in SQL, so this checks that the bare table name is
    // still accepted by both engines.
    QTest::newRow("groups table") << "select * from groups order by groupname" << QVariantList() << 2;
}

void TestDatabase::accessStatementsRun()
{
    QFETCH(QString, statement);
    QFETCH(QVariantList, params);
    QFETCH(int, rows);
    RecordSet rs(*m_db, statement, params);
    QVERIFY2(rs.isOpen(), qPrintable(rs.lastError().text()));
    QCOMPARE(rs.recordCount(), rows);
}

void TestDatabase::executeDropsRowsBreakingUniqueIndex()
{
    QVERIFY(m_db->execute("CREATE TABLE copy ([PHONE] Text)"));
    QVERIFY(m_db->execute("CREATE UNIQUE INDEX OnePhone ON copy (PHONE)"));
    QVERIFY(m_db->execute("INSERT INTO copy (PHONE) VALUES ('+306991234567')"));
    // One new phone and one that is there already: the statement succeeds and keeps the new one.
    QVERIFY2(m_db->execute("INSERT INTO copy (PHONE) SELECT PHONE FROM MESSAGES WHERE PHONE LIKE '+30699*'"),
             qPrintable(m_db->lastError().text()));
    // The SELECT finds +306991234567 and +306997654321. The first is already in the table and is
    // dropped, so one row counts as affected and the table ends with two.
    QCOMPARE(m_db->rowsAffected(), 1);
    QCOMPARE(m_db->scalar("SELECT count(*) FROM copy").toInt(), 2);
}

void TestDatabase::openFindsOnlyExistingFiles()
{
    if (onServer())
        QSKIP("files only");
    const QString missing = m_dir->filePath("missing.mdb");
    Database db;
    QVERIFY(!db.open(missing));
    // SQLite can create a missing file on opening. Here open() must report the error, name the
    // path in it and leave no empty file behind.
    QCOMPARE(db.lastError().number, ErrorNumber::CannotOpenDatabase);
    QVERIFY(db.lastError().description.contains(missing));
    QVERIFY(!QFileInfo::exists(missing));
    // After the failed open the object has no database, and executing on it must simply return
    // false.
    QVERIFY(!db.execute("delete * from customers"));

    // Characters that mean something in a URI are part of the file name.
    QVERIFY(QDir(m_dir->path()).mkpath("Φάκελος #1 ?100%"));
    // In a URI # would begin a fragment, ? a query and % an escape. Creating, closing and opening
    // again shows that the path reaches the same file both times.
    const QString odd = m_dir->filePath("Φάκελος #1 ?100%/βάση.mdb");
    QVERIFY(db.create(odd));
    QVERIFY(db.execute("CREATE TABLE t (a Text)"));
    db.close();
    QVERIFY(db.open(odd));
    // The table was created as t; the lookup by T shows that hasTable() ignores case.
    QVERIFY(db.hasTable("T"));
}

void TestDatabase::fullDiskLosesOnlyTheFailedWork()
{
    if (onServer())
        QSKIP("an SQLite file's page limit");
    // The file may not grow beyond a few more pages: SQLite then fails as on a full disk.
    const int pages = m_db->scalar("PRAGMA page_count").toInt();
    // The limit belongs to this connection and is not stored in the file, so no later test is
    // affected. Two spare pages let some inserts succeed before one fails.
    QVERIFY(m_db->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2)));
    {
        Transaction work(*m_db);
        bool failed = false;
        // The bound of 1000 only stops the loop if the limit has no effect. At 500 characters a
        // message, that many rows need far more than two pages.
        for (int i = 0; i < 1000 && !failed; ++i)
            failed =
                !m_db->execute("INSERT INTO MESSAGES (PHONE, MESSAGE) VALUES (?, ?)", {"+30697", QString(500, 'x')});
        QVERIFY(failed);
        QCOMPARE(m_db->lastError().number, ErrorNumber::DiskFull);
        QVERIFY2(m_db->lastError().description.contains(QDir::toNativeSeparators(m_path)),
                 qPrintable(m_db->lastError().description));
    }
    // The transaction was never committed, so the rows inserted before the failure are gone as
    // well and the four of init() remain. The query also shows that the connection still works
    // after the error.
    QCOMPARE(m_db->scalar("select count(*) from messages").toInt(), 4);
}

// Both ways of holding rows behave alike.
static void addRowModes()
{
    // Each _data function that calls this runs its test twice, each time on a fresh database, so
    // the second mode does not see the changes of the first.
    QTest::addColumn<bool>("onDemand");
    QTest::newRow("all rows") << false;
    QTest::newRow("on demand") << true;
}

static RecordSet::Rows rowMode(bool onDemand)
{
    return onDemand ? RecordSet::Rows::OnDemand : RecordSet::Rows::All;
}

void TestDatabase::recordSetMovesAndReadsFields_data()
{
    addRowModes();
}

void TestDatabase::recordSetMovesAndReadsFields()
{
    QFETCH(bool, onDemand);
    RecordSet rs(*m_db, "SELECT * FROM MESSAGES ORDER BY MDATE", {}, rowMode(onDemand));
    QVERIFY(rs.isOpen());
    // The count is complete right after opening, without moving to the end first, and the set
    // already stands on its first row.
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(rs.fieldNames(), namesAsStored({"MESSAGEID", "MDATE", "PHONE", "MESSAGE", "SENTED"}));
    // Fields are found by name in any letter case or by position counted from 0, so value(1) below
    // is MDATE.
    QCOMPARE(rs.value("phone").toString(), QStringLiteral("+306991234567"));
    QCOMPARE(rs.value(1), QVariant(QDateTime(QDate(2026, 12, 1), QTime(10, 0))));
    QCOMPARE(rs.value("Sented"), QVariant(false));
    QVERIFY(rs.value("MESSAGE").isNull());
    QVERIFY(rs.moveNext());
    QCOMPARE(rs.value("MDATE"), QVariant(QDate(2026, 12, 2)));
    QVERIFY(rs.moveLast());
    QCOMPARE(rs.value("PHONE").toString(), QStringLiteral("+306931234567"));
    // Moving on from the last row returns false but still leaves it: the set is then at its end,
    // where there is no row to read. moveFirst() brings it back.
    QVERIFY(!rs.moveNext());
    QVERIFY(rs.atEnd());
    QVERIFY(!rs.value("PHONE").isValid());
    QCOMPARE(rs.lastError().number, 3021);
    QVERIFY(rs.moveFirst());
    // An unknown field gives an invalid value and ItemNotFound, whereas the null MESSAGE above is
    // no error.
    QVERIFY(!rs.value("nosuchfield").isValid());
    QCOMPARE(rs.lastError().number, ErrorNumber::ItemNotFound);

    RecordSet empty(*m_db, "select * from customers where groupid=?", {99}, rowMode(onDemand));
    QVERIFY(empty.isOpen());
    // With no rows the set is at its start and its end at once, so loops in both directions stop
    // immediately.
    QVERIFY(empty.atEnd() && empty.atStart());
    QCOMPARE(empty.recordCount(), 0);
}

void TestDatabase::recordSetAddsEditsAndDeletes_data()
{
    addRowModes();
}

void TestDatabase::recordSetAddsEditsAndDeletes()
{
    QFETCH(bool, onDemand);
    {
        // A bare table name in place of a statement opens the whole table.
        RecordSet rs(*m_db, "customers", {}, rowMode(onDemand));
        QVERIFY(rs.isEditable());
        QVERIFY(rs.addNew());
        QVERIFY(rs.setValue("customername", "Γεωργίου Ελένη"));
        QVERIFY(rs.setValue(2, "+306944444444"));
        QVERIFY2(rs.save(), qPrintable(rs.lastError().text()));
        // The new row is counted at once and placed last, but saving does not move to it;
        // moveLast() is needed to read the id the database gave it.
        QCOMPARE(rs.recordCount(), 4);
        QCOMPARE(rs.position(), 0); // still on the row it was on before addNew()
        QVERIFY(rs.moveLast());
        QCOMPARE(rs.value("CustomerID").toInt(), 4);

        QVERIFY(rs.moveFirst());
        // save() ended the adding, so a value is refused until edit() or addNew() is called again.
        QVERIFY(!rs.setValue("mobile", "x")); // not editing
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue("mobile", "+306975555555"));
        QVERIFY(rs.save());

        // Deleting the second row: the next move lands on the row after it.
        QVERIFY(rs.moveNext());
        // The deleted row keeps its place as the current one but has no values any more. Moving on
        // from it must not skip a row: customer 2 is deleted and the next one read is customer 3,
        // O'Brien.
        QVERIFY(rs.remove());
        QVERIFY(!rs.value("mobile").isValid());
        QVERIFY(rs.moveNext());
        QCOMPARE(rs.value("CUSTOMERNAME").toString(), QStringLiteral("O'Brien"));
    }
    // A new set reads from the database and not from what the first one held. Customers 1, 3 and 4
    // are left, so the changed number comes first and the added name last.
    RecordSet check(*m_db, "select customername, mobile from customers order by customerid");
    QCOMPARE(check.recordCount(), 3);
    QCOMPARE(check.value(1).toString(), QStringLiteral("+306975555555"));
    QVERIFY(check.moveLast());
    QCOMPARE(check.value(0).toString(), QStringLiteral("Γεωργίου Ελένη"));
}

void TestDatabase::onDemandRecordSetReadsRowsAsTheyAreNow()
{
    // In this mode a row's values are read when the set arrives at it, but which rows belong to
    // the set, and their order, is settled on opening.
    RecordSet rs(*m_db, "select * from customers order by customerid", {}, RecordSet::Rows::OnDemand);
    QCOMPARE(rs.recordCount(), 3);
    // Another window changes the second row and deletes the third after the set was opened.
    const auto other = openOther();
    QVERIFY(other->execute("update customers set mobile='+306970000000' where customerid=2"));
    QVERIFY(other->execute("delete * from customers where customerid=3"));
    QVERIFY(rs.moveNext());
    QCOMPARE(rs.value("mobile").toString(), QStringLiteral("+306970000000"));
    QVERIFY(rs.moveNext());
    // The deleted third row still has its position, so positions and count do not shift under the
    // reader; only its fields are null.
    QCOMPARE(rs.position(), 2);
    QVERIFY(rs.value("CUSTOMERNAME").isNull());

    // A set whose fields do not all come from its table holds every row, and still reads them.
    RecordSet joined(*m_db, "select c.customername, g.groupname from customers c, groups g where c.groupid=g.groupid",
                     {}, RecordSet::Rows::OnDemand);
    // Customer 3, the only one in group 2, was deleted above, so the join gives two rows.
    QCOMPARE(joined.recordCount(), 2);
    QVERIFY(!joined.value("groupname").toString().isEmpty());

    // A whole table on demand lists its rows in table order, though an index could give its ids
    // in another.
    QVERIFY(m_db->execute("CREATE INDEX ByMobile ON customers (mobile)"));
    // This row gets the highest id but the lowest number. Read through the index on mobile the ids
    // would come as 4, 2, 1, while table order is 1, 2, 4, so a list of ids taken from the index
    // would show up below.
    QVERIFY(m_db->execute("INSERT INTO customers (CUSTOMERNAME, mobile) VALUES ('Α', '+306900000000')"));
    RecordSet all(*m_db, "customers");
    RecordSet onDemand(*m_db, "customers", {}, RecordSet::Rows::OnDemand);
    QCOMPARE(onDemand.recordCount(), all.recordCount());
    // The set holding all rows is the reference and drives the loop; the other starts on its first
    // row and is moved once per pass to keep in step. Its last move runs past the end, so the
    // result is not checked.
    for (bool more = all.moveFirst(); more; more = all.moveNext()) {
        QCOMPARE(onDemand.position(), all.position());
        QCOMPARE(onDemand.value("CustomerID"), all.value("CustomerID"));
        QCOMPARE(onDemand.value("mobile"), all.value("mobile"));
        onDemand.moveNext();
    }
}

void TestDatabase::recordSetFindsFirstMatchingRow_data()
{
    addRowModes();
}

void TestDatabase::recordSetFindsFirstMatchingRow()
{
    QFETCH(bool, onDemand);
    RecordSet rs(*m_db, "select * from customers order by customerid desc", {}, rowMode(onDemand));
    // The order is descending, so the ids run 3, 2, 1 and customer 2 is at position 1, counted
    // from 0.
    QVERIFY(rs.findFirst("customerid", 2));
    QCOMPARE(rs.position(), 1);
    QCOMPARE(rs.value("CustomerID").toInt(), 2);
    // Text compares as the database compares it; the first match in the set's order wins.
    QVERIFY(m_db->execute("update customers set customername='Ίδιος' where customerid in (1, 3)"));
    // Customers 3 and 1 now share the name, and 3 comes first in this order, hence position 0. The
    // set was opened before the update, and in both modes the search has to see the new name.
    QVERIFY(rs.findFirst("CUSTOMERNAME", "ιδιος"));
    QCOMPARE(rs.position(), 0);
    QVERIFY(rs.moveLast());
    QVERIFY(!rs.findFirst("customerid", 99));
    // A search without a result leaves the set where it was, on the last row.
    QCOMPARE(rs.position(), 2);
    QVERIFY(!rs.findFirst("nosuchfield", 1));
    QCOMPARE(rs.lastError().number, ErrorNumber::ItemNotFound);
}

void TestDatabase::queryRecordSetWritesOnlyItsTable()
{
    // One set with three kinds of column: a field behind an alias, a plain field and an
    // expression. The first two belong to customers, which is enough to make the set editable.
    RecordSet rs(*m_db, "select customername as Όνομα, mobile, length(mobile) as n from customers where groupid=?",
                 {2});
    QVERIFY(rs.isEditable());
    QCOMPARE(rs.recordCount(), 1);
    // The alias is found in another case too, and here the letter that differs is an accented
    // Greek one.
    QCOMPARE(rs.value("όνομα").toString(), QStringLiteral("O'Brien"));
    QVERIFY(rs.edit());
    QVERIFY(!rs.setValue("n", 3)); // an expression has no field to write to
    // The server names the table of a column but not the field behind an alias.
    const QString field = onServer() ? QStringLiteral("mobile") : QStringLiteral("Όνομα");
    // On the server the test writes to mobile instead, so the check that follows reads whichever
    // column was written on the engine in use.
    QVERIFY(rs.setValue(field, "O'Neill"));
    QVERIFY(rs.save());
    QCOMPARE(m_db->scalar(QStringLiteral("select %1 from customers where groupid=2").arg(onServer() ? "mobile" : "customername"))
                 .toString(),
             QStringLiteral("O'Neill"));

    RecordSet joined(*m_db, "select c.customername, g.groupname from customers c, groups g where c.groupid=g.groupid");
    QVERIFY(joined.isOpen());
    QCOMPARE(joined.recordCount(), 3);
    // With fields from two tables there is no single table to write to. The set can still be read,
    // but edit() refuses.
    QVERIFY(!joined.isEditable());
    QVERIFY(!joined.edit());
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    {
        // A Transaction begins when constructed and is undone when destroyed without commit(), so
        // the braces in this test decide what is lost.
        Transaction outer(*m_db);
        QVERIFY(outer.isActive());
        QVERIFY(m_db->execute("delete * from customers"));
        {
            Transaction inner(*m_db);
            QVERIFY(m_db->execute("delete * from groups"));
        } // the inner part is undone
        // Only the inner work is undone at this point; the outer transaction is still open, with
        // its customers deleted.
        QCOMPARE(m_db->scalar("select count(*) from groups").toInt(), 2);
    } // and so is the outer one
    QCOMPARE(m_db->scalar("select count(*) from customers").toInt(), 3);

    Transaction work(*m_db);
    for (int i = 0; i < 1000; ++i)
        QVERIFY(m_db->execute("INSERT INTO MESSAGES (PHONE) VALUES (?)", {QStringLiteral("+3069%1").arg(i)}));
    QVERIFY(work.commit());
    // Read through another connection, since the one that wrote would see its rows even without a
    // commit: 4 from init() plus 1000 make 1004.
    QCOMPARE(openOther()->scalar("select count(*) from messages").toInt(), 1004);
}

void TestDatabase::fieldsAreListedAndAppendedInOrder()
{
    QCOMPARE(m_db->fieldNames("CUSTOMERS"), namesAsStored({"CustomerID", "CUSTOMERNAME", "mobile", "groupID"}));
    QVERIFY(m_db->appendField("customers", "Ενεργός", FieldType::YesNo));
    QVERIFY(m_db->appendField("customers", "Σημειώσεις", FieldType::Memo));
    // The first four names are those of the created table, so mid(4) leaves just the appended
    // fields, in the order they were added.
    QCOMPARE(m_db->fieldNames("customers").mid(4), QStringList({"Ενεργός", "Σημειώσεις"}));
    RecordSet rs(*m_db, "customers");
    // The customers existed before the field did, so this checks that the default also reaches old
    // rows.
    QCOMPARE(rs.value("Ενεργός"), QVariant(false)); // Yes/No fields are No, not empty

    // For an unknown table the empty list alone says little; lastError() tells it apart from
    // success.
    QVERIFY(m_db->fieldNames("nosuchtable").isEmpty());
    QCOMPARE(m_db->lastError().number, ErrorNumber::ItemNotFound);
    QVERIFY(!m_db->appendField("nosuchtable", "x", FieldType::Text));
}

void TestDatabase::qtModelsShareTheConnection()
{
    QSqlQueryModel list;
    list.setQuery(
        m_db->query("select customername as Όνομα from customers where customername like ? order by 1", {"*ο*"}));
    // The pattern holds a Greek omicron. It is found in ΠΑΠΑΔΌΠΟΥΛΟΣ and Οικονόμου but not in
    // O'Brien, whose O is Latin, and by name Οικονόμου sorts first.
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Όνομα"));
    QCOMPARE(list.data(list.index(0, 0)).toString(), QStringLiteral("Οικονόμου Σοφία"));

    // The model is given the connection explicitly; without it Qt would use the application's
    // default connection, not this database.
    QSqlTableModel table(nullptr, m_db->connection());
    table.setTable("groups");
    // Column 1 is GroupName, counted from 0. The sort applies at the next select(), so it is set
    // before it.
    table.setSort(1, Qt::AscendingOrder);
    QVERIFY(table.select());
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.data(table.index(0, 1)).toString(), QStringLiteral("Άλλοι"));
}

void TestDatabase::keptQueryReusesItsStatementAndLetsGoOfTheSnapshot()
{
    // Of the three unsent messages the parameter leaves one out. With +306991234567 excluded, the
    // rows by date are +306997654321 and then +306931234567.
    const QString byPhone = QStringLiteral("SELECT PHONE FROM MESSAGES WHERE SENTED=FALSE AND PHONE<>? ORDER BY MDATE");
    const QSqlResult *first = nullptr;
    {
        Database::KeptQuery rows = m_db->keptQuery(byPhone, {"+306991234567"});
        QVERIFY(rows.isActive());
        QVERIFY(rows->next()); // left halfway
        QCOMPARE(rows->value(0).toString(), QStringLiteral("+306997654321"));
        // Kept only to compare addresses later on, as the mark of which prepared statement is in
        // use.
        first = rows->result();
        // The same text inside a reader of it gets a statement of its own.
        Database::KeptQuery inner = m_db->keptQuery(byPhone, {"none"});
        // Sharing one statement would restart it with the new value and lose the outer reader's
        // place. After the inner query has read a row, the outer one must still go on to its
        // second.
        QVERIFY(inner->result() != first);
        QVERIFY(inner->next());
        QCOMPARE(inner->value(0).toString(), QStringLiteral("+306991234567"));
        QCOMPARE(rows->next() ? rows->value(0).toString() : QString(), QStringLiteral("+306931234567"));
    }

    // A commit of another connection is seen: the statement left halfway holds no snapshot.
    QVERIFY(openOther()->execute("UPDATE MESSAGES SET SENTED=TRUE WHERE PHONE='+306997654321'"));
    // With a write-ahead log, a statement that is still reading keeps its connection on the old
    // state, and this would count 3. The KeptQuery objects ended with the block above, so the
    // count is 2.
    QCOMPARE(m_db->scalar("SELECT count(*) FROM MESSAGES WHERE SENTED=FALSE").toInt(), 2);
    Database::KeptQuery again = m_db->keptQuery(byPhone, {"+306991234567"});
    // The statement is free again and is run with a value bound anew. Since +306997654321 is now
    // sent, only +306931234567 is left to read.
    QCOMPARE(again->result(), first); // prepared once, run again with its new value
    QVERIFY(again->next());
    QCOMPARE(again->value(0).toString(), QStringLiteral("+306931234567"));
    QVERIFY(!again->next());

    const Database::KeptQuery broken = m_db->keptQuery("SELECT nosuchfield FROM MESSAGES");
    // A statement that cannot be prepared still gives an object that may be used: it is inactive,
    // next() returns false, and lastError() names the field.
    QVERIFY(!broken.isActive());
    QVERIFY(!broken->next());
    QVERIFY(m_db->lastError().description.contains("nosuchfield"));
}

void TestDatabase::phoneKeyOfTheConnectionIsTheComparisonKey_data()
{
    QTest::addColumn<QString>("typed");
    // The inputs range from complete numbers in different spellings to text that is no number,
    // because the SQL function has to agree with the C++ key for all of them.
    QTest::newRow("Greek mobile with blanks") << "0030 697 111-1111";
    QTest::newRow("bare ten digits") << "6971111111";
    QTest::newRow("international") << "+44 20 7946 0958";
    QTest::newRow("no normal form") << "69 12-34";
    QTest::newRow("Greek letters") << "Κανένας αριθμός";
    QTest::newRow("empty") << "";
}

void TestDatabase::phoneKeyOfTheConnectionIsTheComparisonKey()
{
    QFETCH(QString, typed);
    QCOMPARE(m_db->scalar("SELECT phonekey(?)", {typed}).toString(), normalisePhoneNumber(typed).comparisonKey());
    // A null goes through as null and does not turn into a key, so rows without a phone do not
    // match each other in a comparison of keys.
    QVERIFY(m_db->scalar("SELECT phonekey(NULL) IS NULL").toBool());
}

void TestDatabase::networkAndFuseFileSystemsGetTheRollbackJournal_data()
{
    QTest::addColumn<qint64>("magic");
    QTest::addColumn<bool>("shared");
    QTest::newRow("ext4") << qint64(0xEF53) << false;
    QTest::newRow("btrfs") << qint64(0x9123683E) << false;
    QTest::newRow("xfs") << qint64(0x58465342) << false;
    // This value and the one for 9p differ only in their last digit yet need opposite answers, so
    // the whole number has to be compared.
    QTest::newRow("tmpfs") << qint64(0x01021994) << false;
    QTest::newRow("nfs") << qint64(0x6969) << true;
    QTest::newRow("smbfs") << qint64(0x517B) << true;
    QTest::newRow("cifs") << qint64(0xFF534D42) << true;
    // Held in a signed 32-bit field, 0xFF534D42 is -11317950, and widening to 64 bits keeps the
    // minus sign. It must still be recognised as the same file system.
    QTest::newRow("cifs as a negative f_type") << qint64(qint32(0xFF534D42)) << true;
    QTest::newRow("smb2") << qint64(0xFE534D42) << true;
    QTest::newRow("fuse (sshfs, gvfs)") << qint64(0x65735546) << true;
    QTest::newRow("ceph") << qint64(0x00C36400) << true;
    QTest::newRow("9p") << qint64(0x01021997) << true;
}

void TestDatabase::networkAndFuseFileSystemsGetTheRollbackJournal()
{
    QFETCH(qint64, magic);
    QFETCH(bool, shared);
    QCOMPARE(filesystem::isSharedFileSystemType(magic), shared);
    // A write-ahead log relies on memory shared between the processes using the file, which does
    // not work between computers. A shared file system therefore gets the rollback journal, with
    // FULL syncing.
    const JournalSettings settings = journalSettingsFor(filesystem::isSharedFileSystemType(magic));
    QCOMPARE(settings.journalMode, shared ? QStringLiteral("DELETE") : QStringLiteral("WAL"));
    QCOMPARE(settings.synchronous, shared ? QStringLiteral("FULL") : QStringLiteral("NORMAL"));
    // Whichever journal is chosen, a connection waits at least three seconds for another's lock
    // before giving up.
    QVERIFY(settings.busyTimeoutMs >= 3000);

    // The local test folder keeps WAL.
    if (!onServer() && !filesystem::isOnSharedFileSystem(m_path)) {
        // Asks the open database itself, since the settings above are only a recommendation until
        // a connection has applied them.
        QSqlQuery mode(m_db->connection());
        QVERIFY(mode.exec("PRAGMA journal_mode") && mode.next());
        QCOMPARE(mode.value(0).toString().toLower(), QStringLiteral("wal"));
    }
}

void TestDatabase::diskIoErrorIsToldInGreek()
{
    // SQLite's extended codes (SQLITE_IOERR_WRITE...) reach here as their primary code 10.
    const AppError error = databaseError(10, QStringLiteral("disk I/O error"), QStringLiteral("/data/sms.mdb"));
    // The code is passed on unchanged as the error number, while the English text of SQLite is
    // replaced by a sentence that names the file.
    QCOMPARE(error.number, 10);
    QCOMPARE(error.description, QStringLiteral("Η βάση δεδομένων «/data/sms.mdb» δεν μπορεί να διαβαστεί ή να "
                                               "γραφτεί στον δίσκο. Ελέγξτε ότι ο δίσκος έχει ελεύθερο χώρο και "
                                               "λειτουργεί, και δοκιμάστε ξανά."));
}

void TestDatabase::durableCommitsSyncTheLog_data()
{
    // Names the branch that the test takes, and must match the strings compared there. The second
    // column is how many syncs of the log that branch may cause.
    QTest::addColumn<QString>("work");
    QTest::addColumn<int>("syncs");
    QTest::newRow("plain commit") << "plain" << 0;
    QTest::newRow("durable commit") << "durable" << 1;
    QTest::newRow("durable inside a plain one: synced once, at the outer commit") << "nested" << 1;
    QTest::newRow("durable inside one rolled back: nothing, and the next commit stays plain") << "rolled back" << 0;
    QTest::newRow("every commit of a synced connection") << "every" << 3;
}

// Counted with the power-cut VFS, which sees every sync of the write-ahead log.
void TestDatabase::durableCommitsSyncTheLog()
{
    if (onServer())
        QSKIP("an SQLite file's write-ahead log");
    QFETCH(QString, work);
    QFETCH(int, syncs);
    // SQLite ties a connection to its VFS on opening. The one from init() is closed so that the
    // file is opened again below through the counting VFS.
    m_db->close();
    powercut::install();
    int walSyncs = 0;
    // Counts a sync only once it is done, and only for the -wal file, not the database itself. The
    // hook refers to the local walSyncs, so it is replaced at the end of the function before that
    // variable goes.
    powercut::setSyncHook([&](const QString &path, powercut::SyncPoint point) {
        walSyncs += path.endsWith(QLatin1String("-wal")) && point == powercut::SyncPoint::After ? 1 : 0;
    });
    {
        Database db(m_path);
        QVERIFY(db.isOpen());
        const QString insert = QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Νέα')");
        // The first write of a fresh log syncs its header whatever the setting: not counted.
        QVERIFY(db.execute(insert));
        walSyncs = 0;
        // From here on plain commits are synced as well, so the three transactions below give
        // three syncs.
        if (work == "every")
            QVERIFY(db.syncEveryCommit());
        if (work == "plain" || work == "every") {
            for (int i = 0; i < (work == "every" ? 3 : 1); ++i) {
                Transaction t(db);
                QVERIFY(db.execute(insert));
                QVERIFY(t.commit());
            }
        } else if (work == "durable") {
            Transaction t(db);
            QVERIFY(db.execute(insert));
            QVERIFY(t.commitDurably());
        } else {
            {
                // The inner commit asks for durability but is not final while the outer
                // transaction is open, so no sync may happen yet. The outer one, though committed
                // plainly, has to honour the request.
                Transaction outer(db);
                {
                    Transaction inner(db);
                    QVERIFY(db.execute(insert));
                    QVERIFY(inner.commitDurably());
                }
                QCOMPARE(walSyncs, 0);
                if (work == "nested")
                    QVERIFY(outer.commit());
            }
            // The outer transaction has been undone, and the request for durability must go with
            // it. If it were remembered, this plain commit would sync and the count would be 1.
            if (work == "rolled back") {
                Transaction t(db);
                QVERIFY(db.execute(insert));
                QVERIFY(t.commit());
            }
        }
        // Compared while the database is still open: closing the last connection writes the log
        // into the file and may sync the log as well, which would raise the count.
        QCOMPARE(walSyncs, syncs);
    }
    // The block has closed the database by now, so no connection uses the VFS when it is removed.
    powercut::setSyncHook({});
    powercut::uninstall();
}

void TestDatabase::checkpointPutsTheLogIntoTheFile()
{
    if (onServer())
        QSKIP("an SQLite file's write-ahead log");
    QVERIFY(m_db->execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Μετά')")));
    // Until a checkpoint, a committed row may exist only in the -wal file beside the database, and
    // copying the main file alone would miss it.
    QVERIFY(m_db->checkpoint());
    // The file alone, without its log, holds the row.
    const QString alone = m_dir->filePath(QStringLiteral("alone.mdb"));
    // The copy is made while the first connection is still open, so it does not depend on the log
    // being written back on closing.
    QVERIFY(QFile::copy(m_path, alone));
    Database copy(alone);
    QVERIFY(copy.isOpen());
    QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM groups WHERE GroupName = 'Μετά'")).toInt(), 1);
}

ORV_TEST_MAIN_BOTH_ENGINES(TestDatabase)
#include "tst_database.moc"
