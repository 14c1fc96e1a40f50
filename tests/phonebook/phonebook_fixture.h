#pragma once

#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QtTest>

#include <functional>

// A fresh default database with the program's full schema, and a few ways to fill it.
namespace fixture {

inline void freshDefaultDatabase()
{
    QFile::remove(orv::folders::defaultDatabase());
    QFile::remove(orv::folders::defaultDatabase() + QStringLiteral("-wal"));
    QFile::remove(orv::folders::defaultDatabase() + QStringLiteral("-shm"));
    orv::ScriptedDialogs::install();
    QVERIFY(!orv::schema::ensureDefaultDatabase());
    orv::schema::runStartUpUpgrade();
}

inline int addGroup(orv::Database &db, const QString &name)
{
    db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES (?)"), {name});
    return int(db.lastInsertId());
}

inline void addCustomer(orv::Database &db, const QString &name, const QString &mobile, const QVariant &groupId,
                        const QStringList &variables = {})
{
    db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1, Variable2, Variable3) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {name, mobile, groupId, variables.value(0), variables.value(1), variables.value(2)});
}

// Types text into a widget key by key, Greek letters included (QTest::keyClicks knows only ASCII).
inline void type(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Runs `step` on the modal window that the next call opens, once it is shown.
inline void onNextModal(std::function<void(QWidget *)> step)
{
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        step(modal);
    });
}

} // namespace fixture
