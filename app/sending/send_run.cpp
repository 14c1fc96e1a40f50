/*
 * Carries a send run from the press of Send to its closing messages. start() checks the inputs and
 * asks the user's questions, then startRows() hands the queued rows to a SendRunWorker on a thread
 * of its own. The worker's progress, errors and end come back as functions posted to m_mailbox,
 * and workerFinished() reports the result and returns the run to Idle. m_state keeps the order: a
 * start is taken only in Idle, and a stop only in Sending. The sender box is shared with the
 * worker under m_boxMutex, while the rest of the inputs is copied into its setup.
 */
#include "app/sending/send_run.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/programstate.h"
#include "app/gateway/web_fetch.h"
#include "app/sending/finish_window.h"
#include "app/sending/message_text.h"
#include "app/sending/notification.h"
#include "app/sending/opt_out_queue.h"
#include "app/sending/quiet_hours_check.h"
#include "app/sending/send_queue.h"
#include "app/storage/database.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/thread_mailbox.h"
#include "common/ui/dialogs.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

namespace orv {

namespace {
// The error of an hour or minute that gives no time of day.
constexpr int TypeMismatch = 13;
// Used when the validity typed by the user gives no number above 0.
constexpr int DefaultValidityHours = 12;

// The message as the first queued customer reads it; the template when the queue is empty.
QString firstRowText(Database &db, const QString &templateText)
{
    // The row is read again by its id, so it can be gone by then; that case also falls back to the
    // template, with its placeholders unfilled.
    const QList<int> ids = sendqueue::messageIds(db);
    const std::optional<sendqueue::Row> row = ids.isEmpty() ? std::nullopt : sendqueue::queuedRow(db, ids.first());
    if (!row)
        return templateText;
    return messagetext::personalise(templateText, row->name, row->variable1, row->variable2, row->variable3);
}

// A static inside the function is made on first use, so installing a window works at any point of
// the start-up, whatever the order in which other globals are made.
TestMessageWindow &installedTestMessageWindow()
{
    static TestMessageWindow window;
    return window;
}

} // namespace

void installTestMessageWindow(TestMessageWindow window)
{
    // Replaces what was installed before. Installing an empty function makes offerTestMessage() go
    // on without a test.
    installedTestMessageWindow() = std::move(window);
}

const TestMessageWindow &testMessageWindow()
{
    return installedTestMessageWindow();
}

SendRun::SendRun(Database &queueDatabase, QObject *parent)
    : QObject(parent), m_db(queueDatabase), m_mailbox(new ThreadMailbox(this)), m_timer3(new QTimer(this))
{
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(RateIntervalMs);
    connect(m_timer3, &QTimer::timeout, this, &SendRun::updateRate);
    // The default way to choose a notification. m_dialogParent is read when the window opens and
    // not here, so a parent set after construction is the one used.
    m_chooseNotification = [this] {
        frmFinish window(m_dialogParent);
        window.exec();
    };
}

SendRun::~SendRun()
{
    // A thread still set means that workerFinished() has not run. The worker is told to stop and
    // its thread waited for, because run() uses m_worker and a QThread must not be deleted while
    // it runs.
    if (m_thread) {
        m_worker->stop();
        m_thread->wait();
        delete m_thread;
    }
}

void SendRun::setState(State state)
{
    if (m_state == state)
        return;
    // The new state is stored before the signal, so a slot that asks for the state sees the new
    // one. Setting the same state again emits nothing.
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Builds the moment from the typed texts, blanks around the numbers allowed. "9" and "30" give
// 09:30; "9" and "75" give nothing. `error` is filled only on failure and may be null.
std::optional<QDateTime> SendRun::scheduledMoment(const QDate &date, const QString &hour, const QString &minute,
                                                  AppError *error)
{
    bool hourOk = false;
    bool minuteOk = false;
    const int h = hour.trimmed().toInt(&hourOk);
    const int m = minute.trimmed().toInt(&minuteOk);
    // A text that is no number becomes -1, which QTime rejects, so one validity test covers both
    // unreadable and out-of-range values.
    const QTime time(hourOk ? h : -1, minuteOk ? m : -1);
    if (!date.isValid() || !time.isValid()) {
        if (error)
            *error = {TypeMismatch, QStringLiteral("Η ώρα και τα λεπτά δεν σχηματίζουν έγκυρη ημερομηνία")};
        return std::nullopt;
    }
    return QDateTime(date, time);
}

// Without an estimate the place of the minutes stays blank; below 1 and exactly 1 have wordings of
// their own.
QString SendRun::rateCaption(int sentThisMinute, std::optional<int> minutesLeft)
{
    const QString rate = QStringLiteral("Αποστολή ") + QString::number(sentThisMinute) + QStringLiteral(" SMS το λεπτό");
    if (!minutesLeft)
        return rate + QStringLiteral(", απομένουν  λεπτά περίπου");
    if (*minutesLeft < 1)
        return rate + QStringLiteral(", απομένει λιγότερο από 1 λεπτό");
    if (*minutesLeft == 1)
        return rate + QStringLiteral(", απομένει 1 λεπτό περίπου");
    return rate + QStringLiteral(", απομένουν ") + QString::number(*minutesLeft) + QStringLiteral(" λεπτά περίπου");
}

// For n = 3 of 10 rows the caption ends with 7 remaining; the remainder never goes below 0.
QString SendRun::progressCaption(const QString &phone, int n, int rows)
{
    return QStringLiteral("Στέλνω στο : ") + phone + QStringLiteral(" - ") + QString::number(n) +
           QStringLiteral(" από ") + QString::number(rows) + QStringLiteral(", υπολείπονται ") +
           QString::number(std::max(0, rows - n));
}

// Runs at each tick of Timer3 and estimates the rest from the last interval alone. With 300 rows
// and 60 counted in the first interval, (300 - 60) / 60 gives 4 minutes; if the next one counts
// 50, 190 / 50 is cut down to 3.
void SendRun::updateRate()
{
    m_sentInRun += m_sentThisMinute;
    std::optional<int> minutesLeft;
    // An interval in which nothing was counted gives no estimate, which also avoids dividing by
    // zero.
    if (m_sentThisMinute > 0)
        minutesLeft = (m_runRows - m_sentInRun) / m_sentThisMinute;
    Q_EMIT captionChanged(rateCaption(m_sentThisMinute, minutesLeft));
    m_sentThisMinute = 0;
}

// Called to change the sender during a run as well; the lock keeps the worker from reading the
// string while it is being replaced.
void SendRun::setBoxSender(const QString &sender)
{
    std::lock_guard lock(m_boxMutex);
    m_boxSender = sender;
}

void SendRun::showError(const AppError &error)
{
    showMessage(error.text(), Dialogs::Icon::Critical, QString(), m_dialogParent);
}

bool SendRun::start(const Inputs &inputs, const AccountSnapshot &account)
{
    // A second press of Send while a run asks or sends does nothing.
    if (m_state != State::Idle)
        return false;
    // Set before the first question, so that another start() arriving while a dialog is open is
    // refused.
    setState(State::Asking);
    m_inputs = inputs;
    setBoxSender(inputs.sender);
    // startRows() runs only when every check has passed. A failure in either ends here, where the
    // timer that checkAndAsk() may have started is stopped and Idle restored. True means that the
    // rows are under way, not that they are sent; the end comes with finished().
    if (!checkAndAsk(inputs) || !startRows(account)) {
        m_timer3->stop();
        setState(State::Idle);
        return false;
    }
    return true;
}

// The checks and questions in their order; false when the run ends before sending anything.
bool SendRun::checkAndAsk(const Inputs &inputs)
{
    m_sentInRun = 0;
    state::SendOrigin = SendOrigin::SendWindowRun;

    // Comes before the queue is counted, so that the count below is of what this step leaves in
    // the queue.
    if (!optoutqueue::leaveOutBeforeRun(m_db, m_dialogParent))
        return false;
    if (sendqueue::count(m_db) == 0) {
        Dialogs::instance().message({QStringLiteral("Δεν έχετε επιλέξει παραλήπτες. Μεταφερθείτε στην καρτέλα Επιλογή "
                                                    "παραληπτών και συνεχίστε"),
                                     QString(), Dialogs::Icon::Question, Dialogs::Buttons::Ok},
                                    m_dialogParent);
        return false;
    }
    if (inputs.sender.isEmpty()) {
        showMessage(QStringLiteral("Συμπληρώστε τον αποστολέα"), Dialogs::Icon::Critical, QString(), m_dialogParent);
        return false;
    }
    if (inputs.message.isEmpty()) {
        showMessage(QStringLiteral("Συμπληρώστε το κείμενο μηνύματος"), Dialogs::Icon::Critical, QString(),
                    m_dialogParent);
        return false;
    }
    if (!inputs.sendNow &&
        !askYesNo(QStringLiteral("Κατά την αποστολή μεταχρονολογημένων SMS υπάρχουν επιπλέον χρεώσεις. Θέλετε να "
                                 "συνεχίσετε;"),
                  QString(), m_dialogParent))
        return false;
    // The footer is part of what goes out, so both length checks measure the text with it. A
    // message of 150 characters passes the 160 limit alone but not with a footer that adds 20.
    const QString sentText = messagetext::withFooter(inputs.message, inputs.footer);
    if (sentText.size() > messagetext::MaxMessageLength) {
        showMessage(FooterTooLongText, Dialogs::Icon::Critical, QString(), m_dialogParent);
        return false;
    }
    // The plain length decides here, not the weighted count.
    if (sentText.size() > messagetext::SmsUnit &&
        Dialogs::instance().message({QStringLiteral("Το μήνυμα ξεπερνά τους 160 χαρακτήρες και θα σταλεί με "
                                                    "περισσότερα του ενός SMS. Θέλετε να συνεχίσετε;"),
                                     QString(), Dialogs::Icon::Critical, Dialogs::Buttons::YesNo},
                                    m_dialogParent) != Dialogs::Answer::Yes)
        return false;
    // Asked only for a queue above the threshold, and not again once state::NotifyAsked is set.
    if (sendqueue::count(m_db) > NotificationThreshold && !state::NotifyAsked)
        m_chooseNotification();

    AppError dateError;
    const bool validMoment = scheduledMoment(inputs.date, inputs.hour, inputs.minute, &dateError).has_value();
    if (!validMoment)
        showError(dateError); // the rows then go out at once
    // The request itself leaves "DelayUntil" out when the moment is not later than now.
    m_scheduled = !inputs.sendNow && validMoment;

    // Started only after the checks that can refuse the inputs. If the test message below ends the
    // run, start() stops it again.
    m_timer3->start();
    SaveSetting(keys::StartUp, keys::Originator, inputs.sender);
    SaveSetting(keys::StartUp, keys::MessageText, inputs.message);
    Q_EMIT queueChanged();

    // The test message is offered only for a queue above the threshold that goes out at once; in
    // the other cases the run continues without asking.
    return sendqueue::count(m_db) <= TestMessageThreshold || !inputs.sendNow || offerTestMessage();
}

// False when the user says the test message did not arrive as expected.
bool SendRun::offerTestMessage()
{
    if (!askYesNo(QStringLiteral("Προτείνεται όταν κάνετε μια μεγάλη αποστολή να στέλνετε ένα δοκιμαστικό μήνυμα "
                                 "στον εαυτό σας για να ελέγξετε την εγκυρότητα του μηνύματος. Θέλετε να γίνει τώρα "
                                 "αυτό;"),
                  QString(), m_dialogParent))
        return true;
    // With no window installed there is nothing to try, and the run goes on as if the offer had
    // been declined.
    const TestMessageWindow &window = testMessageWindow();
    if (!window)
        return true;
    // Shows the text as the first customer in the queue would read it, footer included, so filled
    // placeholders can be judged too.
    window(m_dialogParent, firstRowText(m_db, messagetext::withFooter(m_inputs.message, m_inputs.footer)));
    if (!askYesNo(QStringLiteral("Το μήνυμά σας ήρθε σωστά και έτσι όπως το περιμένατε; Να συνεχιστεί η αποστολή;"),
                  QString(), m_dialogParent))
        return false;
    // Set again after the test window, so the rows that follow go out under the origin of this
    // run.
    state::SendOrigin = SendOrigin::SendWindowRun;
    return true;
}

// The rows go out on the worker thread; false when the queue cannot be prepared.
bool SendRun::startRows(const AccountSnapshot &account)
{
    // The queue in its order when the run starts; each row is read again just before it goes.
    const std::optional<QList<int>> ids = rowsToSend();
    if (!ids)
        return false;
    // Fixed for the whole run: the progress captions and the estimate in updateRate() both count
    // against it.
    m_runRows = int(ids->size());
    Q_EMIT animationShown(true);
    Q_EMIT progressStarted(m_runRows + 1, 1);
    Q_EMIT phoneColumnWidthChanged(sendqueue::PhoneWidthDuringRun);

    SendRunWorker::Events events;
    // `progress` is captured by value, since the function posted to the mailbox runs after this
    // call has returned.
    events.progress = [this](const SendRunWorker::Progress &progress) {
        m_mailbox->post([this, progress] { showProgress(progress); });
    };
    events.error = [this](const AppError &error) { m_mailbox->post([this, error] { showError(error); }); };
    // Reads the box at the moment of the call and not from m_inputs, so a sender changed during
    // the run is what the next call returns.
    events.boxSender = [this] { return boxSender(); };
    events.counted = [this] { ++m_sentThisMinute; };
    m_worker = std::make_unique<SendRunWorker>(workerSetup(*ids, account), std::move(events));
    // The end is handed over behind the worker's last progress report.
    m_thread = QThread::create([this] {
        const SendRunWorker::Outcome outcome = m_worker->run();
        m_mailbox->post([this, outcome] { workerFinished(outcome); });
    });
    // The window lets go of its reads of the queue on this change, before the worker writes.
    setState(State::Sending);
    m_thread->start();
    return true;
}

// Last step of a run, posted by the worker's thread itself. That thread may still be returning
// from its post, so it is waited for before the thread and then the worker are deleted.
void SendRun::workerFinished(const SendRunWorker::Outcome &outcome)
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker.reset();
    state::Balance = outcome.balance;
    // Kept for the next run, whose setup starts from this price.
    m_unitPrice = outcome.unitPrice;
    Result result;
    result.end = outcome.end;
    result.rows = m_runRows;
    result.answered = outcome.answered;
    result.maybeSent = outcome.maybeSent;
    // A negative count means that the worker gives none; the queue is then counted here.
    result.left = outcome.left >= 0 ? outcome.left : sendqueue::count(m_db);
    result.error = outcome.error;
    // The messages come before Idle, so a start() made while one of them is open is still refused.
    tellEnd(result);
    setState(State::Idle);
    Q_EMIT finished(result);
}

// The queued rows of this run in their order. Rows left marked in flight by an earlier run may
// have reached the gateway: the user decides once whether they go again. Nothing when the queue
// cannot be prepared.
std::optional<QList<int>> SendRun::rowsToSend()
{
    if (!inflight::ensureColumn(m_db)) {
        showError(m_db.lastError());
        return std::nullopt;
    }
    QList<int> ids = sendqueue::messageIds(m_db);
    QList<int> marked;
    QSqlQuery query = m_db.query(
        QStringLiteral("SELECT MESSAGEID FROM MESSAGES WHERE SENTED=FALSE AND %1=TRUE").arg(inflight::Column));
    while (query.next())
        marked.append(query.value(0).toInt());
    if (marked.isEmpty())
        return ids;
    const int n = int(marked.size());
    const QString question =
        n == 1 ? QStringLiteral("1 μήνυμα της λίστας αποστολής μπορεί να έχει ήδη σταλεί: η προηγούμενη αποστολή "
                                "του διακόπηκε πριν απαντήσει ο server. Θέλετε να σταλεί ξανά; (Όχι: παραλείπεται "
                                "και μένει στη λίστα αποστολής.)")
               : QStringLiteral("%1 μηνύματα της λίστας αποστολής μπορεί να έχουν ήδη σταλεί: η προηγούμενη "
                                "αποστολή τους διακόπηκε πριν απαντήσει ο server. Θέλετε να σταλούν ξανά; (Όχι: "
                                "παραλείπονται και μένουν στη λίστα αποστολής.)")
                     .arg(n);
    if (askYesNo(question, QString(), m_dialogParent)) {
        // Yes clears the marks before anything is sent, and all queued rows go. If the marks
        // cannot be cleared the run does not start.
        if (!m_db.execute(QStringLiteral("UPDATE MESSAGES SET %1=FALSE WHERE SENTED=FALSE").arg(inflight::Column))) {
            showError(m_db.lastError());
            return std::nullopt;
        }
        return ids;
    }
    // No leaves the marked rows queued and still marked, so the next run asks about them again.
    // With rows 4, 7 and 9 queued and 7 marked, this run sends 4 and 9.
    ids.removeIf([&](int id) { return marked.contains(id); });
    return ids;
}

SendRunWorker::Setup SendRun::workerSetup(const QList<int> &ids, const AccountSnapshot &account) const
{
    SendRunWorker::Setup setup;
    // The worker gets the path and not m_db, because a Qt SQL connection may be used only in the
    // thread that created it.
    setup.databasePath = m_db.path();
    setup.messageIds = ids;
    setup.account = account;
    setup.common.scheduled = m_scheduled;
    setup.common.date = m_inputs.date;
    setup.common.hour = m_inputs.hour;
    setup.common.minute = m_inputs.minute;
    const int validity = settingNumber(m_inputs.validityHours);
    // 0 or less becomes 12 hours.
    setup.common.validityHours = validity > 0 ? validity : DefaultValidityHours;
    // Still the template: placeholders are filled row by row, so no customer's values are in it.
    setup.templateText = messagetext::withFooter(m_inputs.message, m_inputs.footer);
    setup.unitPrice = m_unitPrice;
    setup.parallel = parallelRequestsSetting();
    return setup;
}

// Only asks the worker to stop and does not wait. The run ends when workerFinished() arrives, and
// further presses find Stopping and do nothing.
void SendRun::stop()
{
    if (m_state != State::Sending)
        return;
    setState(State::Stopping);
    m_worker->stop();
}

QString SendRun::boxSender()
{
    std::lock_guard lock(m_boxMutex);
    // The copy is made while the lock is held, so the caller can use it after the lock is
    // released.
    return m_boxSender;
}

void SendRun::showProgress(const SendRunWorker::Progress &progress)
{
    // A report without a row number moves only the bar and the balance, leaving the captions as
    // they are.
    if (progress.n > 0) {
        Q_EMIT statusChanged(progressCaption(progress.phone, progress.n, m_runRows));
        Q_EMIT trayTipChanged(QStringLiteral("Orvanta - Yπολείπονται ") + QString::number(m_runRows - progress.n));
    }
    Q_EMIT progressed(progress.value);
    state::Balance = progress.balance;
}

// The messages of the run's end, in their order.
void SendRun::tellEnd(const Result &result)
{
    using End = SendRunWorker::End;
    Q_EMIT animationShown(false);
    if (result.error)
        showError(*result.error);
    if (result.end == End::CreditsOut)
        showMessage(QStringLiteral("Δεν εχετε τόσα διαθέσιμα Credits για να πραγματοποιήσετε την αποστολή"),
                    Dialogs::Icon::Critical, QString(), m_dialogParent);
    // Running out of credits does not count as interrupted: after its own message the run still
    // sends the notification and is told as finished.
    const bool interrupted =
        result.end == End::GatewayGone || result.end == End::Stopped || result.end == End::StoreFailed;
    // The notification tells the user that the run is over; an interrupted run is not.
    if (!interrupted)
        sendNotification();
    m_timer3->stop();
    // Rows that may have been sent are counted in result.left but told separately, so they are
    // taken off here: 12 left with 2 uncertain gives 10 waiting.
    const int waiting = std::max(0, result.left - result.maybeSent);
    if (result.end == End::GatewayGone) {
        showMessage(gatewayGoneText(result.answered, waiting, result.maybeSent), Dialogs::Icon::Critical, QString(),
                    m_dialogParent);
    } else if (result.end == End::Stopped) {
        showMessage(QStringLiteral("Η αποστολή διακόπηκε. ") +
                        runCountsText(result.answered, result.maybeSent, waiting),
                    Dialogs::Icon::Information, QString(), m_dialogParent);
    } else if (result.end == End::StoreFailed) {
        // Not "finished": the rows after the one that could not be stored were never posted.
        showMessage(QStringLiteral("Η αποστολή σταμάτησε. ") +
                        runCountsText(result.answered, result.maybeSent, waiting),
                    Dialogs::Icon::Critical, QString(), m_dialogParent);
    } else {
        showMessage(QStringLiteral("Η αποστολή τελείωσε"), Dialogs::Icon::Information, QString(), m_dialogParent);
    }
    Q_EMIT statusChanged(QString());
    if (result.left > 0 && !interrupted)
        Dialogs::instance().message({QStringLiteral("Υπάρχουν μηνύματα που δεν στάλθηκαν"), QString(),
                                     Dialogs::Icon::Question, Dialogs::Buttons::Ok},
                                    m_dialogParent);
}

// Does nothing unless the user asked for a notification, a sender is known and a notifier object
// is set.
void SendRun::sendNotification()
{
    if (!state::NotifyAsked || state::NotifySender.isEmpty() || !m_notifier)
        return;
    QString message = state::NotifyText;
    message.replace(u' ', QStringLiteral("%20"));
    // The notifier is reached by names in strings, which the compiler does not check. Each name
    // must match the object's own, and the properties must be set before SendSMS is invoked.
    m_notifier->setProperty("From", state::NotifySender);
    m_notifier->setProperty("sRequestType", QStringLiteral("POST"));
    m_notifier->setProperty("sTo", state::NotifyPhone);
    m_notifier->setProperty("UserName", GetSetting(keys::StartUp, keys::Username));
    m_notifier->setProperty("Password", GetSetting(keys::StartUp, keys::Password));
    m_notifier->setProperty("Message", message);
    m_notifier->setProperty("Scheduled", quietHoursDelayUntil());
    QMetaObject::invokeMethod(m_notifier, "SendSMS");
}

} // namespace orv
