#include "app/reports/reports_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace orv;

namespace {

struct Message
{
    QString phone;
    bool sent;
    QString msgid;
    QVariant status;
    QString sender;
};

// The data folder's SMS.MDB, made and upgraded as at start-up, with the given rows.
class Fixture
{
public:
    Fixture()
    {
        QFile::remove(folders::defaultDatabase());
        QVERIFY(!schema::ensureDefaultDatabase());
        schema::runStartUpUpgrade();
        QVERIFY(m_db.open(folders::defaultDatabase()));
    }

    void exec(const QString &sql, const QVariantList &values = {}) { QVERIFY2(m_db.execute(sql, values), qPrintable(sql)); }
    void addMessage(const Message &m)
    {
        exec("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, SMSFrom) "
             "VALUES (?, 1, 'Πελάτης', ?, 'Γεια', ?, ?, ?, ?)",
             {QDate(2026, 12, 20), m.phone, m.sent, m.msgid, m.status, m.sender});
    }
    void addCustomer(const QString &mobile) { exec("INSERT INTO customers (CUSTOMERNAME, mobile) VALUES ('x', ?)", {mobile}); }
    int scalar(const QString &sql) { return m_db.scalar(sql).toInt(); }

private:
    Database m_db;
};

QString panel(const frmAnafores &window)
{
    return window.findChild<QLabel *>(QStringLiteral("Panel2"))->text();
}

QAbstractItemModel *list(const frmAnafores &window)
{
    return window.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"))->model();
}

QStringList column(const frmAnafores &window, int field)
{
    QAbstractItemModel *model = list(window);
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, field).data().toString();
    return values;
}

void choose(frmAnafores &window, const char *combo, const QString &text)
{
    auto *box = window.findChild<QComboBox *>(QString::fromLatin1(combo));
    const int index = box->findText(text);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void click(frmAnafores &window, const char *name)
{
    window.findChild<QPushButton *>(QString::fromLatin1(name))->click();
}

constexpr int kPhone = 4;
constexpr int kStatus = 8;

} // namespace

class TestReportsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loadShowsSentLogAndPickLists();
    void filtersTakeTypedTextAsParameter();
    void hlrViewKeepsColumnWidths();
    void deleteByStatusReportsCustomersDeleted();
    void deleteByStatusStopsOnNo();
    void clearingLogKeepsQueuedRowsAndEndsProgram();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestReportsWindow::init()
{
    m_dialogs = ScriptedDialogs::install();
}

void TestReportsWindow::loadShowsSentLogAndPickLists()
{
    Fixture db;
    db.addMessage({"+306971111111", true, "12", "Sent", "Shop"});
    db.addMessage({"+306972222222", false, "", QVariant(), "Shop"});
    db.addMessage({"+306973333333", true, "13", "Delivered", "Anna"});
    frmAnafores window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Αναφορές"));
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 2"));
    QCOMPARE(column(window, kPhone), QStringList({"+306971111111", "+306973333333"}));
    QCOMPARE(column(window, 1), QStringList({"20/12/2026", "20/12/2026"}));

    auto *senders = window.findChild<QComboBox *>("DBCombo1");
    auto *statuses = window.findChild<QComboBox *>("DBCombo2");
    QCOMPARE(senders->count(), 2);
    QCOMPARE(senders->itemText(0), QStringLiteral("Anna"));
    QCOMPARE(statuses->count(), 3); // the empty status of the queued row, then the words
    QCOMPARE(statuses->itemText(1), QStringLiteral("Delivered"));

    auto *grid = window.findChild<QTableView *>("MSFlexGrid1");
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Όνομα"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CUSTOMERID"));
    QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Msgid"));
    for (int hidden : {0, 2, 6, 9, 10, 11})
        QVERIFY2(grid->isColumnHidden(hidden), qPrintable(QString::number(hidden)));
    QVERIFY(!grid->isColumnHidden(kStatus));
    QVERIFY(grid->horizontalHeader()->sectionSize(5) > 3 * grid->horizontalHeader()->sectionSize(4));
}

void TestReportsWindow::filtersTakeTypedTextAsParameter()
{
    Fixture db;
    db.addMessage({"+306971111111", true, "1", "Failed", "O'Brien"});
    db.addMessage({"+306972222222", false, "2", "Failed", "O'Brien"});
    db.addMessage({"+306973333333", true, "3", "Sent", "Shop"});
    frmAnafores window;
    choose(window, "DBCombo1", "O'Brien");
    QCOMPARE(column(window, kPhone), QStringList{"+306971111111"}); // sent rows only
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 1"));
    choose(window, "DBCombo2", "Failed");
    QCOMPARE(column(window, kPhone), QStringList({"+306971111111", "+306972222222"})); // sent or not
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 2"));
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestReportsWindow::hlrViewKeepsColumnWidths()
{
    Fixture db;
    db.exec("INSERT INTO HLR (MyDate, MyTime, Phone, Ported, OldNetwork, NewNetwork, Country) VALUES "
            "('2026-12-19', '1899-12-30T10:15:00', '306971111111', 'NO', 'Cosmote', 'Cosmote', 'GR'), "
            "('2026-12-20', '1899-12-30T11:00:00', '306932222222', 'YES', 'Wind', 'Vodafone', 'GR')");
    frmAnafores window;
    click(window, "Command3");
    QCOMPARE(column(window, 3), QStringList({"306932222222", "306971111111"})); // newest first
    QCOMPARE(column(window, 2), QStringList({"11:00:00", "10:15:00"}));
    QCOMPARE(list(window)->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Phone"));
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 2"));
    QVERIFY(window.findChild<QTableView *>("MSFlexGrid1")->isColumnHidden(0));
}

void TestReportsWindow::deleteByStatusReportsCustomersDeleted()
{
    Fixture db;
    // Two messages to one number, one to a number not in the phone book; that number twice in it.
    db.addMessage({"+306971111111", true, "1", "Failed", "Shop"});
    db.addMessage({"+306971111111", true, "2", "Failed", "Shop"});
    db.addMessage({"+306979999999", true, "3", "Failed", "Shop"});
    db.addMessage({"+306972222222", true, "4", "Delivered", "Shop"});
    db.addCustomer("+306971111111");
    db.addCustomer("+306971111111");
    db.addCustomer("+306972222222");
    frmAnafores window;
    choose(window, "DBCombo2", "Failed");
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command2");

    QCOMPARE(m_dialogs->shown().size(), 2);
    const Dialogs::Message question = m_dialogs->shown()[0].message;
    QCOMPARE(question.text, QStringLiteral("Η συγκεκριμένη ενέργεια θα διαγράψει απο την βάση δεδομένων τα τηλέφωνα που "
                                           "έχουν στο Status την κατάσταση: Failed Θέλετε να συνεχίσετε;"));
    QCOMPARE(question.icon, Dialogs::Icon::Critical);
    QCOMPARE(question.defaultAnswer, Dialogs::Answer::No);
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εργασία τελείωσε επιτυχώς. Διαγράφηκαν 2 εγγραφές"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customers"), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Διαγραφή του +306979999999"));
    QCOMPARE(column(window, kPhone).size(), 3);
}

void TestReportsWindow::deleteByStatusStopsOnNo()
{
    Fixture db;
    db.addMessage({"+306971111111", true, "1", "Failed", "Shop"});
    db.addCustomer("+306971111111");
    frmAnafores window;
    choose(window, "DBCombo2", "Failed");
    click(window, "Command2"); // the default answer is No
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customers"), 1);
}

void TestReportsWindow::clearingLogKeepsQueuedRowsAndEndsProgram()
{
    Fixture db;
    db.addMessage({"+306971111111", true, "1", "Sent", "Shop"});
    db.addMessage({"+306972222222", false, "", QVariant(), "Shop"});
    frmAnafores window;
    QSignalSpy ending(&window, &frmAnafores::programEnding);
    m_dialogs->answer(Dialogs::Answer::No);
    click(window, "Label15");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES"), 2);
    QCOMPARE(ending.count(), 0);

    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Label15");
    QCOMPARE(m_dialogs->shown()[0].message.text, QStringLiteral("Θέλετε να διαγραφούν τα απεσταλμένα μηνύματα;"));
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Τα απεσταλμένα μηνύματα διαγράφτηκαν. Η εφαρμογή πρέπει να κλείσει για την ενημέρωση"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES"), 1);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE"), 1);
    QCOMPARE(ending.count(), 1);
}

QTEST_MAIN(TestReportsWindow)
#include "tst_reports_window.moc"
