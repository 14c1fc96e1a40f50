/*
 * Takes name-day celebrants and a wish text through the wishes hooks and checks where they land:
 * the MESSAGES table, the send window, the sandbox gateway and the saved messages. The locale and
 * a fixed clock are set once, while the database and the scripted dialogs are renewed before each
 * test. Answers to dialogs are queued ahead of the call that asks, because the question comes up
 * inside that call. The sandbox test joins the steps in their working order: queue the celebrants,
 * preset the window, run it, then read the gateway's own database.
 */
#include "app/sending/message_text_edit.h"
#include "app/sending/send_window.h"
#include "app/phonebook/recipient_queue.h"
#include "app/gateway/programstate.h"
#include "app/sending/saved_messages.h"
#include "app/shell/wishes.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "tests/gateway/sandbox.h"
#include "tests/phonebook/phonebook_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

// The name-day wishes reaching the send queue and the send window.
class TestWishes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void celebrantsQueueAsTheRecipientTreeQueues_data();
    void celebrantsQueueAsTheRecipientTreeQueues();
    void sendWindowOpensWithTheWishesAndTheirMoment();
    void wishesRunThroughTheSandboxPersonalised();
    void wishesAreSavedAsASavedMessage();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestWishes::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    // The expected MDATE of 2026-04-23 comes from this clock, and 10:00 on the same day, used for
    // the wishes below, lies one hour ahead of it.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 4, 23), QTime(9, 0))));
}

void TestWishes::init()
{
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
}

void TestWishes::celebrantsQueueAsTheRecipientTreeQueues_data()
{
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::addColumn<int>("rows");
    // One old unsent row plus two celebrants makes 3 when the answer is No; Yes drops the old row
    // and leaves 2.
    QTest::newRow("keep the unsent rows") << Dialogs::Answer::No << 3;
    QTest::newRow("replace the unsent rows") << Dialogs::Answer::Yes << 2;
}

void TestWishes::celebrantsQueueAsTheRecipientTreeQueues()
{
    QFETCH(Dialogs::Answer, answer);
    QFETCH(int, rows);
    Database db(folders::defaultDatabase());
    // This unsent row, dated the day before the fixed clock, is what the question is about.
    QVERIFY(db.execute("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                       "VALUES ('2026-04-22', 0, 'Παλιός', '+306970000009', FALSE)"));
    // The first celebrant has three variables with an empty one in the middle, the second has none
    // at all, so both a gap and a missing list are covered.
    const QList<namedays::Celebrant> celebrants{
        {{"Γιώργος Αλεξίου", "+306970000001", {"α", "", "γ"}}, namedays::NameWord::First, "Γιώργος", "Γιώργος"},
        {{"Παπαδοπούλου Γεωργία", "+306970000002", {}}, namedays::NameWord::Last, "Γεωργία", "Γεωργία"}};
    // The answer has to be in place before queue() runs, since the question is asked during that
    // call.
    m_dialogs->answer(answer);
    QVERIFY(wishes::hooks({}).queue(nullptr, celebrants));
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->shown()[0].message.text, recipientqueue::UnsentQuestion);
    // No is the preselected answer, so confirming without reading keeps the unsent rows.
    QCOMPARE(m_dialogs->shown()[0].message.defaultAnswer, Dialogs::Answer::No);

    QSqlQuery queued = db.query("SELECT MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, Variable1, Variable2, Variable3 "
                                "FROM MESSAGES WHERE SENTED = FALSE ORDER BY MESSAGEID");
    QStringList found;
    while (queued.next()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields.append(queued.value(i).toString());
        found.append(fields.join('|'));
    }
    QCOMPARE(found.size(), rows);
    // Starting at rows - 2 takes the two newest rows: with 3 rows the old one at index 0 is passed
    // over, with 2 nothing is. An empty or absent variable is stored as a single space, hence "α|
    // |γ" for the first celebrant and three lone spaces for the second.
    QCOMPARE(found.mid(rows - 2), (QStringList{"2026-04-23|0|Γιώργος Αλεξίου|+306970000001|α| |γ",
                                               "2026-04-23|0|Παπαδοπούλου Γεωργία|+306970000002| | | "}));
}

void TestWishes::sendWindowOpensWithTheWishesAndTheirMoment()
{
    Form2 window;
    // A given moment selects Option12 and fills the date and the two combos, with minute 0 shown
    // as "00"; without a moment, as in the second window, Option11 is selected.
    wishes::presetSendWindow(window, "Χρόνια πολλά |ΟΝΟΜΑ|!", QDateTime(QDate(2026, 4, 23), QTime(10, 0)));
    QCOMPARE(window.Text2->text(), QStringLiteral("Χρόνια πολλά |ΟΝΟΜΑ|!"));
    QVERIFY(window.Option12->isChecked());
    QVERIFY(window.DTPicker2->isEnabled());
    QCOMPARE(window.DTPicker2->date(), QDate(2026, 4, 23));
    QCOMPARE(window.Combo1->currentText(), QStringLiteral("10"));
    QCOMPARE(window.Combo2->currentText(), QStringLiteral("00"));

    Form2 now;
    wishes::presetSendWindow(now, "Χρόνια πολλά!", std::nullopt);
    QCOMPARE(now.Text2->text(), QStringLiteral("Χρόνια πολλά!"));
    QVERIFY(now.Option11->isChecked());
}

void TestWishes::wishesRunThroughTheSandboxPersonalised()
{
    QTemporaryDir state;
    orv::sim::Options options;
    // The test reopens this file later to see what arrived. The temporary directory is declared
    // before the sandbox and so is destroyed after it.
    options.statePath = state.filePath("gateway.sqlite");
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    state::Balance = 10;
    const QList<namedays::Celebrant> celebrants{
        {{"Γιώργος Αλεξίου", "+306970000001", {}}, namedays::NameWord::First, "Γιώργος", "Γιώργος"},
        {{"Παπαδοπούλου, Γεωργία", "+306970000002", {}}, namedays::NameWord::Last, "Γεωργία", "Γεωργία"}};
    QVERIFY(wishes::hooks({}).queue(nullptr, celebrants));

    Form2 window;
    window.previewChoice->setChecked(false); // straight to the run
    window.Text1->setText("Shop");
    wishes::presetSendWindow(window, namedays::kWishesText, QDateTime(QDate(2026, 4, 23), QTime(10, 0)));
    // Queued ahead of the click, as the run asks while it is under way.
    for (int i = 0; i < 5; ++i)
        m_dialogs->answer(Dialogs::Answer::Yes); // the scheduled run's questions
    // The spy must be connected before the click starts the run; wait() then keeps the event loop
    // going for up to 30 seconds until the signal comes.
    QSignalSpy finished(window.run(), &SendRun::finished);
    window.Command3->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(sandbox.gateway->messageCount(), 2);

    // A connection name of its own keeps this one apart from the default connection.
    QSqlDatabase sent = QSqlDatabase::addDatabase("QSQLITE", "sent");
    sent.setDatabaseName(options.statePath);
    QVERIFY(sent.open());
    QSqlQuery messages(sent);
    QVERIFY(messages.exec("SELECT recipient, text, deliver_at FROM messages ORDER BY id"));
    QStringList found;
    while (messages.next())
        found.append(messages.value(0).toString() + "|" + messages.value(1).toString() + "|" +
                     messages.value(2).toString());
    QCOMPARE(found.size(), 2);
    // The greeting uses the vocative: Γιώργος arrives as Γιώργο, while Γεωργία keeps its form.
    QVERIFY2(found[0].contains("Χρόνια πολλά Γιώργο!"), qPrintable(found.join('\n')));
    QVERIFY2(found[1].contains("Χρόνια πολλά Γεωργία!"), qPrintable(found.join('\n')));
    // The moment preset in the window has travelled with the message as its delivery time.
    QVERIFY2(found[0].contains("10:00"), qPrintable(found.join('\n')));
}

void TestWishes::wishesAreSavedAsASavedMessage()
{
    // The saved message takes its sender from this setting, its title from the scripted input and
    // its text from the argument, with the |ΟΝΟΜΑ| marker left unfilled.
    SaveSetting(keys::StartUp, keys::Originator, "Shop");
    m_dialogs->answerInput(QStringLiteral("Ευχές"));
    wishes::hooks({}).saveMessage(nullptr, "Χρόνια πολλά |ΟΝΟΜΑ|!");
    Database db(folders::defaultDatabase());
    const QList<savedmessages::SavedMessage> saved = savedmessages::newestFirst(db);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].sender, QStringLiteral("Shop"));
    QCOMPARE(saved[0].text, QStringLiteral("Χρόνια πολλά |ΟΝΟΜΑ|!"));
    QCOMPARE(saved[0].title, QStringLiteral("Ευχές"));
}

QTEST_MAIN(TestWishes)
#include "tst_wishes.moc"
