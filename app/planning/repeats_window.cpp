/*
 * Runs the dialog that lists the repeating messages, edits one of them and previews its next
 * sendings with their cost. The rows of lstRules match the positions in m_rules, and the current
 * row tells which rule the form shows, with -1 for a new one. Changing the row calls showRule,
 * which fills the form and the preview; ruleOnForm reads the form back. Save, pause and delete
 * write to the database, reload everything with loadRules and then choose a row again, because the
 * reload leaves none selected.
 */
#include "app/planning/repeats_window.h"

#include "app/planning/greeting_scheduler.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orv::planning {

namespace {

const QString kDeleteQuestion = QStringLiteral("Να διαγραφεί το επαναλαμβανόμενο μήνυμα «%1»;");
const QString kNoText = QStringLiteral("Γράψτε το κείμενο του μηνύματος.");
const QString kNoDay = QStringLiteral("Διαλέξτε τουλάχιστον μία ημέρα της εβδομάδας.");

// A rule without a title is shown by the first 30 characters of its text. The delete question uses
// the same caption, so the user sees there what the list shows.
QString listCaption(const RepeatRule &rule)
{
    return (rule.title.isEmpty() ? rule.text.left(30) : rule.title) + QStringLiteral(" — ") + rule.description() +
           (rule.paused ? QStringLiteral(" (σε παύση)") : QString());
}

} // namespace

// The groups are loaded before the first showRule, which has to tick them. The last step puts the
// form into its state for a new rule, so the window opens with nothing selected.
RepeatsWindow::RepeatsWindow(const PlanInputs &planInputs, QWidget *parent) : QDialog(parent), m_inputs(planInputs)
{
    setObjectName(QStringLiteral("RepeatsWindow"));
    setWindowTitle(QStringLiteral("Επαναλαμβανόμενα μηνύματα"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lstRules = new QListWidget(this);
    lstRules->setObjectName(QStringLiteral("lstRules"));
    top->addWidget(lstRules, 1);
    top->addWidget(buildForm(), 1);
    layout->addLayout(top);

    auto *buttons = new QHBoxLayout;
    cmdNew = new QPushButton(QStringLiteral("&Νέο"), this);
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    cmdSave = new QPushButton(QStringLiteral("&Αποθήκευση"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdPause = new QPushButton(QStringLiteral("&Παύση"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdDelete = new QPushButton(QStringLiteral("&Διαγραφή"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    auto *close = new QPushButton(QStringLiteral("&Κλείσιμο"), this);
    for (QPushButton *button : {cmdNew, cmdSave, cmdPause, cmdDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    auto *next = new QGroupBox(QStringLiteral("Οι επόμενες αποστολές"), this);
    auto *nextLayout = new QVBoxLayout(next);
    grdNext = new QTableWidget(0, 3, next);
    grdNext->setObjectName(QStringLiteral("grdNext"));
    grdNext->setHorizontalHeaderLabels(
        {QStringLiteral("Πότε"), QStringLiteral("Παραλήπτες"), QStringLiteral("Κόστος")});
    grdNext->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNext->verticalHeader()->hide();
    grdNext->horizontalHeader()->setStretchLastSection(true);
    nextLayout->addWidget(grdNext);
    lblCost = new QLabel(next);
    lblCost->setObjectName(QStringLiteral("lblCost"));
    nextLayout->addWidget(lblCost);
    layout->addWidget(next);

    // Fires for a click in the list as well as for setCurrentRow in the code. The save and pause
    // handlers rely on that to fill the form again after a reload.
    connect(lstRules, &QListWidget::currentRowChanged, this, &RepeatsWindow::showRule);
    connect(cmdNew, &QPushButton::clicked, this, &RepeatsWindow::cmdNew_Click);
    connect(cmdSave, &QPushButton::clicked, this, &RepeatsWindow::cmdSave_Click);
    connect(cmdPause, &QPushButton::clicked, this, &RepeatsWindow::cmdPause_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &RepeatsWindow::cmdDelete_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    loadGroups();
    loadRules();
    cmdNew_Click();
    resize(900, 640);
}

QWidget *RepeatsWindow::buildForm()
{
    auto *box = new QGroupBox(QStringLiteral("Μήνυμα"), this);
    auto *form = new QFormLayout(box);
    txtTitle = new QLineEdit(box);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtText = new QLineEdit(box);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtSender = new QLineEdit(box);
    txtSender->setObjectName(QStringLiteral("txtSender"));
    txtSender->setMaxLength(11);
    cboEvery = new QComboBox(box);
    cboEvery->setObjectName(QStringLiteral("cboEvery"));
    // The order must follow RepeatRule::Every, Week, Month, Year, because the index is cast to the
    // enum and back without a table between them.
    cboEvery->addItems({QStringLiteral("Κάθε εβδομάδα"), QStringLiteral("Κάθε μήνα"), QStringLiteral("Κάθε χρόνο")});
    auto *weekdays = new QHBoxLayout;
    const QStringList names{QStringLiteral("Δευ"), QStringLiteral("Τρι"), QStringLiteral("Τετ"), QStringLiteral("Πεμ"),
                            QStringLiteral("Παρ"), QStringLiteral("Σαβ"), QStringLiteral("Κυρ")};
    // Box 0 is Monday and stands for weekday 1, so Sunday has index 6 and value 7, as in
    // RepeatRule::weekdays.
    for (int day = 0; day < 7; ++day) {
        chkWeekday[size_t(day)] = new QCheckBox(names[day], box);
        chkWeekday[size_t(day)]->setObjectName(QStringLiteral("chkWeekday%1").arg(day + 1));
        weekdays->addWidget(chkWeekday[size_t(day)]);
    }
    txtDay = new QSpinBox(box);
    txtDay->setObjectName(QStringLiteral("txtDay"));
    // The limits equal those that load applies to stored values, so the spin box does not alter a
    // loaded day; the same holds for the month below.
    txtDay->setRange(1, 31);
    txtDay->setToolTip(QStringLiteral("Σε μήνα με λιγότερες ημέρες: η τελευταία του μήνα"));
    txtMonth = new QSpinBox(box);
    txtMonth->setObjectName(QStringLiteral("txtMonth"));
    txtMonth->setRange(1, 12);
    txtHour = new QTimeEdit(box);
    txtHour->setObjectName(QStringLiteral("txtHour"));
    txtHour->setDisplayFormat(QStringLiteral("HH:mm"));
    chkAllGroups = new QCheckBox(QStringLiteral("Όλες οι ομάδες"), box);
    chkAllGroups->setObjectName(QStringLiteral("chkAllGroups"));
    lstGroups = new QListWidget(box);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    lstGroups->setMaximumHeight(100);
    form->addRow(QStringLiteral("Τίτλος :"), txtTitle);
    form->addRow(QStringLiteral("Κείμενο :"), txtText);
    form->addRow(QStringLiteral("Αποστολέας :"), txtSender);
    form->addRow(QStringLiteral("Επανάληψη :"), cboEvery);
    form->addRow(QStringLiteral("Ημέρες :"), weekdays);
    form->addRow(QStringLiteral("Ημέρα του μήνα :"), txtDay);
    form->addRow(QStringLiteral("Μήνας :"), txtMonth);
    form->addRow(QStringLiteral("Ώρα :"), txtHour);
    form->addRow(chkAllGroups);
    form->addRow(lstGroups);
    // Connected after the items are added. Adding the first one moves the index from -1 to 0, and
    // showEvery called at that moment would use check boxes that do not exist yet.
    connect(cboEvery, &QComboBox::currentIndexChanged, this, &RepeatsWindow::showEvery);
    connect(chkAllGroups, &QCheckBox::toggled, lstGroups, [this](bool all) { lstGroups->setEnabled(!all); });
    return box;
}

void RepeatsWindow::loadGroups()
{
    Database db(schema::phoneBookDatabase());
    QSqlQuery groups = db.query(QStringLiteral("SELECT GroupID, GroupName FROM groups ORDER BY GroupName"));
    while (groups.next()) {
        auto *item = new QListWidgetItem(groups.value(1).toString(), lstGroups);
        // Holds the group id by which showRule ticks the item and which ruleOnForm stores in the
        // rule.
        item->setData(Qt::UserRole, groups.value(0).toInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Reads the stored rules again into m_rules, the plan inputs and the list together, so the three
// stay in step. After an error the message is shown and all three are left empty.
void RepeatsWindow::loadRules()
{
    Database db(folders::defaultDatabase());
    AppError error;
    const std::optional<QList<RepeatRule>> rules = repeats::load(db, &error);
    if (!rules)
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), this);
    m_rules = rules.value_or(QList<RepeatRule>());
    m_inputs.repeats = m_rules;
    // Clearing the list changes the current row, and without the blocker showRule would run in the
    // middle of the reload. The form therefore still shows the old rule on return, and the caller
    // has to select a row or call cmdNew_Click.
    const QSignalBlocker blocker(lstRules);
    lstRules->clear();
    for (const RepeatRule &rule : m_rules)
        lstRules->addItem(listCaption(rule));
}

void RepeatsWindow::showRule(int row)
{
    // Any row outside m_rules, such as -1, gives a default rule: weekly on Monday at 10:00 for all
    // groups, with id 0.
    const RepeatRule rule = row >= 0 && row < m_rules.size() ? m_rules[row] : RepeatRule();
    txtTitle->setText(rule.title);
    txtText->setText(rule.text);
    txtSender->setText(rule.sender);
    cboEvery->setCurrentIndex(int(rule.every));
    for (int day = 0; day < 7; ++day)
        chkWeekday[size_t(day)]->setChecked(rule.weekdays.contains(day + 1));
    txtDay->setValue(rule.day);
    txtMonth->setValue(rule.month);
    txtHour->setTime(rule.hour);
    chkAllGroups->setChecked(rule.groups.isEmpty());
    lstGroups->setEnabled(!rule.groups.isEmpty());
    for (int i = 0; i < lstGroups->count(); ++i) {
        QListWidgetItem *item = lstGroups->item(i);
        item->setCheckState(rule.groups.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    // A rule without an id is not in the table, so there is nothing to pause or delete yet.
    const bool stored = rule.id > 0;
    cmdPause->setEnabled(stored);
    cmdDelete->setEnabled(stored);
    cmdPause->setText(rule.paused ? QStringLiteral("&Συνέχεια") : QStringLiteral("&Παύση"));
    // Called directly because setting the combo to the index it already has emits no signal.
    showEvery();
    showNextTimes(rule);
}

// Fields the chosen repetition does not use are disabled but keep their values. Switching from
// monthly to weekly and back still shows the same day, and ruleOnForm reads the disabled fields
// too.
void RepeatsWindow::showEvery()
{
    const auto every = RepeatRule::Every(cboEvery->currentIndex());
    for (QCheckBox *box : chkWeekday)
        box->setEnabled(every == RepeatRule::Every::Week);
    txtDay->setEnabled(every != RepeatRule::Every::Week);
    txtMonth->setEnabled(every == RepeatRule::Every::Year);
}

RepeatRule RepeatsWindow::ruleOnForm() const
{
    const int row = lstRules->currentRow();
    // Starts from the stored rule so that the id and the pause flag, which have no field on the
    // form, are carried over. With no row selected the id stays 0, and saving inserts a new rule.
    RepeatRule rule = row >= 0 && row < m_rules.size() ? m_rules[row] : RepeatRule();
    rule.title = txtTitle->text().trimmed();
    rule.text = txtText->text();
    rule.sender = txtSender->text().trimmed();
    rule.every = RepeatRule::Every(cboEvery->currentIndex());
    rule.weekdays.clear();
    for (int day = 0; day < 7; ++day) {
        if (chkWeekday[size_t(day)]->isChecked())
            rule.weekdays.insert(day + 1);
    }
    rule.day = txtDay->value();
    rule.month = txtMonth->value();
    rule.hour = txtHour->time();
    rule.groups.clear();
    if (!chkAllGroups->isChecked()) {
        for (int i = 0; i < lstGroups->count(); ++i) {
            if (lstGroups->item(i)->checkState() == Qt::Checked)
                rule.groups << lstGroups->item(i)->data(Qt::UserRole).toInt();
        }
    }
    return rule;
}

void RepeatsWindow::cmdNew_Click()
{
    lstRules->setCurrentRow(-1);
    // Needed besides setCurrentRow: when no row was selected before, as on opening, that call
    // changes nothing and sends no signal, and the form would keep its old contents.
    showRule(-1);
}

void RepeatsWindow::cmdSave_Click()
{
    RepeatRule rule = ruleOnForm();
    if (rule.text.trimmed().isEmpty()) {
        showMessage(kNoText, Dialogs::Icon::Warning, QString(), this);
        return;
    }
    // A weekly rule without weekdays would match no date at all. The other repetitions need no
    // such check, as their spin boxes always hold a value.
    if (rule.every == RepeatRule::Every::Week && rule.weekdays.isEmpty()) {
        showMessage(kNoDay, Dialogs::Icon::Warning, QString(), this);
        return;
    }
    Database db(folders::defaultDatabase());
    if (!repeats::save(db, rule)) {
        showMessage(db.lastError().text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    loadRules();
    // The row is looked up by id, which save has filled in for a new rule. The reload left no
    // current row, so selecting one is a real change and showRule runs, even for the rule that was
    // on the form before.
    for (int row = 0; row < m_rules.size(); ++row) {
        if (m_rules[row].id == rule.id)
            lstRules->setCurrentRow(row);
    }
}

void RepeatsWindow::cmdPause_Click()
{
    const int row = lstRules->currentRow();
    if (row < 0 || row >= m_rules.size())
        return;
    // Takes the stored rule and not the form, so unsaved edits are not written along with the
    // pause; selecting the row again afterwards replaces them with the stored values.
    RepeatRule rule = m_rules[row];
    rule.paused = !rule.paused;
    Database db(folders::defaultDatabase());
    if (!repeats::save(db, rule)) {
        showMessage(db.lastError().text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    loadRules();
    // The row number is still right, since load orders by Id and an update does not move the rule.
    lstRules->setCurrentRow(row);
}

void RepeatsWindow::cmdDelete_Click()
{
    const int row = lstRules->currentRow();
    // The range is tested first, because the question already reads m_rules[row]. No is passed as
    // the default answer, and any answer but yes leaves the rule alone.
    if (row < 0 || row >= m_rules.size() ||
        !askYesNo(kDeleteQuestion.arg(listCaption(m_rules[row])), QString(), this, Dialogs::Answer::No))
        return;
    Database db(folders::defaultDatabase());
    if (!repeats::remove(db, m_rules[row].id)) {
        showMessage(db.lastError().text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    loadRules();
    // The deleted rule is still on the form after the reload, so the form is reset for a new one.
    cmdNew_Click();
}

// The rule's next times, each with the customers it reaches now and what that costs.
void RepeatsWindow::showNextTimes(const RepeatRule &rule)
{
    // Cleared before the early return, so a new or paused rule shows an empty preview and not that
    // of the rule selected before.
    grdNext->setRowCount(0);
    lblCost->clear();
    if (rule.id == 0 || rule.paused)
        return;
    Database phoneBook(schema::phoneBookDatabase());
    // Read once for all the moments below, as are the prices, so every row of the preview rests on
    // the same customers and rates.
    const QList<PlanCustomer> customers = readPlanCustomers(phoneBook, nullptr).value_or(QList<PlanCustomer>());
    costestimate::Estimate total;
    const costestimate::Prices prices = costestimate::Prices::current();
    for (const QDateTime &moment : rule.nextOccurrences(Clock::currentDateTime(), ListedOccurrences)) {
        // Plans this one rule for the day of the moment. The rule passed in is used, and not
        // m_inputs.repeats, so that other rules falling on the same day do not enter its count or
        // cost.
        const QList<PlannedWish> messages = planRepeats(moment.date(), customers, {rule}, m_inputs);
        const costestimate::Estimate cost = wishCost(messages, prices);
        // Added field by field, so a customer reached on three dates counts three times in the
        // total, just as three messages would.
        total.recipients += cost.recipients;
        total.sms += cost.sms;
        total.cost += cost.cost;
        total.unpriced += cost.unpriced;
        const int row = grdNext->rowCount();
        grdNext->insertRow(row);
        // The planned sending time is preferred over the rule's own hour, because the plan decides
        // when the messages go out. When nobody is reached there is no message to take it from,
        // and the rule's moment is shown with a count of 0.
        const QString when = messages.isEmpty() ? moment.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                                : messages.first().sendAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        grdNext->setItem(row, 0, new QTableWidgetItem(when));
        grdNext->setItem(row, 1, new QTableWidgetItem(QString::number(messages.size())));
        grdNext->setItem(row, 2, new QTableWidgetItem(costestimate::caption(cost)));
    }
    grdNext->resizeColumnsToContents();
    // Uses the number of rows really added, since nextOccurrences may find fewer moments than
    // ListedOccurrences asks for.
    lblCost->setText(QStringLiteral("Σύνολο των %1 επόμενων αποστολών: ").arg(grdNext->rowCount()) +
                     costestimate::caption(total));
}

} // namespace orv::planning
