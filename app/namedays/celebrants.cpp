/*
 * Works out which phone-book customers celebrate on a day, and reads the customers and the numbers
 * already messaged from the databases. A finder turns the day's names, with the related forms of
 * each, into one table from sound key to calendar name, then looks up the first and, failing that,
 * the last word of a customer's name in it. The list, the count and the positions run through the
 * same matching pass, so they agree on who celebrates. The two database readers return nothing on
 * an error, which callers can tell apart from an empty result.
 */
#include "app/namedays/celebrants.h"

#include "app/storage/database.h"
#include "app/storage/greektext.h"
#include "app/storage/phone_number.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace orv::namedays {

namespace {

// The words of a name: runs of letters, so "Παπαδόπουλος, Γιώργος" and "Γιώργος-Αλέξανδρος" split too.
QList<QStringView> wordsOf(const QString &name)
{
    // The views point into `name`, which must outlive the result.
    QList<QStringView> words;
    qsizetype start = -1;
    // Runs one step past the end, where nothing counts as a letter, so a word that reaches the end
    // is closed too. Marks count as part of a word, so an accent stored as its own character does
    // not cut it in two.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool letter = i < name.size() && (name[i].isLetter() || name[i].isMark());
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0) {
            words.append(QStringView(name).mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

bool hasLatinLetter(const QString &word)
{
    return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.toLower() >= u'a' && c.toLower() <= u'z'; });
}

} // namespace

CelebrantFinder::CelebrantFinder(const QStringList &dayNames, const NameForms &forms)
{
    // Only names of exactly one word are kept; a name without a single letter is dropped as well.
    QStringList firstNames;
    for (const QString &name : dayNames) {
        if (wordsOf(name).size() == 1)
            firstNames.append(name);
    }
    // A name's own spelling is preferred over another name's form when both give the same key.
    for (const QString &name : firstNames)
        m_feastOfKey.insert(nameKey(name), name);
    for (const QString &name : firstNames) {
        // Keys already taken are left alone, so a form shared by two names stays with the one that
        // comes earlier in dayNames.
        for (const QString &key : forms.celebratingKeys(name)) {
            if (!m_feastOfKey.contains(key))
                m_feastOfKey.insert(key, name);
        }
    }
}

template<typename KeyOf>
std::optional<Celebrant> CelebrantFinder::match(const Customer &customer, KeyOf &&keyOf) const
{
    const QList<QStringView> words = wordsOf(customer.name);
    if (words.isEmpty())
        return std::nullopt;
    const auto tryWord = [&](QStringView word, NameWord which) -> std::optional<Celebrant> {
        const auto found = m_feastOfKey.constFind(keyOf(word));
        if (found == m_feastOfKey.cend())
            return std::nullopt;
        // The word is copied out, because the views are tied to the customer passed in.
        return Celebrant{customer, which, word.toString(), *found};
    };
    if (std::optional<Celebrant> first = tryWord(words.front(), NameWord::First))
        return first;
    // Words in between are not tried, and a single word is not looked up twice. When Γιώργος
    // celebrates, "Παπαδόπουλος Γιώργος" fails on its first word and matches on its last, marked
    // NameWord::Last.
    return words.size() > 1 ? tryWord(words.back(), NameWord::Last) : std::nullopt;
}

std::optional<Celebrant> CelebrantFinder::match(const Customer &customer) const
{
    return match(customer, [](QStringView word) { return nameKey(word); });
}

template<typename Found>
void CelebrantFinder::matchAll(const QList<Customer> &customers, Found &&found) const
{
    if (isEmpty())
        return;
    // A phone book repeats the same first names over and over: each word's key is made once.
    QHash<QString, QString> keys;
    // Cached by the word as written, so "Γιώργος" and "ΓΙΩΡΓΟΣ" take an entry each, holding the
    // same key.
    const auto keyOf = [&keys](QStringView word) -> QString {
        const QString text = word.toString();
        auto known = keys.find(text);
        if (known == keys.end())
            known = keys.insert(text, nameKey(word));
        return *known;
    };
    for (qsizetype i = 0; i < customers.size(); ++i) {
        if (std::optional<Celebrant> celebrant = match(customers[i], keyOf))
            found(i, std::move(*celebrant));
    }
}

QList<Celebrant> CelebrantFinder::find(const QList<Customer> &customers) const
{
    QList<Celebrant> found;
    matchAll(customers, [&found](qsizetype, Celebrant &&celebrant) { found.append(std::move(celebrant)); });
    // A stable sort keeps customers whose names compare equal in phone-book order.
    std::stable_sort(found.begin(), found.end(), [](const Celebrant &a, const Celebrant &b) {
        return greektext::compare(a.customer.name, b.customer.name) < 0;
    });
    return found;
}

qsizetype CelebrantFinder::count(const QList<Customer> &customers) const
{
    qsizetype found = 0;
    matchAll(customers, [&found](qsizetype, Celebrant &&) { ++found; });
    return found;
}

QList<qsizetype> CelebrantFinder::positions(const QList<Customer> &customers) const
{
    QList<qsizetype> found;
    // matchAll goes from the first customer to the last, so the positions come out ascending.
    matchAll(customers, [&found](qsizetype position, Celebrant &&) { found.append(position); });
    return found;
}

QString howMatched(const Celebrant &celebrant)
{
    const QString word = celebrant.word == NameWord::First ? QStringLiteral("Πρώτη λέξη") : QStringLiteral("Τελευταία λέξη");
    // Latin letters are tested first: one of them in the word decides the wording, whatever the
    // comparison would give.
    QString how;
    if (hasLatinLetter(celebrant.written))
        how = QStringLiteral("λατινικοί χαρακτήρες");
    else if (greektext::compare(celebrant.written, celebrant.feast) == 0)
        how = QStringLiteral("ίδιο όνομα");
    else
        how = QStringLiteral("άλλη μορφή του ονόματος");
    return QStringLiteral("%1 «%2» → %3 (%4)").arg(word, celebrant.written, celebrant.feast, how);
}

std::optional<QList<Customer>> readCustomers(Database &db, AppError *error)
{
    const QStringList fields = db.fieldNames(QStringLiteral("customers"));
    static const QStringList variableFields{"Variable1", "Variable2", "Variable3"};
    // The variables are read only when the table has all three columns; otherwise they stay empty
    // for every customer.
    const bool withVariables = std::all_of(variableFields.cbegin(), variableFields.cend(), [&](const QString &field) {
        return fields.contains(field, Qt::CaseInsensitive);
    });
    // Read once from first to last row: a forward-only query keeps no copy of the rows read.
    QSqlQuery rows(db.connection());
    // Must be set before exec to take effect.
    rows.setForwardOnly(true);
    if (!rows.exec(withVariables ? QStringLiteral("SELECT CUSTOMERNAME, mobile, Variable1, Variable2, Variable3 FROM customers")
                                 : QStringLiteral("SELECT CUSTOMERNAME, mobile FROM customers"))) {
        db.setError(rows.lastError());
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<Customer> customers;
    while (rows.next()) {
        // The value positions follow the order of the SELECT: 0 and 1 here, 2 to 4 for the
        // variables.
        Customer customer{rows.value(0).toString(), rows.value(1).toString(), {}};
        if (withVariables) {
            for (int i = 0; i < 3; ++i)
                customer.variables[size_t(i)] = rows.value(2 + i).toString();
        }
        customers.append(std::move(customer));
    }
    return customers;
}

std::optional<QSet<QString>> numbersSentOn(Database &queueDb, const QDate &day, AppError *error)
{
    QSqlQuery rows = queueDb.forwardQuery(QStringLiteral("SELECT PHONE FROM MESSAGES WHERE SENTED=TRUE AND MDATE=?"),
                                          {day});
    if (!rows.isActive()) {
        if (error)
            *error = queueDb.lastError();
        return std::nullopt;
    }
    // Numbers are reduced to comparison keys, the form CelebrantListModel::setGreeted takes, and
    // several messages to one number leave one entry.
    QSet<QString> numbers;
    while (rows.next())
        numbers.insert(normalisePhoneNumber(rows.value(0).toString()).comparisonKey());
    return numbers;
}

} // namespace orv::namedays
