/*
 * Builds and runs the dialog for automatic name-day and birthday wishes. The constructor creates
 * the controls first; loadGroups must then fill the group lists before showSettings can tick them,
 * and showComingWishes fills the table and the cost label last. m_inputs is the window's own copy
 * of the plan inputs: saving reads the controls into it, stores it and plans the list again from
 * it, so edits in the controls do not change the list until then. showSettings and showRule write
 * the controls that chosen and ruleOf read back, so a new setting needs both directions.
 */
#include "app/planning/greetings_window.h"

#include "app/planning/autostart.h"
#include "app/planning/greeting_record.h"
#include "app/planning/greeting_scheduler.h"
#include "app/planning/repeats_window.h"
#include "app/sending/cost_estimate.h"
#include "app/storage/database.h"
#include "app/storage/quiet_hours.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orv::planning {

namespace {

const QString kHandOverText = QStringLiteral(
    "Οι ευχές των ημερών αυτών να δίνονται από πριν στην πύλη (μεταχρονολογημένα SMS, με επιπλέον χρέωση)");
const QString kSaved = QStringLiteral("Οι ρυθμίσεις των αυτόματων ευχών αποθηκεύτηκαν.");
const QString kBadDates = QStringLiteral("Οι ημέρες που είστε κλειστά γράφονται ως ηη/μμ/εεεε, χωρισμένες με κόμμα.");
const QString kAutostartFailed = QStringLiteral("Δεν ήταν δυνατή η αλλαγή της αυτόματης εκκίνησης στο «%1».");

// Sets the object name and the display format in one place, so the hour boxes of the rules and of
// the quiet hours look alike.
QTimeEdit *timeEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

// Writes the dates of the table and of the closed-dates box. What it puts in that box is parsed
// again by readClosedDates on saving, so the order day, month, year has to match there.
QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Splits at commas, trims each piece and stops at the first one that is no date, so the caller
// gets the whole list or nothing. "25/12/2026, 1/1/2027" gives two dates and "25/12/2026, abc"
// gives nullopt. An empty text gives an empty list, which is a valid answer and differs from
// nullopt.
std::optional<QList<QDate>> readClosedDates(const QString &text)
{
    QList<QDate> dates;
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(piece.trimmed(), QStringLiteral("d/M/yyyy"));
        if (!date.isValid())
            return std::nullopt;
        dates << date;
    }
    return dates;
}

// planInputs is copied into m_inputs, so the caller's object stays as it was whatever is saved
// here.
GreetingsWindow::GreetingsWindow(const PlanInputs &planInputs, QWidget *parent) : QDialog(parent), m_inputs(planInputs)
{
    setObjectName(QStringLiteral("GreetingsWindow"));
    setWindowTitle(QStringLiteral("Αυτόματες ευχές"));
    auto *layout = new QVBoxLayout(this);
    auto *rules = new QHBoxLayout;
    rules->addWidget(buildRule(QStringLiteral("Ονομαστικές γιορτές"), QStringLiteral("NameDay"), m_nameDay));
    rules->addWidget(buildRule(QStringLiteral("Γενέθλια"), QStringLiteral("Birthday"), m_birthday));
    layout->addLayout(rules);
    auto *note = new QLabel(SharedDayNote, this);
    note->setObjectName(QStringLiteral("lblSharedDay"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(buildDays());

    auto *coming = new QGroupBox(QStringLiteral("Προγραμματισμένες ευχές των επόμενων ημερών"), this);
    auto *comingLayout = new QVBoxLayout(coming);
    grdComing = new QTableWidget(0, 6, coming);
    grdComing->setObjectName(QStringLiteral("grdComing"));
    grdComing->setHorizontalHeaderLabels({QStringLiteral("Ημέρα"), QStringLiteral("Ώρα"), QStringLiteral("Όνομα"),
                                          QStringLiteral("Τηλέφωνο"), QStringLiteral("Περίσταση"),
                                          QStringLiteral("Κατάσταση")});
    grdComing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdComing->verticalHeader()->hide();
    grdComing->horizontalHeader()->setStretchLastSection(true);
    comingLayout->addWidget(grdComing);
    lblCost = new QLabel(coming);
    lblCost->setObjectName(QStringLiteral("lblCost"));
    comingLayout->addWidget(lblCost);
    layout->addWidget(coming, 1);

    auto *buttons = new QHBoxLayout;
    cmdRepeats = new QPushButton(QStringLiteral("&Επαναλαμβανόμενα μηνύματα..."), this);
    cmdRepeats->setObjectName(QStringLiteral("cmdRepeats"));
    buttons->addWidget(cmdRepeats);
    buttons->addStretch(1);
    cmdSave = new QPushButton(QStringLiteral("&Αποθήκευση"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Κλείσιμο"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdRepeats, &QPushButton::clicked, this, [this] {
        // The window lives on the stack and exec blocks until it closes. It is handed m_inputs as
        // it stands at the click, so settings saved here beforehand are already in it, while
        // unsaved edits are not.
        RepeatsWindow window(m_inputs, this);
        window.exec();
    });
    connect(cmdSave, &QPushButton::clicked, this, &GreetingsWindow::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // The order matters: showSettings ticks group items by their id, so the items have to exist by
    // then.
    loadGroups();
    showSettings(m_inputs.settings);
    showComingWishes();
    resize(860, 760);
}

// Fills the caller's RuleControls with the new widgets, which belong to the group box and are
// deleted with it. The prefix keeps the object names of the two rules apart: "NameDay" gives
// chkNameDayOn, txtNameDayText and lstNameDayGroups, "Birthday" the same names with its own
// prefix.
QWidget *GreetingsWindow::buildRule(const QString &title, const QString &prefix, RuleControls &controls)
{
    auto *box = new QGroupBox(title, this);
    auto *form = new QFormLayout(box);
    controls.enabled = new QCheckBox(QStringLiteral("Να στέλνονται ευχές"), box);
    controls.enabled->setObjectName(QStringLiteral("chk%1On").arg(prefix));
    controls.text = new QLineEdit(box);
    controls.text->setObjectName(QStringLiteral("txt%1Text").arg(prefix));
    controls.hour = timeEdit(QStringLiteral("txt%1Hour").arg(prefix), box);
    controls.sender = new QLineEdit(box);
    controls.sender->setObjectName(QStringLiteral("txt%1Sender").arg(prefix));
    controls.sender->setMaxLength(11);
    controls.allGroups = new QCheckBox(QStringLiteral("Όλες οι ομάδες"), box);
    controls.allGroups->setObjectName(QStringLiteral("chk%1AllGroups").arg(prefix));
    controls.groups = new QListWidget(box);
    controls.groups->setObjectName(QStringLiteral("lst%1Groups").arg(prefix));
    controls.groups->setMaximumHeight(110);
    form->addRow(controls.enabled);
    form->addRow(QStringLiteral("Κείμενο :"), controls.text);
    form->addRow(QStringLiteral("Ώρα :"), controls.hour);
    form->addRow(QStringLiteral("Αποστολέας :"), controls.sender);
    form->addRow(controls.allGroups);
    form->addRow(controls.groups);
    QListWidget *groups = controls.groups;
    // The lambda holds the list pointer itself, not the controls reference, and the list is also
    // the context object, so the connection ends when the list is destroyed.
    connect(controls.allGroups, &QCheckBox::toggled, groups, [groups](bool all) { groups->setEnabled(!all); });
    return box;
}

QWidget *GreetingsWindow::buildDays()
{
    auto *box = new QGroupBox(QStringLiteral("Ώρες και ημέρες"), this);
    auto *column = new QVBoxLayout(box);
    auto *quiet = new QHBoxLayout;
    quiet->addWidget(new QLabel(QStringLiteral("Ώρες ησυχίας : από"), box));
    txtQuietStart = timeEdit(QStringLiteral("txtQuietStart"), box);
    txtQuietEnd = timeEdit(QStringLiteral("txtQuietEnd"), box);
    quiet->addWidget(txtQuietStart);
    quiet->addWidget(new QLabel(QStringLiteral("έως"), box));
    quiet->addWidget(txtQuietEnd);
    quiet->addWidget(new QLabel(QStringLiteral("(καμία αποστολή, από κανένα σημείο του προγράμματος)"), box));
    quiet->addStretch(1);
    column->addLayout(quiet);

    auto *closed = new QHBoxLayout;
    closed->addWidget(new QLabel(QStringLiteral("Ημέρες που το πρόγραμμα δεν ανοίγει :"), box));
    const QStringList names{QStringLiteral("Δευ"), QStringLiteral("Τρι"), QStringLiteral("Τετ"), QStringLiteral("Πεμ"),
                            QStringLiteral("Παρ"), QStringLiteral("Σαβ"), QStringLiteral("Κυρ")};
    // Index 0 is Monday, while weekdays are stored as 1 to 7 the way QDate::dayOfWeek counts them.
    // Hence day + 1 here, in showSettings and in chosen: the box for Saturday has index 5, the
    // name chkClosed6 and the stored value 6.
    for (int day = 0; day < 7; ++day) {
        chkClosed[size_t(day)] = new QCheckBox(names[day], box);
        chkClosed[size_t(day)]->setObjectName(QStringLiteral("chkClosed%1").arg(day + 1));
        closed->addWidget(chkClosed[size_t(day)]);
    }
    closed->addStretch(1);
    column->addLayout(closed);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Και οι ημέρες :"), box));
    txtClosedDates = new QLineEdit(box);
    txtClosedDates->setObjectName(QStringLiteral("txtClosedDates"));
    txtClosedDates->setPlaceholderText(QStringLiteral("π.χ. 25/12/2026, 1/1/2027"));
    dates->addWidget(txtClosedDates, 1);
    column->addLayout(dates);
    chkHandOver = new QCheckBox(kHandOverText, box);
    chkHandOver->setObjectName(QStringLiteral("chkHandOver"));
    column->addWidget(chkHandOver);
    chkWithoutAsking = new QCheckBox(QStringLiteral("χωρίς ερώτηση (χωρίς προεπισκόπηση πριν από την αποστολή)"), box);
    chkWithoutAsking->setObjectName(QStringLiteral("chkWithoutAsking"));
    column->addWidget(chkWithoutAsking);
    chkAutostart = new QCheckBox(QStringLiteral("Το πρόγραμμα να ξεκινά μαζί με την επιφάνεια εργασίας"), box);
    chkAutostart->setObjectName(QStringLiteral("chkAutostart"));
    column->addWidget(chkAutostart);
    return box;
}

// Adds every group to both lists. A QListWidgetItem belongs to one list, so each group needs two
// items.
void GreetingsWindow::loadGroups()
{
    Database db(schema::phoneBookDatabase());
    QSqlQuery groups = db.query(QStringLiteral("SELECT GroupID, GroupName FROM groups ORDER BY GroupName"));
    while (groups.next()) {
        for (QListWidget *list : {m_nameDay.groups, m_birthday.groups}) {
            auto *item = new QListWidgetItem(groups.value(1).toString(), list);
            // The group id travels with the item: showRule finds the item to tick by it and ruleOf
            // collects it again. The visible name plays no part in the match.
            item->setData(Qt::UserRole, groups.value(0).toInt());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

void GreetingsWindow::showSettings(const GreetingSettings &settings)
{
    showRule(settings.nameDay, m_nameDay);
    showRule(settings.birthday, m_birthday);
    // The quiet hours come from QuietHours and the autostart tick below from
    // autostart::isEnabled(), because neither is part of GreetingSettings. They are therefore
    // saved apart from it in cmdSave_Click.
    const QuietHours quiet = QuietHours::current();
    txtQuietStart->setTime(quiet.start);
    txtQuietEnd->setTime(quiet.end);
    for (int day = 0; day < 7; ++day)
        chkClosed[size_t(day)]->setChecked(settings.closedWeekdays.contains(day + 1));
    // A QSet has no fixed order, so the dates are sorted to appear by calendar and not in a
    // different order from one opening to the next.
    QList<QDate> dates(settings.closedDates.begin(), settings.closedDates.end());
    std::sort(dates.begin(), dates.end());
    QStringList texts;
    for (const QDate &date : dates)
        texts << dateText(date);
    txtClosedDates->setText(texts.join(QStringLiteral(", ")));
    chkHandOver->setChecked(settings.handOverClosedDays);
    chkWithoutAsking->setChecked(settings.withoutAsking);
    chkAutostart->setChecked(autostart::isEnabled());
}

// A rule with no group ids means all groups: the box is ticked and the list is disabled.
void GreetingsWindow::showRule(const GreetingRule &rule, RuleControls &controls)
{
    controls.enabled->setChecked(rule.enabled);
    controls.text->setText(rule.text);
    controls.hour->setTime(rule.hour);
    controls.sender->setText(rule.sender);
    controls.allGroups->setChecked(rule.groups.isEmpty());
    // Set directly as well, because toggled is emitted only when the tick changes; the list state
    // then does not depend on what the box showed before.
    controls.groups->setEnabled(!rule.groups.isEmpty());
    for (int row = 0; row < controls.groups->count(); ++row) {
        QListWidgetItem *item = controls.groups->item(row);
        item->setCheckState(rule.groups.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads back what showRule wrote. The sender is trimmed, but the text is merely tested for being
// blank and otherwise kept with its spaces.
GreetingRule GreetingsWindow::ruleOf(const RuleControls &controls) const
{
    GreetingRule rule;
    rule.enabled = controls.enabled->isChecked();
    // A blank text, spaces included, is replaced by the default text, so a rule does not get an
    // empty message from this window.
    rule.text = controls.text->text().trimmed().isEmpty() ? GreetingRule::DefaultText : controls.text->text();
    rule.hour = controls.hour->time();
    rule.sender = controls.sender->text().trimmed();
    if (!controls.allGroups->isChecked()) {
        for (int row = 0; row < controls.groups->count(); ++row) {
            const QListWidgetItem *item = controls.groups->item(row);
            if (item->checkState() == Qt::Checked)
                rule.groups << item->data(Qt::UserRole).toInt();
        }
    }
    return rule;
}

GreetingSettings GreetingsWindow::chosen() const
{
    GreetingSettings settings;
    settings.nameDay = ruleOf(m_nameDay);
    settings.birthday = ruleOf(m_birthday);
    // Emptied first so that the set holds just the ticked days, whatever a newly made
    // GreetingSettings starts with.
    settings.closedWeekdays.clear();
    for (int day = 0; day < 7; ++day) {
        if (chkClosed[size_t(day)]->isChecked())
            settings.closedWeekdays.insert(day + 1);
    }
    // Text that cannot be read would count as no closed dates here. cmdSave_Click checks the same
    // text before it calls chosen, so that fallback must not replace the check.
    const QList<QDate> dates = readClosedDates(txtClosedDates->text()).value_or(QList<QDate>());
    settings.closedDates = QSet<QDate>(dates.begin(), dates.end());
    settings.handOverClosedDays = chkHandOver->isChecked();
    settings.withoutAsking = chkWithoutAsking->isChecked();
    return settings;
}

// "Αποθήκευση": the rules, the quiet hours and the autostart entry; the list then shows what they plan.
void GreetingsWindow::cmdSave_Click()
{
    // Checked before anything is changed: with one unreadable date neither m_inputs nor the stored
    // settings are touched, and the user can correct the text still in the box.
    if (!readClosedDates(txtClosedDates->text())) {
        showMessage(kBadDates, Dialogs::Icon::Warning, QString(), this);
        return;
    }
    // Both parts go into m_inputs before they are saved, since showComingWishes plans from
    // m_inputs and not from the controls.
    m_inputs.settings = chosen();
    m_inputs.quiet = {txtQuietStart->time(), txtQuietEnd->time()};
    m_inputs.settings.save();
    m_inputs.quiet.save();
    // The entry is touched only when the tick differs from its present state, and the && skips
    // setEnabled otherwise. The path passed is that of the running executable. A failure gives a
    // warning of its own, and the method carries on to refresh the list.
    if (chkAutostart->isChecked() != autostart::isEnabled() &&
        !autostart::setEnabled(chkAutostart->isChecked(), QCoreApplication::applicationFilePath()))
        showMessage(kAutostartFailed.arg(autostart::entryPath()), Dialogs::Icon::Warning, QString(), this);
    showMessage(kSaved, Dialogs::Icon::Information, QString(), this);
    showComingWishes();
}

// The wishes of today and the coming days: what the record holds for them, then what the rules plan.
void GreetingsWindow::showComingWishes()
{
    const QDate today = Clock::currentDate();
    Database phoneBook(schema::phoneBookDatabase());
    Database log(folders::defaultDatabase());
    // No customer list counts as an empty one here, and the null argument means that no error
    // detail is asked for.
    const QList<PlanCustomer> customers = readPlanCustomers(phoneBook, nullptr).value_or(QList<PlanCustomer>());
    const QList<PlannedWish> planned = planDays(today, ListedDays, customers, m_inputs);
    // The record of the days once, by occasion, day and number: a big day has thousands of wishes.
    QHash<QString, QString> recorded;
    // The range ends at ListedDays - 1 because today is itself the first of the seven days: from 1
    // June the last day is 7 June. The key joins occasion, ISO date and phone with "|", and the
    // lookup below has to build it in exactly the same way. When two entries share a key, the
    // later one replaces the earlier.
    for (const record::Entry &entry : record::entries(log, today, today.addDays(ListedDays - 1)))
        recorded.insert(entry.occasion + u'|' + entry.day.toString(Qt::ISODate) + u'|' + entry.phone,
                        record::stateCaption(entry.state, entry.day));
    // Going through zero rows drops the items of the previous list, so no old cell or tooltip
    // survives a refresh.
    grdComing->setRowCount(0);
    grdComing->setRowCount(int(planned.size()));
    QList<PlannedWish> toCome;
    int row = 0;
    for (const PlannedWish &wish : planned) {
        QStringList occasions;
        for (const Occasion occasion : wish.occasions)
            occasions << occasionCaption(occasion);
        QString state;
        // One wish may carry several occasions, each with its own key. Passing state as the
        // default keeps what an earlier key found when a later one has no entry; if several have
        // one, the last found is shown.
        for (const QString &key : wish.occasionKeys())
            state = recorded.value(key + u'|' + wish.day.toString(Qt::ISODate) + u'|' + wish.phone, state);
        // Nothing in the record means the wish is still to go out. These wishes alone are
        // collected for the cost, so the label leaves out what the record already holds.
        if (state.isEmpty()) {
            state = QStringLiteral("Θα σταλεί");
            toCome << wish;
        }
        const QStringList cells{dateText(wish.day), wish.sendAt.toString(QStringLiteral("HH:mm")), wish.name,
                                wish.phone,         occasions.join(QStringLiteral(" και ")),       state};
        for (int column = 0; column < cells.size(); ++column)
            grdComing->setItem(row, column, new QTableWidgetItem(cells[column]));
        // The message text has no column of its own and appears as a tooltip on the name, column
        // 2. The item exists because the loop above has just filled the row.
        grdComing->item(row, 2)->setToolTip(wish.text);
        ++row;
    }
    // Must come before the resize: it limits the measuring to about 100 rows, so a list of
    // thousands does not have to be measured whole. A wider cell further down may therefore be cut
    // short.
    grdComing->horizontalHeader()->setResizeContentsPrecision(100);
    grdComing->resizeColumnsToContents();
    lblCost->setText(costestimate::caption(wishCost(toCome, costestimate::Prices::current())));
}

} // namespace orv::planning
