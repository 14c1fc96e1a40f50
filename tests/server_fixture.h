#pragma once

#include "app/storage/database.h"
#include "app/storage/server_location.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <optional>

namespace orv::testing {

// The throwaway server's superuser login, from the file tests/pgserver/pg-test-server writes
// (ORVANTA_TEST_SERVER); nothing when the suite runs without the server fixture.
inline std::optional<ServerLocation> testServerAdmin()
{
    QFile file(QString::fromLocal8Bit(qgetenv("ORVANTA_TEST_SERVER")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    ServerLocation server;
    server.host = values.value(QStringLiteral("ORV_PG_HOST"));
    server.port = values.value(QStringLiteral("ORV_PG_PORT")).toInt();
    server.user = values.value(QStringLiteral("ORV_PG_USER"));
    server.password = values.value(QStringLiteral("ORV_PG_PASSWORD"));
    server.database = QStringLiteral("postgres");
    server.sslMode = QStringLiteral("disable");
    if (server.host.isEmpty() || server.port == 0)
        return std::nullopt;
    return server;
}

// Runs statements of the server's own as its superuser, outside any database the test uses.
inline bool adminExec(const QString &statement)
{
    const std::optional<ServerLocation> admin = testServerAdmin();
    if (!admin)
        return false;
    Database db;
    if (!db.open(*admin))
        return false;
    QSqlQuery query(db.connection());
    if (!query.exec(statement)) {
        qWarning() << statement << query.lastError().text();
        return false;
    }
    return true;
}

// A new, empty database on the test server, owned by the superuser, dropped at the end.
class ScratchServerDatabase final
{
public:
    ScratchServerDatabase()
    {
        const std::optional<ServerLocation> admin = testServerAdmin();
        if (!admin)
            return;
        const QString name =
            QStringLiteral("orv_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        if (!adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C.UTF-8'")
                           .arg(name)))
            return;
        m_location = *admin;
        m_location.database = name;
    }
    ~ScratchServerDatabase()
    {
        if (isValid())
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_location.database));
    }
    Q_DISABLE_COPY_MOVE(ScratchServerDatabase)

    bool isValid() const { return !m_location.database.isEmpty(); }
    // With the superuser's password; location().text() is what the settings hold.
    const ServerLocation &location() const { return m_location; }

private:
    ServerLocation m_location;
};

// Suites that run on both back ends: the same test object once on SQLite files and, when the
// test server is there, once more on the server. Tests ask onServer() to pick their database.
inline bool &serverPass()
{
    static bool onServer = false;
    return onServer;
}
inline bool onServer()
{
    return serverPass();
}

template <class Suite>
int runOnBothEngines(int argc, char **argv)
{
    Suite suite;
    int failed = QTest::qExec(&suite, argc, argv);
    if (testServerAdmin()) {
        serverPass() = true;
        failed += QTest::qExec(&suite, argc, argv);
    } else {
        qWarning("No test server (ORVANTA_TEST_SERVER): the server pass did not run");
        ++failed;
    }
    return failed;
}

} // namespace orv::testing

// QTEST_MAIN for a suite that runs on SQLite and then on the test server.
#define ORV_TEST_MAIN_BOTH_ENGINES(Suite)                                                                          \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        QApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return orv::testing::runOnBothEngines<Suite>(argc, argv);                                                  \
    }
