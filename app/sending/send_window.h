#pragma once

#include "app/sending/cost_estimate.h"
#include "app/sending/send_run.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QSystemTrayIcon;
class QTableView;
class QTimer;

namespace orv {

class Database;
class MessageTextEdit;
namespace numbercheck {
class NumberCheck;
}

// Windows that the send window opens but that live elsewhere; a button whose window is not
// installed stays disabled.
struct SendWindowHooks
{
    // Command5: the recipient tree for SelItem above 6, else the preset list; both append rows
    // to the queue, which the window reads again afterwards.
    std::function<void(QWidget *parent)> chooseRecipients;
    // Command7: a saved message; returns the chosen sender and text, or nothing.
    std::function<std::optional<std::pair<QString, QString>>(QWidget *parent)> pickSavedMessage;
    // Command9: saves the text with a title.
    std::function<void(QWidget *parent, const QString &sender, const QString &text)> saveMessage;

    static SendWindowHooks &instance();
};

// "Αποστολή μηνύματος": composes a message, shows the send queue and sends it.
class Form2 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    // Opens the window modally and returns when it has closed; hiding it keeps it open.
    // `prepare` runs after the window's start, before it is shown (a caller's message or moment).
    // While a send window exists (also hidden in the tray), it is shown again instead and `prepare`
    // runs only when no run is going on in it.
    static void showModal(QWidget *parent, const std::function<void(Form2 &window)> &prepare = {});
    // The send window that exists, or null.
    static Form2 *existing();

    SendRun *run() const { return m_run; }
    numbercheck::NumberCheck *numberCheck() const { return m_numberCheck; }
    // Re-reads the queue into the grid and rewrites the two header cells.
    void showQueue();

    QPushButton *Command8 = nullptr;
    QPushButton *Command11 = nullptr;
    QPushButton *Command7 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command9 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command3 = nullptr;
    QCheckBox *previewChoice = nullptr; // shows the send preview before a run
    QComboBox *Combo5 = nullptr;
    QLabel *Label19 = nullptr;
    MessageTextEdit *Text2 = nullptr;
    QLabel *Label21 = nullptr;
    QCheckBox *chkFooter = nullptr; // "Υποσέλιδο :", the footer under every message
    QLineEdit *txtFooter = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label13 = nullptr;
    QTableView *MSFlexGrid1 = nullptr;
    QRadioButton *Option11 = nullptr;
    QRadioButton *Option12 = nullptr;
    QDateEdit *DTPicker2 = nullptr;
    QComboBox *Combo1 = nullptr;
    QComboBox *Combo2 = nullptr;
    QComboBox *Combo4 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *anmAVI = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label16 = nullptr;
    QPushButton *cmdStop = nullptr; // "Διακοπή", shown while a run is going on
    QWidget *SMSPost1 = nullptr;
    QTimer *Timer2 = nullptr;
    QMenu *mnuChoices = nullptr;
    QAction *mnuView = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void applyState();
    void runStateChanged(SendRun::State state);
    void runFinished(const SendRun::Result &result);
    void stopWork();
    void numberCheckFinished();
    void showQueueHead();
    void readQueue(const QString &statement);
    void load();
    void addNumbers();
    void checkNumbers();
    void pickSavedMessage();
    void chooseRecipients();
    void hideToTray();
    void saveMessage();
    void send();
    bool previewAccepted(const SendRun::Inputs &inputs);
    void startSendLog(const SendRun::Inputs &inputs);
    void insertPlaceholder(int index);
    void recount();
    void showCost();
    void readCosts();
    // The footer in force: the box's text while its check box is ticked.
    QString footer() const;
    void footerChanged();
    void applyFooter();
    void chooseSendMoment();
    void removeDuplicates();
    void deleteSelected();
    void tickClock();
    void showAgain();
    void saveOnClose();
    void layOutGrid(int phoneWidthTwips);
    void refreshQueueCount();
    void showStepError(const AppError &error);

    std::unique_ptr<Database> m_queueDb;
    QSqlQueryModel *m_queueModel = nullptr;
    QMovie *m_animation = nullptr;
    bool m_closeAfterRun = false; // the window was closed during a run: it closes when the run ends
    bool m_sendOffered = true;    // Command3 while no run goes: off after a run emptied the queue
    bool m_rowChosen = false;     // a grid row was clicked: Command1 may delete it
    SendRun *m_run = nullptr;
    numbercheck::NumberCheck *m_numberCheck = nullptr;
    costestimate::Estimator m_estimator; // the queue as last read, for the cost label
    int m_costsRead = 0;                 // the latest reading of the costs asked for
    bool m_costsKnown = false;           // m_estimator holds the queue as it was last shown
};

} // namespace orv
