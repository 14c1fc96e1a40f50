#pragma once

#include "app/namedays/name_forms.h"
#include "common/apperror.h"

#include <QHash>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace orv {

class Database;

namespace namedays {

// A phone-book customer as the name-day list needs one.
struct Customer
{
    QString name;
    QString mobile;
    std::array<QString, 3> variables;
};

// Which word of the customer's name was taken as the first name.
enum class NameWord { First, Last };

// A customer who celebrates, with how the name was matched.
struct Celebrant
{
    Customer customer;
    NameWord word = NameWord::First;
    QString written; // the word as the phone book writes it: "Giorgos"
    QString feast;   // the calendar's name it matched: "Γεώργιος"
};

// Finds who celebrates among customers for one day's names. The first word of a customer's name
// is the first name; a name written surname first is caught by trying the last word when the first
// does not match. Names of more than one word in the calendar ("Τριών Ιεραρχών") are feasts, not
// first names, and match nobody.
class CelebrantFinder
{
public:
    CelebrantFinder(const QStringList &dayNames, const NameForms &forms);

    bool isEmpty() const { return m_feastOfKey.isEmpty(); }
    std::optional<Celebrant> match(const Customer &customer) const;
    // Every customer who celebrates, in Greek alphabetical order of the name.
    QList<Celebrant> find(const QList<Customer> &customers) const;
    // How many customers celebrate (find() without the list and its order).
    qsizetype count(const QList<Customer> &customers) const;
    // The positions in `customers` of those who celebrate, in list order.
    QList<qsizetype> positions(const QList<Customer> &customers) const;

private:
    template<typename KeyOf>
    std::optional<Celebrant> match(const Customer &customer, KeyOf &&keyOf) const;
    template<typename Found>
    void matchAll(const QList<Customer> &customers, Found &&found) const;

    QHash<QString, QString> m_feastOfKey; // name key -> the calendar's name
};

// The list's column "Πώς βρέθηκε": "Πρώτη λέξη «Giorgos» → Γεώργιος (λατινικοί χαρακτήρες)".
QString howMatched(const Celebrant &celebrant);

// Every customer of the phone book (table customers); nothing, with the error, when it cannot be read.
std::optional<QList<Customer>> readCustomers(Database &db, AppError *error);

// The numbers (their comparison keys) that a message went out to on `day`, from the queue's
// sent rows: the customers already greeted that day. Nothing, with the error, on a database error.
std::optional<QSet<QString>> numbersSentOn(Database &queueDb, const QDate &day, AppError *error);

} // namespace namedays
} // namespace orv
