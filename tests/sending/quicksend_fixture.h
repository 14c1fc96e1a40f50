#pragma once

#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "gateway/sandbox.h"

#include <QFile>
#include <QSqlRecord>
#include <QtTest>

namespace orv::testing {

// The program's own database with every table of the start-up upgrade, fresh for each test.
inline void freshDefaultDatabase()
{
    QFile::remove(folders::defaultDatabase());
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
}

// The demo account of the sandbox as the stored sign-in, with the vendor's web host pointing at it.
inline void signInTo(const Sandbox &sandbox)
{
    QVERIFY2(sandbox.started, qPrintable(sandbox.gateway->errorString()));
    SaveSetting(keys::StartUp, keys::Username, QStringLiteral("demo"));
    SaveSetting(keys::StartUp, keys::Password, QStringLiteral("demo"));
    SaveSetting(keys::StartUp, keys::WebHost, sandbox.gateway->host());
}

// A host on which nothing listens: every connection is refused at once.
inline const QString ClosedHost = QStringLiteral("127.0.0.1:1");

// The rows of a query as "a|b|c" texts.
inline QStringList rowsOf(const QString &statement, const QString &path = folders::defaultDatabase())
{
    Database db(path);
    QStringList rows;
    QSqlQuery query = db.query(statement);
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields.append(query.value(i).toString());
        rows.append(fields.join(u'|'));
    }
    return rows;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace orv::testing
