#pragma once

#include "app/namedays/calendar.h"
#include "app/namedays/name_forms.h"
#include "common/apperror.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace orv {

namespace balance {
struct AccountReading;
}
class Form2;
class GuideWindow;
class LinkLabel;
namespace planning {
class GreetingScheduler;
}
class TaskPanel;

// frmTaskPanel: the main window with the task panel, the vendor's links, the news browser,
// the name-day frame and the status bar; its load does the program's start work.
class frmTaskPanel final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTaskPanel)

public:
    explicit frmTaskPanel(QWidget *parent = nullptr);
    ~frmTaskPanel() override;

    // The start work, step by step. False when the program has to end (an accepted update,
    // a decimal point that is not the comma, a database that cannot be used).
    bool Form_Load();
    // The process exit code after Form_Load() returned false: 0 for an update, 1 when the program cannot go on.
    int loadExitCode() const { return m_loadExitCode; }

    // Reads balance, prices and flags of the account (the timer tick and "Σύνδεση").
    void RefreshBalance();
    // The balance timer; the send and quick-send windows switch it on again when they close.
    QTimer *balanceTimer() const { return Timer1; }

    TaskPanel *taskPanel() const { return wndTaskPanel; }
    QString panelText(int panel) const;
    // The file the window's phone-book lookups use (the setting Database, else the default file).
    QString databasePath() const { return m_databasePath; }
    int selItem() const { return m_selItem; }

    // The task-panel actions, one per item.
    void openLoginDetails();
    void openProfile();
    void openDatabaseChoice();
    void openRecipientChooser();
    void openSendWindow();
    void openQuickSend();
    void openTodaysCelebrants();
    void openReports();
    void openOrderPage();
    void changeLook();
    void openPhoneBook();
    void openGuide();
    void openOptOutList();
    void createNewAccount();
    // The customers who celebrate on `day` and the wishes to them (the strip's link, "Γιορτές πελατών").
    void openCelebrants(const QDate &day);
    // Fires at the next midnight; the strip then shows the new day.
    QTimer *midnightTimer() const { return m_midnightTimer; }
    // The portability lookup of one number (": Εύρεση φορητότητας τηλεφώνου").
    void lookUpPortability();
    // "Αυτόματες ευχές": the rules of the wishes the program sends by itself.
    void openGreetings();
    // The planner of the automatic wishes (made by Form_Load) and the timer that wakes it.
    planning::GreetingScheduler *greetings() const { return m_greetings.get(); }
    QTimer *greetingTimer() const { return m_greetingTimer; }

Q_SIGNALS:
    // The main window was closed: the program ends.
    void programEnded();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildLinks();
    void buildNameDayFrame();
    void buildStatusBar();
    void CreateTaskPanel();
    void wndTaskPanel_ItemClick(int group, int item, const QString &caption);
    bool CheckForUpdate();
    bool decimalSeparatorIsComma();
    void applyLook();
    void fillNameDays();
    void showNameDays(const QDate &day);
    void turnOfTheDay();
    void showSendWindow(const std::function<void(Form2 &)> &prepare);
    void showInBrowser(const QString &address);
    void setPanelText(int panel, const QString &text);
    void storeAccount(const balance::AccountReading &reading);
    void showLoadError(const AppError &error);
    void startGreetings();
    void showPlannedWishes();
    void greetingsSent(const AppError *error, float balance);

    TaskPanel *wndTaskPanel;
    QLabel *Label2;
    LinkLabel *Label5;
    LinkLabel *Label14;
    LinkLabel *Label6;
    LinkLabel *Label1;
    LinkLabel *Label9;
    LinkLabel *Label13;
    LinkLabel *Label7;
    LinkLabel *Label3;
    LinkLabel *Image1;
    LinkLabel *Image2;
    QFrame *Frame1;
    QLabel *Label11;
    QLabel *Label10;
    LinkLabel *Label8;
    QLabel *Label12;
    LinkLabel *m_celebrantsLink;
    QPointer<GuideWindow> m_guide;
    QWebEngineProfile *m_browserProfile;
    QWebEngineView *wb1;
    std::array<QLabel *, 6> m_panels{};
    QTimer *Timer1;
    QTimer *m_midnightTimer;
    namedays::Calendar m_calendar;
    namedays::NameForms m_nameForms;
    QDate m_stripDay;
    LinkLabel *m_plannedLink;
    QTimer *m_greetingTimer;
    std::unique_ptr<planning::GreetingScheduler> m_greetings;

    QString m_databasePath;
    int m_loadExitCode = 0;
    int m_selItem = 0;
};

} // namespace orv
