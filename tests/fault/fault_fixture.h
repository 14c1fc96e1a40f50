#pragma once

#include "app/gateway/programstate.h"
#include "app/sending/notification.h"
#include "app/sending/send_run.h"
#include "app/storage/database.h"
#include "app/storage/settings.h"
#include "sending/send_run_fixture.h"

#include <QDate>
#include <QSet>
#include <QtTest>

namespace orv::fault {

// Queues `count` rows of distinct Cosmote numbers in one transaction.
inline void queueRows(Database &db, int count)
{
    Transaction work(db);
    for (int i = 0; i < count; ++i) {
        QVERIFY(db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                                          "VALUES (?, 0, ?, ?, FALSE)"),
                           {QDate(2026, 3, 1), QStringLiteral("Πελάτης %1").arg(i),
                            QStringLiteral("+30697%1").arg(i, 7, 10, QLatin1Char('0'))}));
    }
    QVERIFY(work.commit());
}

// What a send run left in MESSAGES.
struct RunOutcome
{
    int rows = 0;
    int sent = 0;        // SENTED true
    int queued = 0;      // SENTED false
    int distinctIds = 0; // distinct non-empty Msgid of the sent rows
};

inline RunOutcome outcomeOf(Database &db)
{
    RunOutcome outcome;
    QSet<QString> ids;
    QSqlQuery query = db.query(QStringLiteral("SELECT SENTED, Msgid FROM MESSAGES"));
    while (query.next()) {
        ++outcome.rows;
        if (query.value(0).toBool()) {
            ++outcome.sent;
            if (!query.value(1).toString().trimmed().isEmpty())
                ids.insert(query.value(1).toString());
        } else {
            ++outcome.queued;
        }
    }
    outcome.distinctIds = int(ids.size());
    return outcome;
}

// The account and flags a send run needs against the sandbox's demo account, with a balance
// that never stops the run.
inline void prepareAccount()
{
    SaveSetting(keys::StartUp, keys::Username, QStringLiteral("demo"));
    SaveSetting(keys::StartUp, keys::Password, QStringLiteral("demo"));
    state::Balance = 1e9;
    state::PriceCosmote = 0.03f;
    state::TimGr = QStringLiteral("NAI");
    state::NotifyAsked = true; // no end-of-run notification offer
}

inline SendRun::Inputs runInputs()
{
    SendRun::Inputs in;
    in.sender = QStringLiteral("Shop");
    in.message = QStringLiteral("Γεια σου |ΟΝΟΜΑ|");
    in.date = QDate(2026, 3, 5);
    in.hour = QStringLiteral("09");
    in.minute = QStringLiteral("00");
    return in;
}

} // namespace orv::fault
