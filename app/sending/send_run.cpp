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
#include "common/ui/dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

namespace orv {

namespace {
// The error of an hour or minute that gives no time of day.
constexpr int TypeMismatch = 13;
constexpr int DefaultValidityHours = 12;

TestMessageWindow &installedTestMessageWindow()
{
    static TestMessageWindow window;
    return window;
}

} // namespace

void installTestMessageWindow(TestMessageWindow window)
{
    installedTestMessageWindow() = std::move(window);
}

const TestMessageWindow &testMessageWindow()
{
    return installedTestMessageWindow();
}

SendRun::SendRun(Database &queueDatabase, QObject *parent)
    : QObject(parent), m_db(queueDatabase), m_timer3(new QTimer(this))
{
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(RateIntervalMs);
    connect(m_timer3, &QTimer::timeout, this, &SendRun::updateRate);
    m_chooseNotification = [this] {
        frmFinish window(m_dialogParent);
        window.exec();
    };
}

std::optional<QDateTime> SendRun::scheduledMoment(const QDate &date, const QString &hour, const QString &minute,
                                                  AppError *error)
{
    bool hourOk = false;
    bool minuteOk = false;
    const int h = hour.trimmed().toInt(&hourOk);
    const int m = minute.trimmed().toInt(&minuteOk);
    const QTime time(hourOk ? h : -1, minuteOk ? m : -1);
    if (!date.isValid() || !time.isValid()) {
        if (error)
            *error = {TypeMismatch, QStringLiteral("Η ώρα και τα λεπτά δεν σχηματίζουν έγκυρη ημερομηνία")};
        return std::nullopt;
    }
    return QDateTime(date, time);
}

QString SendRun::rateCaption(int sentThisMinute, std::optional<int> minutesLeft)
{
    return QStringLiteral("Αποστολή ") + QString::number(sentThisMinute) + QStringLiteral(" SMS το λεπτό, απομένουν ") +
           (minutesLeft ? QString::number(*minutesLeft) : QString()) + QStringLiteral(" λεπτά περίπου");
}

void SendRun::updateRate()
{
    m_sentInRun += m_sentThisMinute;
    std::optional<int> minutesLeft;
    if (m_sentThisMinute > 0)
        minutesLeft = (m_runRows - m_sentInRun) / m_sentThisMinute;
    Q_EMIT captionChanged(rateCaption(m_sentThisMinute, minutesLeft));
    m_sentThisMinute = 0;
}

void SendRun::setBoxSender(const QString &sender)
{
    std::lock_guard lock(m_boxMutex);
    m_boxSender = sender;
}

void SendRun::showError(const AppError &error)
{
    showMessage(error.text(), Dialogs::Icon::Critical, QString(), m_dialogParent);
}

void SendRun::run(const Inputs &inputs)
{
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_lastEnd = SendRunWorker::End::Done;
    m_inputs = inputs;
    setBoxSender(inputs.sender);
    if (checkAndAsk(inputs))
        sendRows();
    std::lock_guard lock(m_workerMutex);
    m_running = false;
}

// The checks and questions in their order; false when the run ends before sending anything.
bool SendRun::checkAndAsk(const Inputs &inputs)
{
    m_sentInRun = 0;
    state::SendOrigin = SendOrigin::SendWindowRun;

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
    if (sendqueue::count(m_db) > NotificationThreshold && !state::NotifyAsked)
        m_chooseNotification();

    AppError dateError;
    const bool validMoment = scheduledMoment(inputs.date, inputs.hour, inputs.minute, &dateError).has_value();
    if (!validMoment)
        showError(dateError); // the rows then go out at once
    // The request itself leaves "DelayUntil" out when the moment is not later than now.
    m_scheduled = !inputs.sendNow && validMoment;

    m_timer3->start();
    SaveSetting(keys::StartUp, keys::Originator, inputs.sender);
    SaveSetting(keys::StartUp, keys::MessageText, inputs.message);
    Q_EMIT queueChanged();

    if (sendqueue::count(m_db) > TestMessageThreshold && inputs.sendNow && !offerTestMessage()) {
        m_timer3->stop();
        return false;
    }
    return true;
}

// False when the user says the test message did not arrive as expected.
bool SendRun::offerTestMessage()
{
    if (!askYesNo(QStringLiteral("Προτείνεται όταν κάνετε μια μεγάλη αποστολή να στέλνετε ένα δοκιμαστικό μήνυμα "
                                 "στον εαυτό σας για να ελέγξετε την εγκυρότητα του μηνύματος. Θέλετε να γίνει τώρα "
                                 "αυτό;"),
                  QString(), m_dialogParent))
        return true;
    const TestMessageWindow &window = testMessageWindow();
    if (!window)
        return true;
    window(m_dialogParent);
    if (!askYesNo(QStringLiteral("Το μήνυμά σας ήρθε σωστά και έτσι όπως το περιμένατε; Να συνεχιστεί η αποστολή;"),
                  QString(), m_dialogParent))
        return false;
    state::SendOrigin = SendOrigin::SendWindowRun;
    return true;
}

void SendRun::sendRows()
{
    Q_EMIT animationShown(true);
    // The queue in its order when the run starts; each row is read again just before it goes.
    const std::optional<QList<int>> ids = rowsToSend();
    if (!ids) {
        Q_EMIT animationShown(false);
        m_timer3->stop();
        return;
    }
    m_runRows = int(ids->size());
    Q_EMIT sendEnabled(false);
    Q_EMIT queueEditingEnabled(false);
    Q_EMIT progressStarted(m_runRows + 1, 1);
    Q_EMIT phoneColumnWidthChanged(sendqueue::PhoneWidthDuringRun);

    const SendRunWorker::Outcome outcome = runWorker(workerSetup(*ids));
    state::Balance = outcome.balance;
    m_unitPrice = outcome.unitPrice;
    m_lastEnd = outcome.end;
    QApplication::restoreOverrideCursor();
    if (outcome.end == SendRunWorker::End::CreditsOut) {
        Q_EMIT animationShown(false);
        showMessage(QStringLiteral("Δεν εχετε τόσα διαθέσιμα Credits για να πραγματοποιήσετε την αποστολή"),
                    Dialogs::Icon::Critical, QString(), m_dialogParent);
        Q_EMIT sendEnabled(false);
    }
    finish(outcome.end, outcome.answered);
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
        if (!m_db.execute(QStringLiteral("UPDATE MESSAGES SET %1=FALSE WHERE SENTED=FALSE").arg(inflight::Column))) {
            showError(m_db.lastError());
            return std::nullopt;
        }
        return ids;
    }
    ids.removeIf([&](int id) { return marked.contains(id); });
    return ids;
}

SendRunWorker::Setup SendRun::workerSetup(const QList<int> &ids) const
{
    SendRunWorker::Setup setup;
    setup.databasePath = m_db.path();
    setup.messageIds = ids;
    // The account and the time-out are read once: the settings store decrypts the password on
    // every read, and the file would be read again for every post.
    setup.common.username = GetSetting(keys::StartUp, keys::Username);
    setup.common.password = GetSetting(keys::StartUp, keys::Password);
    setup.common.scheduled = m_scheduled;
    setup.common.date = m_inputs.date;
    setup.common.hour = m_inputs.hour;
    setup.common.minute = m_inputs.minute;
    const int validity = settingNumber(m_inputs.validityHours);
    setup.common.validityHours = validity > 0 ? validity : DefaultValidityHours;
    setup.templateText = messagetext::withFooter(m_inputs.message, m_inputs.footer);
    setup.timGr = state::TimGr;
    setup.prices = {state::PriceCosmote, state::PriceWind, state::PriceVodafone, state::PriceQ};
    setup.balance = state::Balance;
    setup.unitPrice = m_unitPrice;
    setup.gatewayHost = state::GatewayHost;
    setup.agent = programAgentName();
    setup.timeoutSeconds = httpTimeoutSeconds();
    setup.parallel = parallelRequestsSetting();
    return setup;
}

// Runs the loop on a worker thread and serves the window's events until it is over.
SendRunWorker::Outcome SendRun::runWorker(const SendRunWorker::Setup &setup)
{
    SendRunWorker::Events events;
    events.progress = [this](const SendRunWorker::Progress &progress) {
        QMetaObject::invokeMethod(this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
    };
    events.error = [this](const AppError &error) {
        QMetaObject::invokeMethod(this, [this, error] { showError(error); }, Qt::BlockingQueuedConnection);
    };
    events.boxSender = [this] { return boxSender(); };
    events.counted = [this] { ++m_sentThisMinute; };
    SendRunWorker worker(setup, std::move(events));
    SendRunWorker::Outcome outcome;
    {
        std::lock_guard lock(m_workerMutex);
        m_worker = &worker;
        if (m_stopRequested)
            worker.stop();
    }
    QEventLoop loop;
    QThread *thread = QThread::create([&] { outcome = worker.run(); });
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    {
        std::lock_guard lock(m_workerMutex);
        m_worker = nullptr;
    }
    // The last progress report is queued behind the thread's end.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return outcome;
}

void SendRun::stop()
{
    std::lock_guard lock(m_workerMutex);
    if (!m_running)
        return;
    m_stopRequested = true;
    if (m_worker)
        m_worker->stop();
}

QString SendRun::boxSender()
{
    std::lock_guard lock(m_boxMutex);
    return m_boxSender;
}

void SendRun::showProgress(const SendRunWorker::Progress &progress)
{
    if (progress.n > 0) {
        Q_EMIT statusChanged(QStringLiteral("Στέλνω στο : ") + progress.phone + QStringLiteral(" - υπολείπονται ") +
                             QString::number(progress.n) + u'/' + QString::number(m_runRows - progress.n));
        Q_EMIT trayTipChanged(QStringLiteral("Orvanta - Yπολείπονται ") + QString::number(m_runRows - progress.n));
    }
    Q_EMIT progressed(progress.value);
    state::Balance = progress.balance;
}

void SendRun::finish(SendRunWorker::End end, int answered)
{
    using End = SendRunWorker::End;
    Q_EMIT animationShown(false);
    const bool interrupted = end == End::GatewayGone || end == End::Stopped;
    // The notification tells the user that the run is over; an interrupted run is not.
    if (!interrupted)
        sendNotification();
    m_timer3->stop();
    const int left = sendqueue::count(m_db);
    if (end == End::GatewayGone) {
        showMessage(gatewayGoneText(answered, left), Dialogs::Icon::Critical, QString(), m_dialogParent);
    } else if (end == End::Stopped) {
        showMessage(QStringLiteral("Η αποστολή διακόπηκε. ") + sentMessagesPhrase(answered) + QStringLiteral("· ") +
                        queuedMessagesPhrase(left),
                    Dialogs::Icon::Information, QString(), m_dialogParent);
    } else {
        showMessage(QStringLiteral("Η αποστολή τελείωσε"), Dialogs::Icon::Information, QString(), m_dialogParent);
    }
    Q_EMIT statusChanged(QString());
    Q_EMIT queueEditingEnabled(true);
    Q_EMIT queueChanged();
    if (left > 0) {
        if (!interrupted)
            Dialogs::instance().message({QStringLiteral("Υπάρχουν μηνύματα που δεν στάλθηκαν"), QString(),
                                         Dialogs::Icon::Question, Dialogs::Buttons::Ok},
                                        m_dialogParent);
        Q_EMIT sendEnabled(true);
        Q_EMIT rowsLeft(left);
    }
}

void SendRun::sendNotification()
{
    if (!state::NotifyAsked || state::NotifySender.isEmpty() || !m_notifier)
        return;
    QString message = state::NotifyText;
    message.replace(u' ', QStringLiteral("%20"));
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
