/*
 * Runs the dialog that lists a day's celebrating customers and hands the ticked ones over for
 * wishes. The phone book is read once, on construction; each change of day matches those customers
 * again and refills the model. The date box holds the day: the day choice only sets the date box,
 * whose change signal leads to showDay, and showDay brings the other controls in line. Sending
 * goes through the caller's hooks, first queueing the chosen customers and then opening the send
 * window.
 */
#include "app/namedays/celebrants_window.h"

#include "app/namedays/celebrant_list_model.h"
#include "app/namedays/namedays.h"
#include "app/storage/database.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/wait_cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace orv::namedays {

namespace {

// The values are the positions of the entries in dayChoice, so their order must match the texts
// added in buildControls.
enum DayChoice { Today, Tomorrow, OtherDay };

// Same length limit as the send window's message box.
constexpr int kMessageLength = 306;

} // namespace

// Only 1 takes the singular. showCount has its own text for no celebrants, so it does not come
// here with 0.
QString celebrantsText(int count)
{
    return count == 1 ? QStringLiteral("Γιορτάζει 1 πελάτης σας")
                      : QStringLiteral("Γιορτάζουν %1 πελάτες σας").arg(count);
}

QDateTime wishesMoment(const QDate &day)
{
    return QDateTime(day, QTime(10, 0));
}

// The order of the steps matters: the opt-out keys must be in the model before rows are set, the
// controls must exist before showDay fills them, and the customers must be read before they are
// matched. The calendar and the name forms are kept by reference and must outlive the window.
CelebrantsWindow::CelebrantsWindow(const Calendar &calendar, const NameForms &forms, const QString &phoneBookPath,
                                   const QDate &day, WishesHooks hooks, QWidget *parent)
    : QDialog(parent), m_calendar(calendar), m_forms(forms), m_hooks(std::move(hooks)),
      m_model(new CelebrantListModel(this))
{
    setObjectName(QStringLiteral("CelebrantsWindow"));
    setWindowTitle(QStringLiteral("Γιορτάζουν"));
    setModal(true);
    resize(760, 560);
    m_model->setOptOut(OptOutList::currentKeys().value_or(OptOutKeys()));
    buildControls();
    readPhoneBook(phoneBookPath);
    showDay(day);
}

CelebrantsWindow::~CelebrantsWindow() = default;

void CelebrantsWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(QStringLiteral("Ημέρα :"), this));
    dayChoice = new QComboBox(this);
    dayChoice->setObjectName(QStringLiteral("dayChoice"));
    // Same order as DayChoice.
    dayChoice->addItems({QStringLiteral("Σήμερα"), QStringLiteral("Αύριο"), QStringLiteral("Άλλη ημέρα")});
    dayRow->addWidget(dayChoice);
    dateBox = new QDateEdit(this);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    dateBox->setCalendarPopup(true);
    dateBox->setDisplayFormat(QStringLiteral("d/M/yyyy"));
    dayRow->addWidget(dateBox);
    dayRow->addStretch(1);
    layout->addLayout(dayRow);

    namesLabel = new QLabel(this);
    namesLabel->setObjectName(QStringLiteral("namesLabel"));
    namesLabel->setWordWrap(true);
    QFont bold = namesLabel->font();
    bold.setBold(true);
    namesLabel->setFont(bold);
    layout->addWidget(namesLabel);

    celebrantList = new QTableView(this);
    celebrantList->setObjectName(QStringLiteral("celebrantList"));
    celebrantList->setModel(m_model);
    celebrantList->setSelectionBehavior(QAbstractItemView::SelectRows);
    celebrantList->verticalHeader()->hide();
    celebrantList->horizontalHeader()->setStretchLastSection(true);
    celebrantList->setColumnWidth(CelebrantListModel::NameColumn, 210);
    celebrantList->setColumnWidth(CelebrantListModel::MobileColumn, 120);
    celebrantList->setColumnWidth(CelebrantListModel::FeastColumn, 110);
    layout->addWidget(celebrantList, 1);

    auto *tickRow = new QHBoxLayout;
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    tickRow->addWidget(countLabel, 1);
    tickAllButton = new QPushButton(QStringLiteral("Επιλογή όλων"), this);
    tickAllButton->setObjectName(QStringLiteral("tickAllButton"));
    untickAllButton = new QPushButton(QStringLiteral("Καμία επιλογή"), this);
    untickAllButton->setObjectName(QStringLiteral("untickAllButton"));
    tickRow->addWidget(tickAllButton);
    tickRow->addWidget(untickAllButton);
    layout->addLayout(tickRow);

    auto *wishes = new QGridLayout;
    wishes->addWidget(new QLabel(QStringLiteral("Μήνυμα :"), this), 0, 0);
    messageBox = new QLineEdit(kWishesText, this);
    messageBox->setObjectName(QStringLiteral("messageBox"));
    // The limit counts the text as typed, with the |ΠΡΟΣΦΩΝΗΣΗ| mark itself and not the name that
    // takes its place.
    messageBox->setMaxLength(kMessageLength);
    wishes->addWidget(messageBox, 0, 1, 1, 2);
    saveMessageButton = new QPushButton(QStringLiteral("Αποθήκευση μηνύματος"), this);
    saveMessageButton->setObjectName(QStringLiteral("saveMessageButton"));
    wishes->addWidget(saveMessageButton, 0, 3);
    scheduleBox = new QCheckBox(QStringLiteral("Αποστολή την"), this);
    scheduleBox->setObjectName(QStringLiteral("scheduleBox"));
    wishes->addWidget(scheduleBox, 1, 0);
    momentBox = new QDateTimeEdit(this);
    momentBox->setObjectName(QStringLiteral("momentBox"));
    momentBox->setCalendarPopup(true);
    momentBox->setDisplayFormat(QStringLiteral("d/M/yyyy HH:mm"));
    wishes->addWidget(momentBox, 1, 1);
    sendWishesButton = new QPushButton(QStringLiteral("Στείλτε ευχές"), this);
    sendWishesButton->setObjectName(QStringLiteral("sendWishesButton"));
    wishes->addWidget(sendWishesButton, 1, 3);
    wishes->setColumnStretch(2, 1);
    layout->addLayout(wishes);

    saveMessageButton->setEnabled(bool(m_hooks.saveMessage));
    // Both hooks are needed, since sendWishes calls one after the other without testing them, and
    // calling an empty std::function throws.
    sendWishesButton->setEnabled(m_hooks.queue && m_hooks.openSendWindow);

    // The activated signal comes only from the user's choice, so the setCurrentIndex in showDay
    // does not lead back into chooseDay.
    connect(dayChoice, &QComboBox::activated, this, &CelebrantsWindow::chooseDay);
    connect(dateBox, &QDateEdit::dateChanged, this, &CelebrantsWindow::showDay);
    // The count sent with the signal is dropped; showCount asks the model for it.
    connect(m_model, &CelebrantListModel::tickedCountChanged, this, &CelebrantsWindow::showCount);
    connect(tickAllButton, &QPushButton::clicked, this, [this] { m_model->tickAll(true); });
    connect(untickAllButton, &QPushButton::clicked, this, [this] { m_model->tickAll(false); });
    connect(scheduleBox, &QCheckBox::toggled, momentBox, &QWidget::setEnabled);
    connect(saveMessageButton, &QPushButton::clicked, this, [this] { m_hooks.saveMessage(this, messageBox->text()); });
    connect(sendWishesButton, &QPushButton::clicked, this, &CelebrantsWindow::sendWishes);
    keepEnterForObviousAction(this);
}

// On failure the error is shown and m_customers stays empty, so the window still opens, with the
// text for an empty phone book.
void CelebrantsWindow::readPhoneBook(const QString &path)
{
    AppError error;
    // The inner block ends the wait cursor and the database object before the error message can
    // open. `customers` stays without a value both when the file does not open and when the
    // reading fails.
    std::optional<QList<Customer>> customers;
    {
        WaitCursor busy;
        Database db(path);
        if (db.isOpen())
            customers = readCustomers(db, &error);
        else
            error = db.lastError();
    }
    if (!customers) {
        showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    m_customers = std::move(*customers);
}

QDate CelebrantsWindow::day() const
{
    return dateBox->date();
}

// Today and tomorrow reach showDay through the date box's dateChanged. That signal comes only when
// the date really changes, so choosing the day already shown keeps the list and its ticks. The
// last choice just moves the focus to the date box, and the list waits for a new date.
void CelebrantsWindow::chooseDay(int choice)
{
    const QDate today = Clock::currentDate();
    if (choice == Today)
        dateBox->setDate(today);
    else if (choice == Tomorrow)
        dateBox->setDate(today.addDays(1));
    else
        dateBox->setFocus();
}

// Also called from outside and from the constructor, so it sets the date box itself instead of
// relying on it.
void CelebrantsWindow::showDay(const QDate &day)
{
    {
        // Without the blocker, setting a new date would call showDay a second time from inside
        // this call. The block ends it early, so later changes by the user are heard again.
        const QSignalBlocker blocker(dateBox);
        dateBox->setDate(day);
    }
    const QDate today = Clock::currentDate();
    // With today 22/4, the 23rd selects "Αύριο" and the 24th "Άλλη ημέρα".
    dayChoice->setCurrentIndex(day == today ? Today : day == today.addDays(1) ? Tomorrow : OtherDay);
    namesLabel->setText(m_calendar.textOn(day).value_or(kNoNameDay));
    // Only today's list can say who has had today's wishes.
    m_model->setGreeted(day == today && m_hooks.sentToday ? m_hooks.sentToday(this).value_or(QSet<QString>())
                                                          : QSet<QString>());
    {
        WaitCursor busy;
        // Comes after setGreeted, whose numbers are applied only when the rows are set. Ticks made
        // for the day shown before are lost, as every row is replaced.
        m_model->setCelebrants(CelebrantFinder(m_calendar.namesOn(day), m_forms).find(m_customers));
    }
    const QDateTime moment = wishesMoment(day);
    momentBox->setDateTime(moment);
    // A scheduled send is suggested only while 10:00 of the day is still ahead: for today the box
    // is ticked at 9:30 and unticked from 10:00 on.
    scheduleBox->setChecked(moment > Clock::currentDateTime());
    // The toggled signal comes only on a change. On the first call with a moment already past, the
    // box stays unticked, no signal comes, and momentBox would be left enabled.
    momentBox->setEnabled(scheduleBox->isChecked());
    // Called directly because the label also depends on the number of rows, which can change while
    // the ticked count stays the same.
    showCount();
}

void CelebrantsWindow::showCount()
{
    const int count = m_model->rowCount();
    // An empty phone book also gives no rows, so it is tested first to get its own text. With 12
    // celebrants and 10 ticked the label reads "Γιορτάζουν 12 πελάτες σας · Επιλεγμένοι : 10".
    if (m_customers.isEmpty())
        countLabel->setText(kEmptyPhoneBookText);
    else if (count == 0)
        countLabel->setText(kNobodyCelebratesText);
    else
        countLabel->setText(celebrantsText(count) + QStringLiteral(" · Επιλεγμένοι : %1").arg(m_model->tickedCount()));
}

void CelebrantsWindow::sendWishes()
{
    const QList<Celebrant> chosen = m_model->tickedWithMobile();
    // Ticked rows without a mobile are not among the chosen, so this message can appear although
    // rows are ticked.
    if (chosen.isEmpty()) {
        showMessage(kNothingTickedText, Dialogs::Icon::Information, QString(), this);
        return;
    }
    // When nothing was queued, the window stays open with its ticks and message as they were.
    if (!m_hooks.queue(this, chosen))
        return;
    // momentBox keeps a moment even while disabled, so the tick decides whether it is passed on.
    const std::optional<QDateTime> at =
        scheduleBox->isChecked() ? std::optional<QDateTime>(momentBox->dateTime()) : std::nullopt;
    m_hooks.openSendWindow(this, messageBox->text(), at);
    accept();
}

} // namespace orv::namedays
