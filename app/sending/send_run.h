#pragma once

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
#include <mutex>
#include <optional>

class QTimer;

namespace orv {

class Database;

// The send run behind the send window's Command3: the checks and questions, then every queued
// row personalised, posted to the gateway and marked with its reply, with progress, a local
// balance, the rate caption and the end-of-run notification. Holds no widgets: the window
// shows what the signals tell it. The rows go out on a worker thread (SendRunWorker) while the
// window's thread serves the window, its questions and messages.
class SendRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendRun)

public:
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

    inline static const QString FooterTooLongText =
        QStringLiteral("Το μήνυμα μαζί με το υποσέλιδο ξεπερνά τους 306 χαρακτήρες. Συντομεύστε το κείμενο ή το "
                       "υποσέλιδο.");

    // Queue rows beyond which the run offers a test message to the user's own phone.
    static constexpr int TestMessageThreshold = 19;
    // Queue rows beyond which the run offers an SMS when it has finished.
    static constexpr int NotificationThreshold = 500;
    static constexpr int RateIntervalMs = 60000;

    explicit SendRun(Database &queueDatabase, QObject *parent = nullptr);

    // Parent of the questions and message boxes.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // The SMSPost control that sends the end-of-run notification (may be null).
    void setNotifier(QObject *smsPost) { m_notifier = smsPost; }
    // Shows frmFinish modally; the default opens the real window.
    void setNotificationChooser(std::function<void()> chooser) { m_chooseNotification = std::move(chooser); }

    // The whole run; returns when it is over. The window stays usable meanwhile (its events are
    // served while the worker posts), so stop() can end it.
    void run(const Inputs &inputs);
    // Stops a run that is going on: the requests in flight are cancelled and their rows, like every
    // row not yet posted, stay queued. Does nothing otherwise.
    void stop();
    // The sender box as it is now: each row stores it with its reply, so it follows edits made during
    // the run. The text stored is the one each customer was sent.
    void setBoxSender(const QString &sender);
    bool isRunning() const { return m_running; }

    // Tick of Timer3: the rate of the last minute and the minutes left, in the window caption.
    void updateRate();
    QTimer *rateTimer() const { return m_timer3; }

    float unitPrice() const { return m_unitPrice; }
    int sentThisMinute() const { return m_sentThisMinute; }
    // Why the last run ended (Done also when it ended before posting).
    SendRunWorker::End lastEnd() const { return m_lastEnd; }
    int sentInRun() const { return m_sentInRun; }
    int runRows() const { return m_runRows; }

    // The scheduled moment of the date and the hour and minute boxes, or the error when they
    // form no valid date and time.
    static std::optional<QDateTime> scheduledMoment(const QDate &date, const QString &hour, const QString &minute,
                                                    AppError *error = nullptr);
    // "Αποστολή N SMS το λεπτό, απομένουν M λεπτά περίπου"; M is empty when nothing went out.
    static QString rateCaption(int sentThisMinute, std::optional<int> minutesLeft);

Q_SIGNALS:
    void animationShown(bool shown);
    void sendEnabled(bool enabled);     // Command3
    void queueEditingEnabled(bool enabled);
    void progressStarted(int maximum, int value);
    void progressed(int value);
    void phoneColumnWidthChanged(int twips);
    void statusChanged(const QString &text); // Label4
    void trayTipChanged(const QString &tip);
    void captionChanged(const QString &caption);
    // The queue changed: re-read the grid and rewrite its headers.
    void queueChanged();
    // Rows still queued at the end; Label13 shows the bare number.
    void rowsLeft(int rows);

private:
    bool checkAndAsk(const Inputs &inputs);
    bool offerTestMessage();
    void sendRows();
    std::optional<QList<int>> rowsToSend();
    SendRunWorker::Setup workerSetup(const QList<int> &ids) const;
    SendRunWorker::Outcome runWorker(const SendRunWorker::Setup &setup);
    QString boxSender();
    void showProgress(const SendRunWorker::Progress &progress);
    void finish(SendRunWorker::End end, int answered);
    void sendNotification();
    void showError(const AppError &error);

    Database &m_db;
    Inputs m_inputs;     // what the run was started with; the schedule is decided by the checks
    bool m_scheduled = false;
    QString m_username;
    QString m_password;
    std::mutex m_boxMutex; // the worker reads the sender box while the window edits it
    QString m_boxSender;
    std::mutex m_workerMutex;
    SendRunWorker *m_worker = nullptr;
    bool m_stopRequested = false;
    SendRunWorker::End m_lastEnd = SendRunWorker::End::Done;
    QPointer<QWidget> m_dialogParent;
    QPointer<QObject> m_notifier;
    std::function<void()> m_chooseNotification;
    QTimer *m_timer3;
    float m_unitPrice = 0;
    std::atomic<int> m_sentThisMinute = 0;
    int m_sentInRun = 0;
    int m_runRows = 0;
    bool m_running = false;
};

// The quick-send window opens here for the test message of a large run: modally, with the sender
// just stored, `text` (the message as the first queued customer gets it) and the user's own
// number; its send is a single-number request. Until the quick-send window installs itself, a
// Yes to the offer goes on as if the user declined.
using TestMessageWindow = std::function<void(QWidget *parent, const QString &text)>;
void installTestMessageWindow(TestMessageWindow window);
const TestMessageWindow &testMessageWindow();

} // namespace orv
