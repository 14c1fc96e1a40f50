#pragma once

#include "app/sending/quick_list_send.h"
#include "app/storage/opt_out_list.h"

#include <QDialog>
#include <QLabel>

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class LinkLabel;
class MessageTextEdit;
namespace quicksend {
struct SendInput;
}

// Connects the send window's saved-message buttons, and the send run's test
// message, to the windows of the quick send and the saved messages. Safe to call repeatedly.
void installIntoSendWindow();

// frmSMS: sends one message at once to the number box or to a typed list of numbers.
class frmSMS final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSMS)

public:
    explicit frmSMS(QWidget *parent = nullptr);

    // Opens the window modally for the send run's test message, with the message as the first
    // customer gets it. That text is the run's, not the user's: it is not kept for next time.
    static void openForTestMessage(QWidget *parent, const QString &text);

    // Reads the available amount from the account script; done when the window is first shown
    // and whenever it becomes active again after a window it opened.
    void activate();

    QLineEdit *Text1;       // sender
    MessageTextEdit *Text2; // message
    QLabel *Label6;         // character count
    QLabel *Label3;         // number of SMS
    QLineEdit *Text3;       // number box
    QPlainTextEdit *Text8;  // list of numbers
    LinkLabel *Label2;   // send
    LinkLabel *Label8;   // wide view
    LinkLabel *Label10;  // saved-message picker
    QPushButton *Command7;  // saved-message picker
    QPushButton *Command9;  // save with a title
    LinkLabel *Label9;   // delivery report hint
    QLabel *Label13;
    QLabel *Label14;        // available amount
    QRadioButton *Option11; // send now
    QRadioButton *Option12; // send at
    QDateEdit *DTPicker2;
    QComboBox *Combo3; // hour
    QComboBox *Combo2; // minute
    QComboBox *Combo1; // past sends
    QLabel *Label12;   // list-send progress
    QLabel *listCost;  // estimated cost of a send to the list

    void done(int result) override;
    // The send to the list box that is going on, if any.
    QuickListSend *listSend() const { return m_listSend; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void load();
    void loadLog();

    void updateCounters();
    void showListCost();
    void scheduleChosen();
    void widen();
    void send();
    bool settlePlaceholders();
    bool refuseOptedOut(const quicksend::SendInput &input);
    void sendSingle();
    void sendList();
    void listSendFinished(const QuickListSend::Result &result);
    void pickSavedMessage();
    void saveWithTitle();
    void showDeliveryReportHint();
    void unload();

    // Posts one quick-send request; true when the gateway answered.
    bool post(const QString &to, const QString &delayUntil);
    void showAmount();
    void refuseWithoutCredits();
    void addLogLine(const QString &line);
    void writeRow(const QString &phone, const QString &msgid, std::optional<qint64> sendId = std::nullopt);
    void showError(const QString &text);

    float m_available = 0;
    bool m_shown = false;
    bool m_sending = false;
    OptOutKeys m_optedOut; // the opt-out list as the send began
    bool m_unloaded = false;
    QuickListSend *m_listSend;
    bool m_testMessage = false; // opened for a run's test message
};

} // namespace orv
