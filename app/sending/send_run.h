#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/gateway/send_protocol.h"
#include "app/sending/send_run_worker.h"
#include "common/apperror.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace orv {
class ThreadMailbox;
}
class QTimer;

namespace orv {

class Database;

// The send run behind the send window's Command3, as a job: start() makes the checks and asks the
// questions on the window's thread, then returns while every queued row is personalised, posted to
// the gateway and marked with its reply on a worker thread (SendRunWorker) with its own database
// connection and a snapshot of the account; finished() ends every run that start() began, once.
// Holds no widgets: the window shows what the signals tell it. No event loop of its own.
class SendRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendRun)

public:
    enum class State {
        Idle,     // no run
        Asking,   // the checks and questions before the rows go
        Sending,  // rows go out on the worker
        Stopping, // stop() was called: the requests in flight are being cancelled
    };
    Q_ENUM(State)

    // What the window holds when the send button is pressed.
    struct Inputs
    {
        QString sender;  // Text1
        QString message; // Text2, line breaks as CR LF
        bool sendNow = true; // Option11 "Αποστολή τώρα"; false for Option12 "Αποστολή την"
        QDate date;          // DTPicker2
        QString hour;        // Combo1
        QString minute;      // Combo2
        QString validityHours = QStringLiteral("12"); // Combo4
        QString footer; // put under every message (messagetext::withFooter); "" for none
    };

    // How a run that went out ended.
    struct Result
    {
        SendRunWorker::End end = SendRunWorker::End::Done;
        int rows = 0;      // rows of the queue the run set out to send
        int answered = 0;  // rows the gateway answered
        int maybeSent = 0; // rows posted without an answer: they may have gone out
        int left = 0;      // rows still queued at the end
        std::optional<AppError> error; // what ended the run when a row could not be stored
    };

    inline static const QString FooterTooLongText =
        QStringLiteral("Το μήνυμα μαζί με το υποσέλιδο ξεπερνά τους 306 χαρακτήρες. Συντομεύστε το κείμενο ή το "
                       "υποσέλιδο.");

    // Queue rows beyond which the run offers a test message to the user's own phone.
    static constexpr int TestMessageThreshold = 19;
    // Queue rows beyond which the run offers an SMS when it has finished.
    static constexpr int NotificationThreshold = 500;
    static constexpr int RateIntervalMs = 60000;

    explicit SendRun(Database &queueDatabase, QObject *parent = nullptr);
    // A run still going is stopped and waited for.
    ~SendRun() override;

    // Parent of the questions and message boxes.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // The SMSPost control that sends the end-of-run notification (may be null).
    void setNotifier(QObject *smsPost) { m_notifier = smsPost; }
    // Shows frmFinish modally; the default opens the real window.
    void setNotificationChooser(std::function<void()> chooser) { m_chooseNotification = std::move(chooser); }

    // The checks and questions, then the rows start going out with `account` and start() returns.
    // False when the run ended before posting anything (a check, a No, a run already going); then
    // finished() does not follow.
    bool start(const Inputs &inputs, const AccountSnapshot &account);
    // Stops a run that is sending: the requests in flight are cancelled and their rows keep their
    // in-flight marks, like every row not yet posted they stay queued. Does nothing otherwise.
    void stop();
    State state() const { return m_state; }
    bool isRunning() const { return m_state != State::Idle; }
    // The sender box as it is now: each row stores it with its reply, so it follows edits made during
    // the run. The text stored is the one each customer was sent.
    void setBoxSender(const QString &sender);

    // Tick of Timer3: the rate of the last minute and the minutes left, in the window caption.
    void updateRate();
    QTimer *rateTimer() const { return m_timer3; }

    float unitPrice() const { return m_unitPrice; }
    int sentThisMinute() const { return m_sentThisMinute; }
    int runRows() const { return m_runRows; }
    int sentInRun() const { return m_sentInRun; }

    // The scheduled moment of the date and the hour and minute boxes, or the error when they
    // form no valid date and time.
    static std::optional<QDateTime> scheduledMoment(const QDate &date, const QString &hour, const QString &minute,
                                                    AppError *error = nullptr);
    // "Αποστολή N SMS το λεπτό, απομένουν M λεπτά περίπου"; M is empty when nothing went out, and
    // "λιγότερο από 1 λεπτό" stands for 0 minutes.
    static QString rateCaption(int sentThisMinute, std::optional<int> minutesLeft);
    // Label4 while row `n` of `rows` goes to `phone`: "Στέλνω στο : phone - n από rows, υπολείπονται m".
    static QString progressCaption(const QString &phone, int n, int rows);

Q_SIGNALS:
    void stateChanged(orv::SendRun::State state);
    void animationShown(bool shown);
    void progressStarted(int maximum, int value);
    void progressed(int value);
    void phoneColumnWidthChanged(int twips);
    void statusChanged(const QString &text); // Label4
    void trayTipChanged(const QString &tip);
    void captionChanged(const QString &caption);
    // The queue changed: re-read the grid and rewrite its headers.
    void queueChanged();
    // The run ended (after its messages were shown).
    void finished(const orv::SendRun::Result &result);

private:
    void setState(State state);
    bool checkAndAsk(const Inputs &inputs);
    bool offerTestMessage();
    bool startRows(const AccountSnapshot &account);
    std::optional<QList<int>> rowsToSend();
    SendRunWorker::Setup workerSetup(const QList<int> &ids, const AccountSnapshot &account) const;
    void workerFinished(const SendRunWorker::Outcome &outcome);
    QString boxSender();
    void showProgress(const SendRunWorker::Progress &progress);
    void tellEnd(const Result &result);
    void sendNotification();
    void showError(const AppError &error);

    Database &m_db;
    State m_state = State::Idle;
    Inputs m_inputs;     // what the run was started with; the schedule is decided by the checks
    bool m_scheduled = false;
    std::mutex m_boxMutex; // the worker reads the sender box while the window edits it
    QString m_boxSender;
    std::unique_ptr<SendRunWorker> m_worker;
    QThread *m_thread = nullptr;
    ThreadMailbox *m_mailbox; // the worker's reports, delivered on this object's thread
    QPointer<QWidget> m_dialogParent;
    QPointer<QObject> m_notifier;
    std::function<void()> m_chooseNotification;
    QTimer *m_timer3;
    float m_unitPrice = 0;
    std::atomic<int> m_sentThisMinute = 0;
    int m_sentInRun = 0;
    int m_runRows = 0;
};

// The quick-send window opens here for the test message of a large run: modally, with the sender
// just stored, `text` (the message as the first queued customer gets it) and the user's own
// number; its send is a single-number request. Until the quick-send window installs itself, a
// Yes to the offer goes on as if the user declined.
using TestMessageWindow = std::function<void(QWidget *parent, const QString &text)>;
void installTestMessageWindow(TestMessageWindow window);
const TestMessageWindow &testMessageWindow();

} // namespace orv

Q_DECLARE_METATYPE(orv::SendRun::Result)
