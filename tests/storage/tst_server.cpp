// The program's database on a PostgreSQL server: connecting and what the user is told when it
// fails, the schema made once when desks start together, a lost connection, and two desks at
// one row. Runs against the throwaway server of the test fixture.
#include "app/storage/database.h"
#include "app/storage/database_choice_presets.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/recordset.h"
#include "app/storage/schema.h"
#include "app/storage/server_location.h"
#include "app/storage/server_move.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "server_fixture.h"

#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include <thread>

using namespace orv;
using testing::ScratchServerDatabase;

class TestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void locationTextRoundTripsWithoutPassword();
    void passwordIsStoredProtected();
    void failedConnectionSaysWhatFailed_data();
    void failedConnectionSaysWhatFailed();
    void twoDesksStartingTogetherMakeTheSchemaOnce();
    void lostConnectionIsToldOnceAndTheNextCallReconnects();
    void onlyOneDeskClaimsARow();
    void secondSaveOfOneCustomerIsToldTheRecordChanged();
    void movingThePhoneBookTwiceCopiesItOnce();

private:
    std::unique_ptr<ScratchServerDatabase> m_server;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestServer::init()
{
    m_dialogs = ScriptedDialogs::install();
    m_server = std::make_unique<ScratchServerDatabase>();
    QVERIFY(m_server->isValid());
    // The program's own choice: this server as its database.
    QVERIFY(serverlocation::store(m_server->location()));
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(dbchoice::kServerDatabase));
    SaveSetting(keys::StartUp, keys::Database, m_server->location().text());
    schema::applyDatabaseChoice();
    QCOMPARE(folders::defaultDatabase(), m_server->location().text());
}

void TestServer::cleanup()
{
    folders::setDefaultDatabase(QString());
    m_server.reset();
}

void TestServer::locationTextRoundTripsWithoutPassword()
{
    const ServerLocation server = m_server->location();
    const QString text = server.text();
    QVERIFY(serverlocation::isServer(text));
    QVERIFY(!text.contains(server.password));
    const std::optional<ServerLocation> parsed = serverlocation::parse(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->host, server.host);
    QCOMPARE(parsed->port, server.port);
    QCOMPARE(parsed->database, server.database);
    QCOMPARE(parsed->user, server.user);
    QCOMPARE(parsed->sslMode, server.sslMode);
    QVERIFY(parsed->password.isEmpty());
    // The stored server gets its password back, so the program's path opens.
    QCOMPARE(serverlocation::withPassword(text)->password, server.password);
    Database db(text);
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    QVERIFY(!serverlocation::isServer(QStringLiteral("/home/u/sms.mdb")));
}

void TestServer::passwordIsStoredProtected()
{
    QFile conf(settings::filePath());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    QVERIFY(text.contains(m_server->location().database.toUtf8()));
    QVERIFY(!text.contains(m_server->location().password.toUtf8()));
    QCOMPARE(serverlocation::stored().password, m_server->location().password);
}

void TestServer::failedConnectionSaysWhatFailed_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("told");
    QTest::newRow("wrong password") << "password" << ServerError::BadLogin << "ή τον κωδικό πρόσβασης";
    QTest::newRow("no such user") << "user" << ServerError::BadLogin << "ή τον κωδικό πρόσβασης";
    QTest::newRow("database missing") << "database" << ServerError::DatabaseMissing << "δεν υπάρχει στον διακομιστή";
    QTest::newRow("no permission") << "permission" << ServerError::NoPermission << "δεν έχει δικαίωμα σύνδεσης";
    QTest::newRow("nobody at the port") << "host" << ServerError::ConnectionFailed << "στη θύρα";
}

void TestServer::failedConnectionSaysWhatFailed()
{
    QFETCH(QString, what);
    QFETCH(int, number);
    QFETCH(QString, told);
    ServerLocation server = m_server->location();
    if (what == "password") {
        server.password = QStringLiteral("wrong");
    } else if (what == "user") {
        server.user = QStringLiteral("nobody");
    } else if (what == "database") {
        server.database = QStringLiteral("no_such_database");
    } else if (what == "permission") {
        // A login of its own that the database does not let in.
        QVERIFY(testing::adminExec(QStringLiteral("DROP ROLE IF EXISTS orv_clerk")));
        QVERIFY(testing::adminExec(QStringLiteral("CREATE ROLE orv_clerk LOGIN PASSWORD 'clerk'")));
        QVERIFY(testing::adminExec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(server.database)));
        server.user = QStringLiteral("orv_clerk");
        server.password = QStringLiteral("clerk");
    } else {
        QTcpServer closed; // a port that was free a moment ago and is closed now
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        server.port = closed.serverPort();
    }
    Database db;
    QVERIFY(!db.open(server));
    QCOMPARE(db.lastError().number, number);
    QVERIFY2(db.lastError().description.contains(told), qPrintable(db.lastError().description));
    if (what == "permission") {
        QVERIFY(testing::adminExec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(server.database)));
        QVERIFY(testing::adminExec(QStringLiteral("DROP ROLE orv_clerk")));
    }
}

void TestServer::twoDesksStartingTogetherMakeTheSchemaOnce()
{
    // Both make the base tables and the server functions at the same moment; the lock lets one
    // do it and the other find it done.
    std::optional<AppError> first;
    std::optional<AppError> second;
    std::thread a([&] { first = schema::ensureDefaultDatabase(); });
    std::thread b([&] { second = schema::ensureDefaultDatabase(); });
    a.join();
    b.join();
    QVERIFY2(!first, qPrintable(first ? first->text() : QString()));
    QVERIFY2(!second, qPrintable(second ? second->text() : QString()));

    // The whole start-up upgrade, twice: the second start changes nothing and says nothing.
    schema::runStartUpUpgrade();
    schema::runStartUpUpgrade();
    QVERIFY2(m_dialogs->shown().isEmpty(),
             qPrintable(m_dialogs->shown().isEmpty() ? QString() : m_dialogs->last().message.text));

    Database db(folders::defaultDatabase());
    for (const char *table : {"customers", "groups", "MESSAGES", "tmpMESSAGES", "history", "HLR", "OptOut", "sends"})
        QVERIFY2(db.hasTable(QString::fromLatin1(table)), table);
    QVERIFY(db.hasIndex(QStringLiteral("MobileID")));
    QVERIFY(db.fieldNames(QStringLiteral("customers")).contains(QStringLiteral("variable3")));
    // The queue works as on a file: Greek order, Access patterns, TRUE/FALSE.
    QVERIFY(db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, ?, 1)"),
                       {QStringLiteral("Ωραιόπουλος"), QStringLiteral("+306971111111")}));
    QVERIFY(db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, ?, 1)"),
                       {QStringLiteral("άλφα"), QStringLiteral("+306992222222")}));
    QVERIFY(db.lastInsertId() > 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT CUSTOMERNAME FROM customers ORDER BY CUSTOMERNAME")).toString(),
             QStringLiteral("άλφα"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM customers WHERE CUSTOMERNAME LIKE ?"), {"ΩΡΑΙΟ*"}).toInt(),
             1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM customers WHERE mobile LIKE '+3069[79]#*'")).toInt(), 2);
}

void TestServer::lostConnectionIsToldOnceAndTheNextCallReconnects()
{
    QVERIFY(!schema::ensureDefaultDatabase());
    Database db(folders::defaultDatabase());
    QVERIFY(db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Πελάτες')")));
    // The server ends this desk's session, as a restart of the server does.
    const QString pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    QVERIFY(testing::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));

    QVERIFY(!db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Άλλοι')")));
    QCOMPARE(db.lastError().number, ServerError::ConnectionFailed);
    QVERIFY2(db.lastError().description.contains(QStringLiteral("χάθηκε")), qPrintable(db.lastError().description));
    // The next action connects again; the row of the failed one was not written, the first is kept.
    QVERIFY2(db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Άλλοι')")),
             qPrintable(db.lastError().text()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM groups")).toInt(), 2);
}

void TestServer::onlyOneDeskClaimsARow()
{
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    Database deskA(folders::defaultDatabase());
    QVERIFY(deskA.execute(QStringLiteral("INSERT INTO MESSAGES (PHONE, SENTED) VALUES ('+306971111111', FALSE)")));
    const int id = int(deskA.lastInsertId());
    {
        // Desk A's claim is still uncommitted when desk B asks: B does not wait, and does not get it.
        Transaction work(deskA);
        QCOMPARE(inflight::claim(deskA, id), std::optional<bool>(true));
        std::optional<bool> claimedByB;
        std::thread b([&] {
            Database deskB(folders::defaultDatabase()); // a connection belongs to its thread
            claimedByB = inflight::claim(deskB, id);
        });
        b.join();
        QCOMPARE(claimedByB, std::optional<bool>(false));
        QVERIFY(work.commit());
    }
    // A sent row is no one's to claim.
    QVERIFY(deskA.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=TRUE, InFlight=FALSE WHERE MESSAGEID=?"), {id}));
    Database deskB(folders::defaultDatabase());
    QCOMPARE(inflight::claim(deskB, id), std::optional<bool>(false));
}

void TestServer::secondSaveOfOneCustomerIsToldTheRecordChanged()
{
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    Database deskA(folders::defaultDatabase());
    Database deskB(folders::defaultDatabase());
    QVERIFY(deskA.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, ?, 1)"),
                          {QStringLiteral("Νίκος"), QStringLiteral("+306971111111")}));
    RecordSet a(deskA, QStringLiteral("customers"), {}, RecordSet::Rows::OnDemand);
    RecordSet b(deskB, QStringLiteral("customers"), {}, RecordSet::Rows::OnDemand);
    QCOMPARE(a.value("mobile").toString(), QStringLiteral("+306971111111"));
    QCOMPARE(b.value("mobile").toString(), QStringLiteral("+306971111111"));

    QVERIFY(a.edit());
    QVERIFY(a.setValue("mobile", "+306972222222"));
    QVERIFY2(a.save(), qPrintable(a.lastError().text()));

    QVERIFY(b.edit());
    QVERIFY(b.setValue("CUSTOMERNAME", "Νικόλαος"));
    QVERIFY(!b.save());
    QCOMPARE(b.lastError().number, ServerError::RecordChanged);
    // Nothing was overwritten, and desk B now shows the row as desk A saved it.
    QCOMPARE(b.value("mobile").toString(), QStringLiteral("+306972222222"));
    QCOMPARE(deskA.scalar(QStringLiteral("SELECT CUSTOMERNAME FROM customers")).toString(), QStringLiteral("Νίκος"));
    // Saved again from what it now shows, the change goes in.
    QVERIFY(b.edit());
    QVERIFY(b.setValue("CUSTOMERNAME", "Νικόλαος"));
    QVERIFY2(b.save(), qPrintable(b.lastError().text()));
    QCOMPARE(deskA.scalar(QStringLiteral("SELECT CUSTOMERNAME FROM customers")).toString(),
             QStringLiteral("Νικόλαος"));
}

void TestServer::movingThePhoneBookTwiceCopiesItOnce()
{
    // The desk's own file, made and filled as the program does.
    folders::setDefaultDatabase(QString());
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    Database file(folders::localDatabase());
    const QStringList fill = {
        "INSERT INTO groups (GroupName) VALUES ('Πελάτες')",
        "INSERT INTO groups (GroupName) VALUES ('Προμηθευτές')",
        "INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1) VALUES ('Νίκος', '+306971111111', 1, '10%')",
        "INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Σοφία', '+306992222222', 2)",
        "INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Ελένη', '+306943333333', 2)",
        "INSERT INTO sends (SendTime, SMSFrom, MESSAGE) VALUES ('2026-12-01T10:00:00', 'Shop', 'Γεια')",
        "INSERT INTO MESSAGES (MDATE, CUSTOMERID, PHONE, MESSAGE, SENTED, Msgid, SendID) VALUES "
        "('2026-12-01T10:00:00', 1, '+306971111111', 'Γεια', TRUE, 'id-1', 1)",
        "INSERT INTO MESSAGES (MDATE, CUSTOMERID, PHONE, SENTED) VALUES ('2026-12-20T09:00:00', 2, '+306992222222', "
        "FALSE)",
        "INSERT INTO OptOut (Phone, Added) VALUES ('+306943333333', '2026-12-02T08:00:00')",
    };
    for (const QString &statement : fill)
        QVERIFY2(file.execute(statement), qPrintable(statement + ": " + file.lastError().text()));

    // The server knows one of the groups and one of the customers already (another desk's number).
    folders::setDefaultDatabase(m_server->location().text());
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    Database server(folders::defaultDatabase());
    QVERIFY(server.execute("INSERT INTO groups (GroupName) VALUES ('ΠΕΛΆΤΕΣ')"));
    QVERIFY(server.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Ν. Π.', '6992222222', 1)"));

    AppError error;
    const std::optional<servermove::Counts> first = servermove::copyPhoneBook(file, server, &error);
    QVERIFY2(first, qPrintable(error.text()));
    QCOMPARE(first->groups, 1);
    QCOMPARE(first->customers, 2);
    QCOMPARE(first->variables, 1);
    QCOMPARE(first->sent, 1);
    QCOMPARE(first->queued, 1);
    QCOMPARE(first->optOut, 1);
    QVERIFY(servermove::summary(*first).contains(QStringLiteral("Πελάτες: 2 (με μεταβλητές: 1)")));
    // Copied customers land in the server's group of the same name, and sent rows keep their send.
    QCOMPARE(server.scalar("SELECT count(*) FROM customers c, groups g WHERE c.groupID = g.GroupID AND "
                           "g.GroupName = 'Προμηθευτές'")
                 .toInt(),
             1);
    QCOMPARE(server.scalar("SELECT s.SMSFrom FROM MESSAGES m, sends s WHERE m.SendID = s.SendID").toString(),
             QStringLiteral("Shop"));

    const std::optional<servermove::Counts> again = servermove::copyPhoneBook(file, server, &error);
    QVERIFY2(again, qPrintable(error.text()));
    QCOMPARE(again->customers + again->groups + again->sent + again->queued + again->optOut, 0);
    QCOMPARE(server.scalar("SELECT count(*) FROM customers").toInt(), 3);
    QCOMPARE(server.scalar("SELECT count(*) FROM MESSAGES").toInt(), 2);

    // A failure part-way leaves the server as it was.
    QVERIFY(file.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Νέος', '+306945555555', 1)"));
    QVERIFY(server.execute("ALTER TABLE OptOut RENAME TO OptOutGone"));
    QVERIFY(!servermove::copyPhoneBook(file, server, &error));
    QCOMPARE(server.scalar("SELECT count(*) FROM customers").toInt(), 3);
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
