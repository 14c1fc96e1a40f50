#pragma once

#include "app/planning/greeting_plan.h"
#include "app/planning/greeting_settings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace orv::planning {

// "Αυτόματες ευχές": the rules of the name-day and birthday wishes, the quiet hours, the days the
// program does not run, the autostart entry, and the wishes of the coming days with their cost.
class GreetingsWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GreetingsWindow)

public:
    // `planInputs` gives the calendar and name forms for the list of the coming days.
    GreetingsWindow(const PlanInputs &planInputs, QWidget *parent = nullptr);

    // Days the list of coming wishes covers.
    static constexpr int ListedDays = 7;

private:
    struct RuleControls
    {
        QCheckBox *enabled = nullptr;
        QLineEdit *text = nullptr;
        QTimeEdit *hour = nullptr;
        QLineEdit *sender = nullptr;
        QCheckBox *allGroups = nullptr;
        QListWidget *groups = nullptr;
    };

    QWidget *buildRule(const QString &title, const QString &prefix, RuleControls &controls);
    QWidget *buildDays();
    void loadGroups();
    void showSettings(const GreetingSettings &settings);
    void showRule(const GreetingRule &rule, RuleControls &controls);
    GreetingRule ruleOf(const RuleControls &controls) const;
    GreetingSettings chosen() const;

    void cmdSave_Click();
    void showComingWishes();

    PlanInputs m_inputs;
    RuleControls m_nameDay;
    RuleControls m_birthday;
    QTimeEdit *txtQuietStart;
    QTimeEdit *txtQuietEnd;
    std::array<QCheckBox *, 7> chkClosed{};
    QLineEdit *txtClosedDates;
    QCheckBox *chkHandOver;
    QCheckBox *chkWithoutAsking;
    QCheckBox *chkAutostart;
    QTableWidget *grdComing;
    QLabel *lblCost;
    QPushButton *cmdRepeats;
    QPushButton *cmdSave;
    QPushButton *cmdClose;
};

// The closed dates as the window's box reads them ("25/12/2026, 1/1/2027"); nothing when a piece is no date.
std::optional<QList<QDate>> readClosedDates(const QString &text);

} // namespace orv::planning
