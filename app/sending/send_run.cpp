#include "app/sending/send_run.h"

#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/sending/finish_window.h"
#include "app/sending/message_text.h"
#include "app/sending/notification.h"
#include "app/sending/send_queue.h"
#include "app/storage/database.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"

#include <QApplication>
#include <QTimer>

namespace orv {

namespace {
// The error of an hour or minute that gives no time of day.
constexpr int TypeMismatch = 13;
constexpr int DefaultValidityHours = 12;
const QString SendScript = QStringLiteral("/sms/halberd.asp");

TestMessageWindow &installedTestMessageWindow()
{
    static TestMessageWindow window;
    return window;
}

float unitPriceOf(MobileOperator op, float previous)
{
    switch (op) {
    case MobileOperator::Cosmote: return state::PriceCosmote;
    case MobileOperator::Wind: return state::PriceWind;
    case MobileOperator::Vodafone: return state::PriceVodafone;
    case MobileOperator::Q: return state::PriceQ;
    case MobileOperator::None: break;
    }
    return previous;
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

void SendRun::setBoxTexts(const QString &sender, const QString &message)
{
    m_boxSender = sender;
    m_boxMessage = message;
}

void SendRun::showError(const AppError &error)
{
    showMessage(error.text(), Dialogs::Icon::Critical, QString(), m_dialogParent);
}

void SendRun::serveEvents()
{
    QCoreApplication::processEvents();
}

void SendRun::run(const Inputs &inputs)
{
    if (m_running)
        return;
    m_running = true;
    m_inputs = inputs;
    setBoxTexts(inputs.sender, inputs.message);
    if (checkAndAsk(inputs))
        sendRows();
    m_running = false;
}

// The checks and questions in their order; false when the run ends before sending anything.
bool SendRun::checkAndAsk(const Inputs &inputs)
{
    m_sentInRun = 0;
    state::SendOrigin = SendOrigin::SendWindowRun;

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
    // The plain length decides here, not the weighted count.
    if (inputs.message.size() > messagetext::SmsUnit &&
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
    const QList<int> ids = sendqueue::messageIds(m_db);
    // The account is read once: the settings store decrypts the password on every read.
    m_username = GetSetting(keys::StartUp, keys::Username);
    m_password = GetSetting(keys::StartUp, keys::Password);
    m_runRows = int(ids.size());
    Q_EMIT sendEnabled(false);
    Q_EMIT queueEditingEnabled(false);
    Q_EMIT progressStarted(m_runRows + 1, 1);
    Q_EMIT phoneColumnWidthChanged(sendqueue::PhoneWidthDuringRun);

    int n = 0;
    for (const int id : ids) {
        ++n;
        if (!sendRow(id, n))
            break;
        serveEvents();
    }
    finish();
}

// False when the balance has run out or the row's outcome could not be stored: no further row may go.
bool SendRun::sendRow(int messageId, int n)
{
    std::optional<AppError> readError;
    const std::optional<sendqueue::Row> row = sendqueue::queuedRow(m_db, messageId, &readError);
    if (readError)
        showError(*readError);
    if (!row)
        return true; // unreadable, deleted or already sent since the run started
    ++m_sentThisMinute;
    Q_EMIT statusChanged(QStringLiteral("Στέλνω στο : ") + row->phone + QStringLiteral(" - υπολείπονται ") +
                         QString::number(n) + u'/' + QString::number(m_runRows - n));
    Q_EMIT trayTipChanged(QStringLiteral("Orvanta - Yπολείπονται ") + QString::number(m_runRows - n));

    SendWindowRequest request;
    request.username = m_username;
    request.password = m_password;
    request.from = messagetext::escapeSender(m_boxSender);
    request.phone = row->phone;
    request.message = messagetext::escapeMessage(
        messagetext::personalise(m_inputs.message, row->name, row->variable1, row->variable2, row->variable3));
    request.scheduled = m_scheduled;
    request.date = m_inputs.date;
    request.hour = m_inputs.hour;
    request.minute = m_inputs.minute;
    const int validity = settingNumber(m_inputs.validityHours);
    request.validityHours = validity > 0 ? validity : DefaultValidityHours;
    m_unitPrice = unitPriceOf(operatorOf(row->phone), m_unitPrice);

    serveEvents();
    FormRequestEngine &engine = frmRequest();
    engine.setTxtServer(state::GatewayHost);
    engine.setTxtScript(SendScript);
    fillEngine(engine, sendWindowPairs(request));
    engine.clickConnect();
    const std::optional<SendRowUpdate> update = engine.rowUpdate();
    unloadFrmRequest();
    // A row whose outcome cannot be stored (a full disk, say) stays queued although it went out;
    // the run stops there, so no later row is posted without a record and sent again next time.
    const bool stored = !update || markRow(messageId, *update);

    Q_EMIT progressed(n + 1);
    QApplication::restoreOverrideCursor();
    serveEvents();

    state::Balance -= m_unitPrice;
    if (state::Balance <= 0) {
        Q_EMIT animationShown(false);
        showMessage(QStringLiteral("Δεν εχετε τόσα διαθέσιμα Credits για να πραγματοποιήσετε την αποστολή"),
                    Dialogs::Icon::Critical, QString(), m_dialogParent);
        Q_EMIT sendEnabled(false);
        return false;
    }
    return stored;
}

// The row's outcome is committed at once, so a run that is stopped half-way leaves every row
// either marked or still queued.
bool SendRun::markRow(int messageId, const SendRowUpdate &update)
{
    if (m_db.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=?, MESSAGE=?, Msgid=?, Status=?, SMSFrom=? "
                                    "WHERE MESSAGEID=?"),
                     {update.sented, m_boxMessage, update.msgid, update.status, m_boxSender, messageId}))
        return true;
    showError(m_db.lastError());
    return false;
}

void SendRun::finish()
{
    Q_EMIT animationShown(false);
    sendNotification();
    m_timer3->stop();
    showMessage(QStringLiteral("Η αποστολή τελείωσε"), Dialogs::Icon::Information, QString(), m_dialogParent);
    Q_EMIT statusChanged(QString());
    Q_EMIT queueEditingEnabled(true);
    Q_EMIT queueChanged();
    const int left = sendqueue::count(m_db);
    if (left > 0) {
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
    QMetaObject::invokeMethod(m_notifier, "SendSMS");
}

} // namespace orv
