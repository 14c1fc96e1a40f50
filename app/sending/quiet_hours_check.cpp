/*
 * Keeps a send out of the quiet hours by comparing the moment it would go out with the first
 * moment allowed; when the two are equal, nothing changes. keepOutOfQuietHours decides this for a
 * window and asks or tells the user. checkQuietHours wraps it, reading the timing from the
 * controls and writing a changed one back. quietHoursDelayUntil makes the same comparison with no
 * user involved and returns the delay as text.
 */
#include "app/sending/quiet_hours_check.h"

#include "app/gateway/send_protocol.h"
#include "app/storage/quiet_hours.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>

namespace orv {

namespace {

QString momentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("HH:mm")) + QStringLiteral(" της ") +
           moment.toString(QStringLiteral("dd/MM/yyyy"));
}

void showInCombo(QComboBox *box, const QString &text)
{
    // A time the list lacks, say minute 07 in a list of quarter hours, is added first, because
    // setCurrentIndex can select only an existing entry.
    int index = box->findText(text);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    box->setEditText(text);
}

} // namespace

std::optional<SendTiming> keepOutOfQuietHours(const SendTiming &asked, QWidget *parent)
{
    const QuietHours hours = QuietHours::current();
    // Read once, so that the equality test and the test for a past moment below judge the same
    // instant.
    const QDateTime now = Clock::currentDateTime();
    // A moment already past goes out at once, as the gateway sends it.
    const QDateTime wanted = asked.sendNow || asked.at <= now ? now : asked.at;
    const QDateTime allowed = firstMomentOutside(wanted, hours);
    if (allowed == wanted)
        return asked;
    // A scheduled moment already past gets the question too, since it would go out now.
    if (asked.sendNow || asked.at <= now) {
        const Dialogs::Answer answer = Dialogs::instance().message(
            {QStringLiteral("Είναι ώρες ησυχίας (%1). Να σταλεί το μήνυμα στις %2, όταν τελειώνουν;\n\n"
                            "Ναι: αποστολή στις %2 (μεταχρονολογημένη)\nΌχι: αποστολή τώρα")
                 .arg(hours.caption(), momentText(allowed)),
             QString(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel, Dialogs::Answer::Yes},
            parent);
        if (answer == Dialogs::Answer::Cancel)
            return std::nullopt;
        return answer == Dialogs::Answer::Yes ? SendTiming{false, allowed} : SendTiming{true, {}};
    }
    showMessage(QStringLiteral("Η ώρα που διαλέξατε είναι μέσα στις ώρες ησυχίας (%1). Το μήνυμα θα σταλεί στις %2.")
                    .arg(hours.caption(), momentText(allowed)),
                Dialogs::Icon::Information, QString(), parent);
    // With quiet hours from 22:00 to 08:00, a send set for 23:30 comes back as 08:00 the next day.
    return SendTiming{false, allowed};
}

QString quietHoursDelayUntil()
{
    const QDateTime now = Clock::currentDateTime();
    const QDateTime allowed = firstMomentOutside(now, QuietHours::current());
    if (allowed == now)
        return {};
    return sendWindowDelayUntil(allowed.date(), allowed.toString(QStringLiteral("HH")),
                                allowed.toString(QStringLiteral("mm")));
}

bool checkQuietHours(QRadioButton *sendNow, QRadioButton *scheduled, QDateEdit *date, QComboBox *hour,
                     QComboBox *minute, QWidget *parent)
{
    SendTiming asked;
    asked.sendNow = sendNow->isChecked();
    // Text that is not a number reads as 0, so empty hour and minute boxes mean 00:00.
    asked.at = QDateTime(date->date(), QTime(hour->currentText().toInt(), minute->currentText().toInt()));
    const std::optional<SendTiming> timing = keepOutOfQuietHours(asked, parent);
    if (!timing)
        return false;
    // The comparison includes the moment even for a send at once, so a No answer, which carries an
    // empty moment, counts as a change. It then only checks the sendNow button and leaves date,
    // hour and minute alone.
    if (*timing == asked)
        return true;
    (timing->sendNow ? sendNow : scheduled)->setChecked(true);
    if (!timing->sendNow) {
        date->setDate(timing->at.date());
        showInCombo(hour, timing->at.toString(QStringLiteral("HH")));
        showInCombo(minute, timing->at.toString(QStringLiteral("mm")));
    }
    return true;
}

} // namespace orv
