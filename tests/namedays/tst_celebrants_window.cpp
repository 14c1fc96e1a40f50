/*
 * Runs the window that lists the customers with a name day and hands their wishes on, against a
 * real database and the loaded name-day calendar. Each test starts from a fresh database, adds
 * customers, builds the window with hooks that write into a local record, then works the widgets
 * and checks the list model, the labels and the record. The clock stands still at 23 April 2026,
 * 9:00, so "today" is Saint George's day in every test. Message boxes are caught by scripted
 * dialogs and can be counted afterwards.
 */
#include "app/namedays/celebrant_list_model.h"
#include "app/namedays/celebrants_window.h"
#include "common/clock.h"
#include "tests/phonebook/phonebook_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace orv;
using namespace orv::namedays;

// The list of the customers who celebrate and the wishes it hands on.
class TestCelebrantsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void listsWhoCelebratesAllTickedWithTheSuggestedWishes();
    void otherDaysFollowTheCalendarOfTheirYear();
    void wishesGoToTheTickedCustomersWithAMobile();
    void nothingTickedQueuesNothing();
    void optedOutCelebrantsAreGreyedAndNeverTicked();
    void emptyPhoneBookSaysSo();
    void enterTicksNothingAndEscapeCloses();
    void customersGreetedTodayAreMarkedAndLeftUnticked();

private:
    // What the hooks were given. An empty moment means sending at once, and the counter shows how
    // often the send window was asked for.
    struct Recorded
    {
        QList<Celebrant> queued;
        QString text;
        std::optional<QDateTime> at;
        int opened = 0;
    };
    WishesHooks recordingHooks(Recorded &recorded);
    void addGeorges();

    // Loaded once and shared by all tests, unlike the database and the dialogs, which init renews.
    LoadedCalendar m_loaded;
    NameForms m_forms;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestCelebrantsWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    // The tests need both parts of this moment. Easter 2026 falls on 12 April, so George is kept
    // on the 23rd itself, and 9:00 leaves the suggested 10:00 still ahead.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 4, 23), QTime(9, 0))));
    m_loaded = loadCalendar();
    m_forms = loadNameForms();
}

void TestCelebrantsWindow::init()
{
    // Runs before every test; the exact row counts below hold only if no customers are left from
    // the test before.
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
}

// The hooks keep a reference to the record, so it must outlive the window; the tests declare it
// first for that reason of lifetime. The queue hook answers true, as for a successful queueing. No
// hook is set for saving the message or for today's sent numbers, so the save button stays
// disabled and no one counts as greeted.
WishesHooks TestCelebrantsWindow::recordingHooks(Recorded &recorded)
{
    WishesHooks hooks;
    hooks.queue = [&recorded](QWidget *, const QList<Celebrant> &celebrants) {
        recorded.queued = celebrants;
        return true;
    };
    hooks.openSendWindow = [&recorded](QWidget *, const QString &text, const std::optional<QDateTime> &at) {
        recorded.text = text;
        recorded.at = at;
        ++recorded.opened;
    };
    return hooks;
}

// Three of the four celebrate: Νίκος has George only in his surname and must not be listed.
// Giorgos Brown is listed but has no mobile, so he can be ticked yet never queued. In the window
// he is row 0, Γιώργος Αλεξίου row 1 and Γεωργία row 2, which is what the row numbers in the tests
// rely on.
void TestCelebrantsWindow::addGeorges()
{
    Database db(folders::defaultDatabase());
    fixture::addCustomer(db, "Γιώργος Αλεξίου", "+306970000001", 1, {"α"});
    fixture::addCustomer(db, "Παπαδοπούλου Γεωργία", "+306970000002", 1);
    fixture::addCustomer(db, "Giorgos Brown", "", 1);
    fixture::addCustomer(db, "Νίκος Γεωργίου", "+306970000004", 1);
}

void TestCelebrantsWindow::listsWhoCelebratesAllTickedWithTheSuggestedWishes()
{
    addGeorges();
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    CelebrantListModel *list = window.celebrants();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->tickedCount(), 3);
    QCOMPARE(list->celebrant(1).customer.name, QStringLiteral("Γιώργος Αλεξίου"));
    // The column explains the match: the surname comes first in this record, so the given name was
    // found in the last word.
    QCOMPARE(list->data(list->index(2, CelebrantListModel::HowColumn), Qt::DisplayRole).toString(),
             QStringLiteral("Τελευταία λέξη «Γεωργία» → Γεωργία (ίδιο όνομα)"));
    QCOMPARE(window.countLabel->text(), QStringLiteral("Γιορτάζουν 3 πελάτες σας · Επιλεγμένοι : 3"));
    QVERIFY(window.namesLabel->text().startsWith("Γεώργιος"));
    QCOMPARE(window.dayChoice->currentText(), QStringLiteral("Σήμερα"));
    QCOMPARE(window.messageBox->text(), QStringLiteral("Χρόνια πολλά |ΠΡΟΣΦΩΝΗΣΗ|!"));
    // Scheduling starts ticked because 10:00 has not passed yet on the fixed clock.
    QVERIFY(window.scheduleBox->isChecked());
    QCOMPARE(window.momentBox->dateTime(), QDateTime(QDate(2026, 4, 23), QTime(10, 0)));
    QVERIFY(!window.saveMessageButton->isEnabled()); // no hook given
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestCelebrantsWindow::otherDaysFollowTheCalendarOfTheirYear()
{
    addGeorges();
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    window.dayChoice->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which Qt keeps for a choice made by
    // the user, so the test sends the signal itself.
    Q_EMIT window.dayChoice->activated(1);
    QCOMPARE(window.day(), QDate(2026, 4, 24));
    QCOMPARE(window.celebrants()->rowCount(), 0);
    // The phone book has customers but none of them celebrates, which has its own text, different
    // from that of an empty phone book.
    QCOMPARE(window.countLabel->text(), kNobodyCelebratesText);

    window.dateBox->setDate(QDate(2027, 4, 23)); // George moves to Easter Monday, 3 May 2027
    // A date set directly also moves the day choice, here to "another day". Easter 2027 is on 2
    // May, after 23 April, so the list for the 23rd is empty.
    QCOMPARE(window.dayChoice->currentText(), QStringLiteral("Άλλη ημέρα"));
    QCOMPARE(window.celebrants()->rowCount(), 0);
    window.dateBox->setDate(QDate(2027, 5, 3));
    QCOMPARE(window.celebrants()->rowCount(), 3);
    // The suggested moment follows the chosen day and keeps the hour of 10:00.
    QCOMPARE(window.momentBox->dateTime(), QDateTime(QDate(2027, 5, 3), QTime(10, 0)));

    window.dateBox->setDate(QDate(2026, 4, 22)); // 10:00 of yesterday is gone: send at once
    QVERIFY(!window.scheduleBox->isChecked());
    QVERIFY(!window.momentBox->isEnabled());
}

void TestCelebrantsWindow::wishesGoToTheTickedCustomersWithAMobile()
{
    addGeorges();
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    // Unticks Γιώργος Αλεξίου. Two stay ticked and the label counts both, but only the one with a
    // mobile reaches the queue.
    window.celebrants()->setTicked(1, false);
    QCOMPARE(window.countLabel->text(), QStringLiteral("Γιορτάζουν 3 πελάτες σας · Επιλεγμένοι : 2"));
    window.messageBox->setText("Χρόνια πολλά |ΟΝΟΜΑ|, με υγεία!");
    window.sendWishesButton->click();
    QCOMPARE(recorded.queued.size(), 1); // Giorgos Brown has no mobile
    QCOMPARE(recorded.queued[0].customer.name, QStringLiteral("Παπαδοπούλου Γεωργία"));
    QCOMPARE(recorded.opened, 1);
    // The text is handed on with |ΟΝΟΜΑ| still in it; the window does not fill in names.
    QCOMPARE(recorded.text, QStringLiteral("Χρόνια πολλά |ΟΝΟΜΑ|, με υγεία!"));
    QCOMPARE(recorded.at, std::optional<QDateTime>(QDateTime(QDate(2026, 4, 23), QTime(10, 0))));
    QCOMPARE(window.result(), int(QDialog::Accepted));

    window.scheduleBox->setChecked(false);
    window.sendWishesButton->click();
    // The first click left 10:00 in the record, so an empty value here proves that the second
    // click wrote it anew.
    QCOMPARE(recorded.at, std::nullopt);
}

void TestCelebrantsWindow::nothingTickedQueuesNothing()
{
    addGeorges();
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    window.untickAllButton->click();
    window.sendWishesButton->click();
    // With nothing ticked the send button shows one message and calls no hook, so the send window
    // is not opened.
    QCOMPARE(recorded.opened, 0);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->shown()[0].message.text, kNothingTickedText);
    window.tickAllButton->click();
    QCOMPARE(window.celebrants()->tickedCount(), 3);
}

void TestCelebrantsWindow::optedOutCelebrantsAreGreyedAndNeverTicked()
{
    addGeorges();
    {
        Database db(folders::defaultDatabase());
        // The number is written with 0030 and blanks, while the customer has +306970000001; the
        // two must be recognised as the same phone.
        QVERIFY(OptOutList(db).add({"0030 697 0000001"}));
    }
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    CelebrantListModel *list = window.celebrants();
    QCOMPARE(list->celebrant(1).customer.name, QStringLiteral("Γιώργος Αλεξίου"));
    QVERIFY(list->isOptedOut(1));
    QCOMPARE(list->tickedCount(), 2);
    QCOMPARE(list->index(1, 0).data(Qt::ToolTipRole).toString(), OptOutList::ListedTip);
    QVERIFY(!(list->flags(list->index(1, 0)) & Qt::ItemIsUserCheckable));
    // None of the three ways of ticking may reach an opted-out row: not setTicked, not the
    // tick-all button, and not the user, since the row is not checkable.
    list->setTicked(1, true);
    window.untickAllButton->click();
    window.tickAllButton->click();
    // The two left are Giorgos Brown and Γεωργία.
    QCOMPARE(list->tickedCount(), 2);
    window.sendWishesButton->click();
    QCOMPARE(recorded.queued.size(), 1); // Giorgos Brown has no mobile
    QCOMPARE(recorded.queued[0].customer.name, QStringLiteral("Παπαδοπούλου Γεωργία"));
}

void TestCelebrantsWindow::emptyPhoneBookSaysSo()
{
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    QCOMPARE(window.celebrants()->rowCount(), 0);
    // Tells an empty phone book apart from a day without celebrants, though both lists have no
    // rows. The text stands in the label and no message box appears.
    QCOMPARE(window.countLabel->text(), kEmptyPhoneBookText);
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestCelebrantsWindow::customersGreetedTodayAreMarkedAndLeftUnticked()
{
    addGeorges();
    {
        Database db(folders::defaultDatabase());
        // Sent today to Γιώργος (written another way), sent yesterday to Γεωργία, queued for Νίκος.
        QVERIFY(db.execute("INSERT INTO MESSAGES (MDATE, PHONE, SENTED) VALUES (?, '306970000001', TRUE)",
                           {Clock::currentDate()}));
        // Yesterday's message must not count, so Γεωργία stays ticked.
        QVERIFY(db.execute("INSERT INTO MESSAGES (MDATE, PHONE, SENTED) VALUES (?, '+306970000002', TRUE)",
                           {Clock::currentDate().addDays(-1)}));
        QVERIFY(db.execute("INSERT INTO MESSAGES (MDATE, PHONE, SENTED) VALUES (?, '+306970000004', FALSE)",
                           {Clock::currentDate()}));
    }
    Recorded recorded;
    WishesHooks hooks = recordingHooks(recorded);
    // Opens its own connection each time it is called, because the one above is gone by the time
    // the window asks.
    hooks.sentToday = [](QWidget *) {
        Database db(folders::defaultDatabase());
        return numbersSentOn(db, Clock::currentDate(), nullptr);
    };
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(), hooks);
    CelebrantListModel *list = window.celebrants();
    QCOMPARE(list->celebrant(1).customer.name, QStringLiteral("Γιώργος Αλεξίου"));
    // The stored number lacks the plus sign of the customer's and still has to match.
    QVERIFY(list->isGreeted(1));
    QVERIFY(!list->isTicked(1));
    QVERIFY(list->data(list->index(1, CelebrantListModel::HowColumn), Qt::DisplayRole).toString().endsWith(kGreetedNote));
    QCOMPARE(list->data(list->index(1, CelebrantListModel::NameColumn), Qt::ToolTipRole).toString(), kGreetedTip);
    QCOMPARE(list->tickedCount(), 2);
    // Tick-all passes over a greeted customer, but ticking that row alone works, unlike with an
    // opted-out one.
    window.tickAllButton->click();
    QVERIFY(!list->isTicked(1)); // ticked only when the user asks for this customer
    list->setData(list->index(1, CelebrantListModel::NameColumn), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(list->isTicked(1));

    // Another day's list knows nothing of today's wishes.
    window.dateBox->setDate(QDate(2028, 4, 23));
    // Easter 2028 is on 16 April, so the 23rd is again George's day. The same three are listed and
    // all are ticked, including the one greeted today.
    QCOMPARE(window.celebrants()->rowCount(), 3);
    QCOMPARE(window.celebrants()->tickedCount(), 3);
}

// Enter in the message box presses no button of the window; Escape closes it wherever the focus is.
void TestCelebrantsWindow::enterTicksNothingAndEscapeCloses()
{
    addGeorges();
    Recorded recorded;
    CelebrantsWindow window(m_loaded.calendar, m_forms, folders::defaultDatabase(), Clock::currentDate(),
                            recordingHooks(recorded));
    window.show();
    // Key presses depend on the focus, which a widget gets only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Starting with nothing ticked makes a press of the tick-all button visible: the count would
    // rise from 0.
    window.celebrants()->tickAll(false);
    window.messageBox->setFocus();
    QTest::keyClick(window.messageBox, Qt::Key_Return);
    QCOMPARE(window.celebrants()->tickedCount(), 0);
    QCOMPARE(recorded.opened, 0);
    QVERIFY(window.isVisible());

    for (const char *name : {"celebrantList", "dayChoice", "dateBox", "messageBox", "momentBox", "scheduleBox"}) {
        // The Escape of the round before has closed the window, so it is shown again for each
        // widget.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Finds the widgets by object name, so renaming one in the window means changing this list
        // too.
        auto *focused = window.findChild<QWidget *>(name);
        focused->setFocus();
        // The key goes to whichever widget really holds the focus, which need not be the named one
        // if that hands its focus on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(!window.isVisible(), name);
    }
}

// Widgets need a full QApplication, so this test cannot use the GUI-less main.
QTEST_MAIN(TestCelebrantsWindow)
#include "tst_celebrants_window.moc"
