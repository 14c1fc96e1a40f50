#pragma once

#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orv::namedays {

class CelebrantListModel;

// What the wishes reach outside the name days; a button whose hook is missing stays disabled.
struct WishesHooks
{
    // Puts the celebrants into the send queue as the recipient tree does (with its question about
    // the unsent rows); false when nothing was queued.
    std::function<bool(QWidget *parent, const QList<Celebrant> &celebrants)> queue;
    // Opens the send window with the message and, when given, the moment of a scheduled send.
    std::function<void(QWidget *parent, const QString &text, const std::optional<QDateTime> &at)> openSendWindow;
    // Saves the message as a saved message with a title.
    std::function<void(QWidget *parent, const QString &text)> saveMessage;
    // The numbers (comparison keys) a message went out to today, marked in today's list; nothing
    // when they cannot be read.
    std::function<std::optional<QSet<QString>>(QWidget *parent)> sentToday;
};

// The suggested wishes greet the customer by the first name in the vocative ("Χρόνια πολλά Γιώργο!").
inline const QString kWishesText = QStringLiteral("Χρόνια πολλά |ΠΡΟΣΦΩΝΗΣΗ|!");
inline const QString kEmptyPhoneBookText = QStringLiteral("Ο τηλεφωνικός κατάλογος δεν έχει πελάτες.");
inline const QString kNobodyCelebratesText = QStringLiteral("Κανένας πελάτης σας δεν γιορτάζει αυτή την ημέρα.");
inline const QString kNothingTickedText = QStringLiteral("Δεν έχετε επιλέξει πελάτες με κινητό τηλέφωνο.");

// "Γιορτάζουν N πελάτες σας" ("Γιορτάζει 1 πελάτης σας").
QString celebrantsText(int count);
// The suggested moment of the wishes: 10:00 of the name day.
QDateTime wishesMoment(const QDate &day);

// "Γιορτάζουν": the phone-book customers who celebrate on a chosen day, ticked, and the wishes to them.
class CelebrantsWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CelebrantsWindow)

public:
    // Reads every customer of the phone book in `phoneBookPath` and lists who celebrates on `day`.
    CelebrantsWindow(const Calendar &calendar, const NameForms &forms, const QString &phoneBookPath,
                     const QDate &day, WishesHooks hooks, QWidget *parent = nullptr);
    ~CelebrantsWindow() override;

    QDate day() const;
    void showDay(const QDate &day);
    CelebrantListModel *celebrants() const { return m_model; }

    QComboBox *dayChoice = nullptr; // "Σήμερα", "Αύριο", "Άλλη ημέρα"
    QDateEdit *dateBox = nullptr;
    QLabel *namesLabel = nullptr;
    QTableView *celebrantList = nullptr;
    QLabel *countLabel = nullptr;
    QPushButton *tickAllButton = nullptr;
    QPushButton *untickAllButton = nullptr;
    QLineEdit *messageBox = nullptr;
    QPushButton *saveMessageButton = nullptr;
    QCheckBox *scheduleBox = nullptr;
    QDateTimeEdit *momentBox = nullptr;
    QPushButton *sendWishesButton = nullptr;

private:
    void buildControls();
    void readPhoneBook(const QString &path);
    void chooseDay(int choice);
    void showCount();
    void sendWishes();

    const Calendar &m_calendar;
    const NameForms &m_forms;
    WishesHooks m_hooks;
    QList<Customer> m_customers;
    CelebrantListModel *m_model;
};

} // namespace orv::namedays
