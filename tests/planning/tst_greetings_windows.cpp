// The windows of the automatic greetings: the rules stored as set, the autostart entry, and the
// repeating messages made, paused and deleted with their next times.
#include "app/namedays/calendar.h"
#include "app/namedays/name_forms.h"
#include "app/planning/autostart.h"
#include "app/planning/greetings_window.h"
#include "app/planning/repeats_window.h"
#include "app/storage/quiet_hours.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QtTest>

using namespace orv;
using namespace orv::planning;

// Works the two greeting windows as a user would, finding widgets by object name, setting and
// clicking them, then reading back what reached the settings, the autostart entry and the
// database. Before each test init() makes a new database with one group and two customers, stops
// the clock on Monday 21/12/2026 at 09:00 and fills the PlanInputs given to the windows. cleanup()
// takes back what would outlast a window: the autostart entry and the fixed clock. The object
// names are part of the contract, since a renamed widget is no longer found.
class TestGreetingsWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rulesAreStoredAsSet();
    void repeatingMessageIsMadePausedAndDeleted();

private:
    PlanInputs m_inputs;
    namedays::Calendar m_calendar;
    namedays::NameForms m_forms;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestGreetingsWindows::init()
{
    m_dialogs = ScriptedDialogs::install();
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(9, 0))));
    // Customers and repeating rules of the test before would otherwise still be there, and the
    // counts below would be wrong.
    QFile::remove(folders::defaultDatabase());
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
    Database db(folders::defaultDatabase());
    QVERIFY(db.execute("INSERT INTO groups (GroupName) VALUES ('Πελάτες')"));
    // Group 1 is the row just inserted into the new file. Νίκος has no birth date, so he counts as
    // a recipient of a repeating message but not for a birthday.
    QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, BirthDate) VALUES "
                       "('Άννα', '+306971111111', 1, '--12-22'), ('Νίκος', '+306972222222', 1, NULL)"));
    m_calendar = namedays::loadCalendar().calendar;
    m_forms = namedays::loadNameForms();
    m_inputs = PlanInputs();
    // The inputs hold pointers to the members filled just above, which live as long as the test
    // object and so longer than any window.
    m_inputs.calendar = &m_calendar;
    m_inputs.forms = &m_forms;
}

void TestGreetingsWindows::cleanup()
{
    // The entry is a file outside the database, so a new database would not remove it.
    autostart::setEnabled(false, {});
    Clock::install(nullptr);
}

void TestGreetingsWindows::rulesAreStoredAsSet()
{
    GreetingsWindow window(m_inputs);
    QCOMPARE(window.findChild<QLineEdit *>("txtBirthdayText")->text(), QStringLiteral("Χρόνια πολλά |ΟΝΟΜΑ|!"));
    QCOMPARE(window.findChild<QTimeEdit *>("txtBirthdayHour")->time(), QTime(10, 0));
    QVERIFY(window.findChild<QCheckBox *>("chkBirthdayAllGroups")->isChecked());
    QVERIFY(!window.findChild<QCheckBox *>("chkBirthdayOn")->isChecked());
    QVERIFY(!window.findChild<QCheckBox *>("chkAutostart")->isChecked());
    // No rule is switched on yet, so tomorrow's birthday is not listed.
    QCOMPARE(window.findChild<QTableWidget *>("grdComing")->rowCount(), 0);

    window.findChild<QCheckBox *>("chkBirthdayOn")->setChecked(true);
    window.findChild<QLineEdit *>("txtBirthdaySender")->setText("Fournos");
    window.findChild<QCheckBox *>("chkHandOver")->setChecked(true);
    window.findChild<QCheckBox *>("chkAutostart")->setChecked(true);
    // Only the start is changed; the check below expects the end to keep its default of 09:00.
    window.findChild<QTimeEdit *>("txtQuietStart")->setTime(QTime(22, 0));
    window.findChild<QLineEdit *>("txtClosedDates")->setText("31/12/2026");
    window.findChild<QPushButton *>("cmdSave")->click();
    QCOMPARE(m_dialogs->messageTexts(), QStringList{"Οι ρυθμίσεις των αυτόματων ευχών αποθηκεύτηκαν."});

    // The settings are read from storage again, not from the window, so this proves the save
    // itself.
    const GreetingSettings stored = GreetingSettings::current();
    QVERIFY(stored.birthday.enabled && !stored.nameDay.enabled && stored.handOverClosedDays);
    QCOMPARE(stored.birthday.sender, QStringLiteral("Fournos"));
    QCOMPARE(stored.closedDates, QSet<QDate>{QDate(2026, 12, 31)});
    // The window was not told of any closed weekday: Saturday and Sunday, 6 and 7 in Qt's
    // numbering, are the default.
    QCOMPARE(stored.closedWeekdays, (QSet<int>{6, 7}));
    QCOMPARE(QuietHours::current(), QuietHours({QTime(22, 0), QTime(9, 0)}));
    QFile entry(autostart::entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The line break is part of the check: the switch has to be the last thing on its line in the
    // entry.
    QVERIFY(entry.readAll().contains(" --tray\n"));
    // The list now shows tomorrow's birthday with its cost.
    auto *coming = window.findChild<QTableWidget *>("grdComing");
    // Name days stayed off and Νίκος has no birth date, which leaves the one row for 22/12.
    QCOMPARE(coming->rowCount(), 1);
    QCOMPARE(coming->item(0, 2)->text(), QStringLiteral("Άννα"));
    QCOMPARE(coming->item(0, 5)->text(), QStringLiteral("Θα σταλεί"));

    // There is no month 13, so the save is answered with the message on how dates are written.
    window.findChild<QLineEdit *>("txtClosedDates")->setText("31/13/2026");
    window.findChild<QPushButton *>("cmdSave")->click();
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Οι ημέρες που είστε κλειστά γράφονται ως ηη/μμ/εεεε, χωρισμένες με κόμμα."));
}

void TestGreetingsWindows::repeatingMessageIsMadePausedAndDeleted()
{
    RepeatsWindow window(m_inputs);
    auto *rules = window.findChild<QListWidget *>("lstRules");
    QCOMPARE(rules->count(), 0);
    window.findChild<QLineEdit *>("txtTitle")->setText("Μηνιαία");
    window.findChild<QLineEdit *>("txtText")->setText("Η προσφορά του μήνα, |ΟΝΟΜΑ|");
    // Using the enum value as an index requires the items of the box to stand in the order of
    // RepeatRule::Every.
    window.findChild<QComboBox *>("cboEvery")->setCurrentIndex(int(RepeatRule::Every::Month));
    window.findChild<QSpinBox *>("txtDay")->setValue(31);
    window.findChild<QPushButton *>("cmdSave")->click();
    QCOMPARE(rules->count(), 1);
    QCOMPARE(rules->item(0)->text(),
             QStringLiteral("Μηνιαία — Κάθε μήνα στις 31 (ή την τελευταία του μήνα) στις 10:00"));
    auto *next = window.findChild<QTableWidget *>("grdNext");
    QCOMPARE(next->rowCount(), RepeatsWindow::ListedOccurrences);
    // Row 2 is the third occurrence from 21/12/2026: 31/12, 31/1, then 28/2, as February has no
    // 31st.
    QCOMPARE(next->item(2, 0)->text(), QStringLiteral("28/02/2027 10:00"));
    // Both customers of the group are counted.
    QCOMPARE(next->item(2, 1)->text(), QStringLiteral("2"));

    // The button acts on the rule just saved without a new selection, and the pause is stored at
    // once, with no further press of cmdSave.
    window.findChild<QPushButton *>("cmdPause")->click();
    QVERIFY(rules->item(0)->text().endsWith(" (σε παύση)"));
    QCOMPARE(next->rowCount(), 0);
    Database db(folders::defaultDatabase());
    QVERIFY(repeats::load(db)->first().paused);

    // The answer is set before the click, because the question is asked and answered inside it.
    m_dialogs->answer(Dialogs::Answer::Yes);
    window.findChild<QPushButton *>("cmdDelete")->click();
    QCOMPARE(rules->count(), 0);
    QVERIFY(repeats::load(db)->isEmpty());
}

// Widgets need a full application object, unlike the planner's own tests.
QTEST_MAIN(TestGreetingsWindows)
#include "tst_greetings_windows.moc"
