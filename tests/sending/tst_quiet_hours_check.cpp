// Every send path's one check against the quiet hours: the question before a send at once and
// the scheduled moment moved to their end.
#include "app/sending/quiet_hours_check.h"
#include "app/storage/quiet_hours.h"
#include "common/clock.h"
#include "common/ui/scripteddialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QtTest>

using namespace orv;

// Time, stored hours and dialog answers are all fixed by the fixture, so results do not depend on
// when the tests run and no dialog waits for a user.
class TestQuietHoursCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sendAtOnceDuringQuietHoursAsks_data();
    void sendAtOnceDuringQuietHoursAsks();
    void scheduledMomentInsideIsMovedAndTold();
    void windowControlsFollowTheAnswer();
    void notificationWaitsForTheEnd();

private:
    ScriptedDialogs *m_dialogs = nullptr;
    // 22:15 lies after the 21:00 start and before midnight, so the quiet hours end on the
    // following day, 22/12 at 09:00.
    const QDateTime m_night{QDate(2026, 12, 21), QTime(22, 15)};
};

// Runs before each test and undoes what a previous one changed: one test saves empty quiet hours
// and another installs a clock at noon. The saved defaults are the 21:00 to 09:00 that the
// expected messages quote.
void TestQuietHoursCheck::init()
{
    m_dialogs = ScriptedDialogs::install();
    Clock::install(new FixedClock(m_night));
    QuietHours().save();
}

void TestQuietHoursCheck::cleanup()
{
    Clock::install(nullptr);
}

// The three answers lead to three kinds of result: a later moment, at once with no moment, and an
// empty optional, which means that nothing is to be sent.
void TestQuietHoursCheck::sendAtOnceDuringQuietHoursAsks_data()
{
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::addColumn<std::optional<SendTiming>>("timing");
    const SendTiming morning{false, QDateTime(QDate(2026, 12, 22), QTime(9, 0))};
    QTest::newRow("yes: at the end") << Dialogs::Answer::Yes << std::optional(morning);
    QTest::newRow("no: now anyway") << Dialogs::Answer::No << std::optional(SendTiming{true, {}});
    QTest::newRow("cancel") << Dialogs::Answer::Cancel << std::optional<SendTiming>();
}

void TestQuietHoursCheck::sendAtOnceDuringQuietHoursAsks()
{
    QFETCH(Dialogs::Answer, answer);
    QFETCH(std::optional<SendTiming>, timing);
    m_dialogs->answer(answer);
    QCOMPARE(keepOutOfQuietHours({true, {}}, nullptr), timing);
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Είναι ώρες ησυχίας (21:00 - 09:00). Να σταλεί το μήνυμα στις 09:00 της 22/12/2026, "
                            "όταν τελειώνουν;\n\nΝαι: αποστολή στις 09:00 της 22/12/2026 (μεταχρονολογημένη)\n"
                            "Όχι: αποστολή τώρα"));
    QCOMPARE(m_dialogs->last().message.buttons, Dialogs::Buttons::YesNoCancel);
}

void TestQuietHoursCheck::scheduledMomentInsideIsMovedAndTold()
{
    // 07:30 is already past midnight, so the moment moves to 09:00 of the same date, unlike the
    // evening case, which moves to the next day.
    const SendTiming early{false, QDateTime(QDate(2026, 12, 23), QTime(7, 30))};
    QCOMPARE(keepOutOfQuietHours(early, nullptr),
             std::optional(SendTiming{false, QDateTime(QDate(2026, 12, 23), QTime(9, 0))}));
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList{"Η ώρα που διαλέξατε είναι μέσα στις ώρες ησυχίας (21:00 - 09:00). Το μήνυμα θα σταλεί "
                         "στις 09:00 της 23/12/2026."});
    // Outside the quiet hours, or with none set, nothing is asked or changed.
    const SendTiming noon{false, QDateTime(QDate(2026, 12, 23), QTime(12, 0))};
    QCOMPARE(keepOutOfQuietHours(noon, nullptr), std::optional(noon));
    // Equal start and end mean that no quiet hours are set, so even 22:15 passes without a
    // question.
    QuietHours{QTime(0, 0), QTime(0, 0)}.save();
    QCOMPARE(keepOutOfQuietHours({true, {}}, nullptr), std::optional(SendTiming{true, {}}));
    // The one message still comes from the moved 07:30; the two later calls added none.
    QCOMPARE(m_dialogs->messageTexts().size(), 1);
}

void TestQuietHoursCheck::windowControlsFollowTheAnswer()
{
    QWidget window;
    auto *now = new QRadioButton(&window);
    auto *at = new QRadioButton(&window);
    auto *date = new QDateEdit(QDate(2026, 12, 21), &window);
    auto *hour = new QComboBox(&window);
    auto *minute = new QComboBox(&window);
    // Neither box holds the 09 or 00 expected below, so the check has to add them: on a box that
    // is not editable, setCurrentText() with an unknown text changes nothing.
    hour->addItems({"08", "22"});
    minute->addItems({"15", "30"});
    now->setChecked(true);
    m_dialogs->answer(Dialogs::Answer::Yes);
    QVERIFY(checkQuietHours(now, at, date, hour, minute, &window));
    QVERIFY(at->isChecked());
    QCOMPARE(date->date(), QDate(2026, 12, 22));
    QCOMPARE(hour->currentText(), QStringLiteral("09"));
    QCOMPARE(minute->currentText(), QStringLiteral("00"));
    m_dialogs->answer(Dialogs::Answer::Cancel);
    // Both radio buttons share a parent and exclude each other, so the Yes answer had unchecked
    // this one. It is checked again to ask about a send at once.
    now->setChecked(true);
    QVERIFY(!checkQuietHours(now, at, date, hour, minute, &window));
}

void TestQuietHoursCheck::notificationWaitsForTheEnd()
{
    // The moment is ready for use in a URL, with %20 for the blank; outside the quiet hours the
    // result is empty.
    QCOMPARE(quietHoursDelayUntil(), QStringLiteral("22/12/2026%2009:00:00"));
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 22), QTime(12, 0))));
    QCOMPARE(quietHoursDelayUntil(), QString());
}

QTEST_MAIN(TestQuietHoursCheck)
#include "tst_quiet_hours_check.moc"
