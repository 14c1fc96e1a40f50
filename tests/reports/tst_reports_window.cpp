/*
 * Drives the reports window as a user would and compares what the grid, the panel, the dialogs and
 * the database hold afterwards. A test first fills a fresh database, then builds the window, which
 * reads its lists while loading, and then chooses filters or clicks buttons found by object name.
 * Answers to dialogs are queued before the click that raises them; without one a dialog gives its
 * default answer. Status checks talk to a local gateway sandbox that must be running before
 * messages are sent through it, and its request log shows how often it was asked.
 */
#include "app/reports/reports_window.h"
#include "app/reports/status_run.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/net/http.h"
#include "common/ui/desktop.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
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
    // A QVariant, so that a row can have a null status, as a message still waiting to be sent
    // does; QVariant() stores that null.
    QVariant status;
    QString sender;
};

// The data folder's SMS.MDB, made and upgraded as at start-up, with the given rows.
class Fixture
{
public:
    // The order counts: the old file goes first so that no rows survive from an earlier test, then
    // the database is made and upgraded, and only then opened here. The window is not given this
    // connection, so both sides meet in the file in the data folder.
    Fixture()
    {
        QFile::remove(folders::defaultDatabase());
        QVERIFY(!schema::ensureDefaultDatabase());
        schema::runStartUpUpgrade();
        QVERIFY(m_db.open(folders::defaultDatabase()));
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QVERIFY2(m_db.execute(sql, values), qPrintable(sql));
    }
    // Date, customer and message text are the same for every row; tests tell rows apart by phone,
    // id, status and sender. The values are bound as parameters, so a sender such as O'Brien needs
    // no quoting.
    void addMessage(const Message &m)
    {
        exec("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, SMSFrom) "
             "VALUES (?, 1, 'Πελάτης', ?, 'Γεια', ?, ?, ?, ?)",
             {QDate(2026, 12, 20), m.phone, m.sent, m.msgid, m.status, m.sender});
    }
    void addCustomer(const QString &mobile)
    {
        exec("INSERT INTO customers (CUSTOMERNAME, mobile) VALUES ('x', ?)", {mobile});
    }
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

// Returns one field of all rows, top to bottom. The display role gives what the user sees, such as
// the Greek word for a status, and Qt::EditRole the stored word.
QStringList column(const frmAnafores &window, int field, int role = Qt::DisplayRole)
{
    QAbstractItemModel *model = list(window);
    // The model reads its rows in portions, so without this loop a long list would be compared
    // only in part. It leaves all rows loaded, so a test about rows not yet fetched must not call
    // this function.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, field).data(role).toString();
    return values;
}

void choose(frmAnafores &window, const char *combo, const QString &text)
{
    auto *box = window.findChild<QComboBox *>(QString::fromLatin1(combo));
    // A status is chosen by its stored word; the box shows it in Greek.
    const int index = box->findText(text) >= 0 ? box->findText(text) : box->findData(text);
    QVERIFY(index >= 0);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand. That also works when the entry was already the current
    // one.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void click(frmAnafores &window, const char *name)
{
    // A status check runs as a job: wait for its end.
    auto *check = window.findChild<reports::StatusCheckRun *>();
    // The spy is set up before the click so that an end arriving early is not missed. If the job
    // is over, or was never started because the question got a No, isRunning is false and there is
    // nothing to wait for.
    QSignalSpy finished(check, &reports::StatusCheckRun::finished);
    window.findChild<QPushButton *>(QString::fromLatin1(name))->click();
    if (check && check->isRunning())
        QVERIFY(finished.wait(30000));
}

// Sends one message through the sandbox and returns the id it answered with ("ID=<id>").
QString sendThrough(const Sandbox &sandbox, const QString &digits)
{
    const net::Reply reply =
        net::get(sandbox.url("/sms/halberd.asp?Userid=demo&Password=demo&From=Shop&Message=Hi&To=" + digits));
    // An answer of ID=123 gives 123. Any other answer gives a null string, which a caller can look
    // for to see that a message was not taken.
    return reply.body.startsWith("ID=") ? QString::fromLatin1(reply.body.mid(3)) : QString();
}

int statusRequests(const Sandbox &sandbox)
{
    return int(sandbox.log().filter("/sms/viewstatus.asp").size());
}

// The status the sandbox gives a delivered message: one in seven of its ids fails.
QString finalStatus(const QString &id)
{
    // Id 14 gives Failed and 15 gives Delivered. A text that is not a number converts to 0, which
    // divides by 7 as well and gives Failed.
    return id.toLongLong() % 7 == 0 ? QStringLiteral("Failed") : QStringLiteral("Delivered");
}

// Positions in the message list, counted from 0 with the hidden fields included. The lookup list
// has its own order, with the phone in 3.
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
    void statusCheckWritesRepliesAndCounts();
    void statusCheckKeepsStatusWhenRequestFails();
    void statusCheckStopsOnceWhenTheGatewayIsGone();
    void statusCheckOfEmptyListShowsOnlyFinalMessage();
    void statusCheckRunTwiceAsksAgain();
    void exportsTakeRowsTheGridHasNotFetched();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

// Installs the dialog recorder anew for each test, so no answer or message has to be carried over.
// There is no cleanup slot: a test that replaces something else must put it back itself.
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
    // Three messages but two senders: a name is listed once, and in alphabetical order, so Anna
    // comes before Shop although she was added last.
    QCOMPARE(senders->count(), 2);
    QCOMPARE(senders->itemText(0), QStringLiteral("Anna"));
    QCOMPARE(statuses->count(), 3); // the empty status of the queued row, then the words
    QCOMPARE(statuses->itemText(1), QStringLiteral("Παραδόθηκε")); // shown in Greek, filtered by the stored word
    QCOMPARE(statuses->itemData(1).toString(), QStringLiteral("Delivered"));
    QCOMPARE(column(window, kStatus), QStringList({"Στάλθηκε", "Παραδόθηκε"}));

    auto *grid = window.findChild<QTableView *>("MSFlexGrid1");
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Όνομα"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CUSTOMERID"));
    QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Msgid"));
    for (int hidden : {0, 2, 6, 9, 10, 11})
        QVERIFY2(grid->isColumnHidden(hidden), qPrintable(QString::number(hidden)));
    QVERIFY(!grid->isColumnHidden(kStatus));
    // The send run's in-flight mark is not part of the log.
    bool markHidden = false;
    // The column is looked up by its header and not by a number, and markHidden stays false if no
    // such column exists, so the test fails in that case too.
    for (int section = 0; section < model->columnCount(); ++section) {
        if (model->headerData(section, Qt::Horizontal).toString() == QStringLiteral("InFlight"))
            markHidden = grid->isColumnHidden(section);
    }
    QVERIFY(markHidden);
    // A whole number and a usual name fit their columns in the grid's font.
    QVERIFY(grid->columnWidth(4) > grid->fontMetrics().horizontalAdvance("+306971111111"));
    QVERIFY(grid->columnWidth(1) > grid->fontMetrics().horizontalAdvance("20/12/2026"));
    QVERIFY(grid->columnWidth(3) > grid->fontMetrics().horizontalAdvance("Γιώργος Παπαδόπουλος"));
    QVERIFY(grid->horizontalHeader()->sectionSize(5) > grid->horizontalHeader()->sectionSize(4)); // the message
    QVERIFY(grid->horizontalHeader()->sectionSize(5) > grid->horizontalHeader()->sectionSize(3)); // is the widest
}

void TestReportsWindow::filtersTakeTypedTextAsParameter()
{
    Fixture db;
    // The apostrophe would end a quoted text in SQL, so this sender is found only if the filter
    // passes the name as a value. The second row differs in not being sent, which separates the
    // two filters.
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
    // The times lie on 30 December 1899, day zero of Access dates, so the grid shows the time
    // alone. The older row is inserted first, so the newest-first order checked below cannot come
    // from the order of insertion.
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
    QCOMPARE(question.text,
             QStringLiteral("Η συγκεκριμένη ενέργεια θα διαγράψει απο την βάση δεδομένων τα τηλέφωνα που "
                            "έχουν στο Status την κατάσταση: Απέτυχε Θέλετε να συνεχίσετε;"));
    QCOMPARE(question.icon, Dialogs::Icon::Critical);
    QCOMPARE(question.defaultAnswer, Dialogs::Answer::No);
    // The count is of phone book entries, not messages. The list holds three failed messages to
    // two numbers; one number is in the phone book twice and the other not at all, which makes 2.
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εργασία τελείωσε επιτυχώς. Διαγράφηκαν 2 εγγραφές"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customers"), 1);
    // The title keeps the last number worked on, even though the phone book had no entry for it.
    QCOMPARE(window.windowTitle(), QStringLiteral("Διαγραφή του +306979999999"));
    // Only customers are deleted: the three failed messages are still in the list.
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
    // Records the request to end the program, so the test can check that a No sends none and that
    // a Yes sends exactly one.
    QSignalSpy ending(&window, &frmAnafores::programEnding);
    m_dialogs->answer(Dialogs::Answer::No);
    click(window, "Label15");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES"), 2);
    QCOMPARE(ending.count(), 0);

    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Label15");
    // The recorder still holds the box of the first click, so entry 0 is the question that was
    // answered with No.
    QCOMPARE(m_dialogs->shown()[0].message.text, QStringLiteral("Θέλετε να διαγραφούν τα απεσταλμένα μηνύματα;"));
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Τα απεσταλμένα μηνύματα διαγράφτηκαν. Η εφαρμογή πρέπει να κλείσει για την ενημέρωση"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES"), 1);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE"), 1);
    QCOMPARE(ending.count(), 1);
}

void TestReportsWindow::statusCheckWritesRepliesAndCounts()
{
    sim::Options options;
    // With no delay a message has its final status by the time it is asked for, so the result can
    // be worked out from its id.
    options.deliverySeconds = 0;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    QStringList ids;
    for (const char *digits : {"306971111111", "306972222222", "306973333333", "306974444444"})
        ids << sendThrough(sandbox, QString::fromLatin1(digits));
    QVERIFY(!ids.contains(QString()));

    Fixture db;
    db.addMessage({"+306971111111", true, ids[0], "Sent", "Shop"});                     // by id
    db.addMessage({"+306972222222", true, " " + ids[1] + "\r\n", "Undefined", "Shop"}); // by cleaned id
    db.addMessage({"+306973333333", true, ids[2], "Άγνωστο", "Shop"});                  // by id and number
    db.addMessage({"+306974444444", true, ids[3], "Unknown", "Shop"});                  // by id and number
    db.addMessage({"+306975555555", true, "1", "Success", "Shop"});                     // final
    db.addMessage({"+306976666666", true, "2", QVariant(), "Shop"});                    // no status
    frmAnafores window;
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command1");

    const Dialogs::Message question = m_dialogs->shown()[0].message;
    QCOMPARE(question.icon, Dialogs::Icon::Information);
    QCOMPARE(question.defaultAnswer, Dialogs::Answer::No);
    QCOMPARE(m_dialogs->shown().size(), 2);
    QCOMPARE(
        m_dialogs->last().message.text,
        QStringLiteral("Ο έλεγχος τελείωσε. Κοιτάξτε την τελευταία στήλη για να δείτε την κατάσταση των μηνυμάτων"));
    // The sandbox logs a request after answering it, from its own thread: give a loaded machine time.
    QTRY_COMPARE_WITH_TIMEOUT(statusRequests(sandbox), 4, 20000);
    // Four rows take the sandbox's final word for their id. The last two keep what they had, a
    // final status and a null that reads as an empty text, which is why only four requests were
    // logged.
    const QStringList expected{finalStatus(ids[0]), finalStatus(ids[1]), finalStatus(ids[2]),
                               finalStatus(ids[3]), "Success",           ""};
    QCOMPARE(column(window, kStatus, Qt::EditRole), expected);
    auto *filter = window.findChild<QComboBox *>("DBCombo2");
    for (const QString &status : expected) // the status filter is refilled after the check
        QVERIFY2(filter->findData(status) >= 0, qPrintable(status));
    // Failures are counted as failures, as the sends view counts them; the row without a status is unknown.
    const int failed = int(expected.count("Failed"));
    // Of the 6 rows one has no status, which leaves 5 to share out. If one of the four ids is a
    // multiple of 7, the panel reads 4 delivered and 1 failed; the Success row counts as
    // delivered.
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 6 | Παραδόθηκαν : %1 | Απέτυχαν : %2 | Σε αναμονή : 0 | "
                                           "Άγνωστη κατάσταση : 1")
                                .arg(5 - failed)
                                .arg(failed));
    QVERIFY(!window.findChild<QProgressBar *>("ProgressBar1")->isVisible());
}

void TestReportsWindow::statusCheckKeepsStatusWhenRequestFails()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    const QString id = sendThrough(sandbox, "306971111111");
    // Set only after the message has gone through, since with every request failing the send would
    // get no id either.
    sandbox.gateway->setFailRate(1.0);
    Fixture db;
    db.addMessage({"+306971111111", true, id, "Queued", "Shop"});
    db.addMessage({"+306972222222", true, id, "Sent", "Shop"});
    frmAnafores window;
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command1");

    QCOMPARE(m_dialogs->shown().size(), 4); // question, one error per record, the final message
    for (int box : {1, 2}) {
        QCOMPARE(m_dialogs->shown()[box].message.icon, Dialogs::Icon::Question);
        QVERIFY(m_dialogs->shown()[box].message.text.startsWith("500 - "));
    }
    QCOMPARE(column(window, kStatus, Qt::EditRole), QStringList({"Queued", "Sent"}));
    // Both rows keep their old status, and Queued and Sent both count as pending: hence 2 there
    // and 0 elsewhere.
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 2 | Παραδόθηκαν : 0 | Απέτυχαν : 0 | Σε αναμονή : 2 | "
                                           "Άγνωστη κατάσταση : 0"));
}

void TestReportsWindow::statusCheckStopsOnceWhenTheGatewayIsGone()
{
    // Held by pointer so that the gateway can be shut down in the middle of the test, after it has
    // given out an id.
    auto sandbox = std::make_unique<Sandbox>();
    QVERIFY(sandbox->started);
    const QString id = sendThrough(*sandbox, "306971111111");
    sandbox.reset(); // nothing answers any more
    Fixture db;
    for (const char *phone : {"+306971111111", "+306972222222", "+306973333333"})
        db.addMessage({phone, true, id, "Queued", "Shop"});
    db.addMessage({"+306974444444", true, id, "Delivered", "Shop"});
    frmAnafores window;
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command1");

    // The question, then one message instead of one error per record and the final message.
    QCOMPARE(m_dialogs->shown().size(), 2);
    // The total is 3 and not 4 because the Delivered row is final and would not be asked about;
    // the 0 fits that no request got an answer.
    QCOMPARE(m_dialogs->shown()[1].message.text, reports::statusCheckStoppedMessage(0, 3));
    QCOMPARE(column(window, kStatus, Qt::EditRole), QStringList({"Queued", "Queued", "Queued", "Delivered"}));
}

void TestReportsWindow::statusCheckOfEmptyListShowsOnlyFinalMessage()
{
    Sandbox sandbox;
    Fixture db;
    frmAnafores window;
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command1");
    QCOMPARE(m_dialogs->shown().size(), 2);
    QCOMPARE(statusRequests(sandbox), 0);
    QCOMPARE(panel(window), QStringLiteral("Εγγραφές : 0 | Παραδόθηκαν : 0 | Απέτυχαν : 0 | Σε αναμονή : 0 | "
                                           "Άγνωστη κατάσταση : 0"));

    // Forgets the boxes of the first run, so the count below covers the second click alone.
    m_dialogs->clear();
    click(window, "Command1"); // No, the default answer, stops before anything happens
    QCOMPARE(m_dialogs->shown().size(), 1);
}

void TestReportsWindow::statusCheckRunTwiceAsksAgain()
{
    sim::Options options;
    // An hour's delay keeps the message undelivered through both runs, so the sandbox answers
    // Queued each time.
    options.deliverySeconds = 3600;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    const QString id = sendThrough(sandbox, "306971111111");
    Fixture db;
    db.addMessage({"+306971111111", true, id, "Sent", "Shop"});
    frmAnafores window;
    // The first run turns Sent into Queued. As that is not a final status the second run must ask
    // again, so the log holds as many requests as there have been runs.
    for (int run = 1; run <= 2; ++run) {
        m_dialogs->answer(Dialogs::Answer::Yes);
        click(window, "Command1");
        QTRY_COMPARE_WITH_TIMEOUT(statusRequests(sandbox), run, 20000); // logged after the answer
        QCOMPARE(column(window, kStatus, Qt::EditRole), QStringList{"Queued"});
    }
}

// Runs an entry of the list's pop-up menu, as a right click on the grid and a click on the entry do.
void chooseFromListMenu(frmAnafores &window, const QString &entry)
{
    bool chosen = false;
    // Set up before the signal is sent because the menu holds up the code below in an event loop
    // of its own; the timer fires inside that loop. The captures by reference depend on this, as
    // the variables must still exist when it runs.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Closed first, so the menu is no longer the active popup while the entry does its work.
        menu->close();
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                chosen = true;
                action->trigger();
            }
        }
    });
    Q_EMIT window.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"))->customContextMenuRequested(QPoint(5, 5));
    // Fails when the menu never opened or has no entry with that text; either would otherwise pass
    // without a word.
    QVERIFY(chosen);
}

void TestReportsWindow::exportsTakeRowsTheGridHasNotFetched()
{
    Fixture db;
    constexpr int rows = 600; // more than the grid reads before it is scrolled
    // The row number, padded to 7 digits, completes the phone: row 599 gives +306970000599 with id
    // 599. At 13 characters it leaves one blank before the id in the text report.
    for (int i = 0; i < rows; ++i)
        db.addMessage({QStringLiteral("+30697%1").arg(i, 7, 10, QChar(u'0')), true, QString::number(i), "Sent", "Shop"});
    RecordingDesktop *desktop = RecordingDesktop::install();
    frmAnafores window;
    // Makes sure the test has a point: if the grid had loaded all 600 rows, an export reading from
    // it would pass as well.
    QVERIFY(list(window)->rowCount() < rows);

    chooseFromListMenu(window, QStringLiteral("Εξαγωγή λίστας σε σημειωματάριο"));
    QFile report(folders::dataFile(QStringLiteral("report.txt")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    // Every row ends in a line break, so splitting there gives 600 lines and an empty piece at the
    // end, 601 in all.
    QCOMPARE(lines.size(), rows + 1); // the last line end closes the last row
    QVERIFY(lines[rows - 1].startsWith("+306970000599 599"));
    // The status as the grid shows it, in the Greek code page.
    QVERIFY(lines[rows - 1].trimmed().endsWith(codepage::toWindows1253(QStringLiteral("Στάλθηκε"))));

    chooseFromListMenu(window, QStringLiteral("Εξαγωγή λίστας σε Excel"));
    // The text report was opened first and the workbook second, so the workbook is entry 1.
    QCOMPARE(desktop->opened.size(), 2);
    QVERIFY(desktop->opened[1].endsWith(".xlsx"));
    QVERIFY(QFileInfo(desktop->opened[1]).size() > 0);
    QFile::remove(desktop->opened[1]);
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(list(window)->rowCount() < rows); // read from the database, not piled up in the grid
    // Takes the recorder out again, as no cleanup slot does it for the tests of this class.
    Desktop::install(nullptr);
}

QTEST_MAIN(TestReportsWindow)
#include "tst_reports_window.moc"
