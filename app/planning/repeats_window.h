#pragma once

#include "app/planning/greeting_plan.h"
#include "app/planning/repeating_messages.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

namespace orv::planning {

// "Επαναλαμβανόμενα μηνύματα": the saved messages that go out again and again, each with its
// days, hour and groups; paused, resumed or deleted here, with the next times and their cost.
class RepeatsWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepeatsWindow)

public:
    explicit RepeatsWindow(const PlanInputs &planInputs, QWidget *parent = nullptr);

    // Occurrences the list of next times shows.
    static constexpr int ListedOccurrences = 5;

private:
    QWidget *buildForm();
    void loadGroups();
    void loadRules();
    void showRule(int row);
    RepeatRule ruleOnForm() const;
    void showEvery();

    void cmdNew_Click();
    void cmdSave_Click();
    void cmdPause_Click();
    void cmdDelete_Click();
    void showNextTimes(const RepeatRule &rule);

    PlanInputs m_inputs;
    QList<RepeatRule> m_rules;
    QListWidget *lstRules;
    QLineEdit *txtTitle;
    QLineEdit *txtText;
    QLineEdit *txtSender;
    QComboBox *cboEvery;
    std::array<QCheckBox *, 7> chkWeekday{};
    QSpinBox *txtDay;
    QSpinBox *txtMonth;
    QTimeEdit *txtHour;
    QCheckBox *chkAllGroups;
    QListWidget *lstGroups;
    QPushButton *cmdNew;
    QPushButton *cmdSave;
    QPushButton *cmdPause;
    QPushButton *cmdDelete;
    QTableWidget *grdNext;
    QLabel *lblCost;
};

} // namespace orv::planning
