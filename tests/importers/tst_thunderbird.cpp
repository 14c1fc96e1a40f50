/*
 * Builds small Thunderbird profile folders on disk and checks what ThunderbirdContacts finds in
 * them. The path under test runs from profiles.ini to a profile folder, from there to
 * abook.sqlite, and from its property rows to contacts. A result is either Read with its contacts,
 * NotInstalled, or Failed with an error number and a description. Each test gets a new root
 * folder, so no files pass from one to the next. SQLite connections are named and global to the
 * process, so each one is dropped once its database object and queries are gone.
 */
#include "app/phonebook/import/thunderbird_contacts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

namespace {

// A card is no more than its uid and a list of named values. The order of the cards matters, since
// the reader is expected to return contacts in the order they were written.
struct Card
{
    QString uid;
    QList<QPair<QString, QString>> properties;
};

// An address book laid out as Thunderbird writes abook.sqlite.
void writeAddressBook(const QString &path, const QList<Card> &cards, const QString &connection = "writer")
{
    {
        // The inner block makes the query and the database object go out of scope before
        // removeDatabase. Qt warns that a connection is still in use if either of them is alive at
        // that point.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Each property is a row of its own and cards have no table, so a card without properties
        // would leave nothing in the file.
        QVERIFY(q.exec("CREATE TABLE properties (card TEXT, name TEXT, value TEXT)"));
        QVERIFY(q.exec("CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT)"));
        QVERIFY(q.exec("CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card))"));
        // Reading through this index would give u1, u2, u3, while the order test writes u3 first
        // and expects it first.
        QVERIFY(q.exec("CREATE INDEX properties_card ON properties(card)"));
        for (const Card &card : cards) {
            for (const auto &[name, value] : card.properties) {
                QVERIFY(q.prepare("INSERT INTO properties VALUES (?, ?, ?)"));
                q.addBindValue(card.uid);
                q.addBindValue(name);
                q.addBindValue(value);
                QVERIFY(q.exec());
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

// A file that can't be opened gives an empty array, which no real SHA-1 hash of 20 bytes equals.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

// Creates the parent folders as needed and replaces a file that is already there.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestThunderbird : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot by its name before each test function and before each data row.
    void init();
    void defaultProfileFromProfilesIni_data();
    void defaultProfileFromProfilesIni();
    void readsContactsInOrderWithoutChangingTheFile();
    void noProfileMeansNotInstalled();
    void profileWithoutAddressBookIsEmpty();
    void unreadableAddressBooksFailClearly_data();
    void unreadableAddressBooksFailClearly();
    void lockedAddressBookFailsClearly();

private:
    // Must stay the same as the Path written by writeStandardIni, or the tests would put the
    // address book where the reader does not look.
    QString profileDir() const { return m_root->filePath("Profiles/abcd.default-release"); }
    void writeStandardIni();

    // Held by pointer so that init can put a new folder in its place; the old one is deleted from
    // disk when its object is destroyed.
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestThunderbird::init()
{
    m_root = std::make_unique<QTemporaryDir>();
}

void TestThunderbird::writeStandardIni()
{
    // The folder has to exist as well as the ini entry, because a profile whose folder is gone
    // counts as not installed.
    QDir().mkpath(profileDir());
    writeText(m_root->filePath("profiles.ini"), "[Profile0]\nName=default-release\nIsRelative=1\n"
                                                "Path=Profiles/abcd.default-release\nDefault=1\n\n"
                                                "[General]\nStartWithLastProfile=1\nVersion=2\n");
}

void TestThunderbird::defaultProfileFromProfilesIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected"); // below the root
    // The old profile carries Default=1 and comes first, yet the Default path of the install
    // section decides.
    QTest::newRow("install section wins")
        << QByteArray("[Profile1]\nName=old\nIsRelative=1\nPath=Profiles/old\nDefault=1\n\n"
                      "[Profile0]\nName=new\nIsRelative=1\nPath=Profiles/new\n\n"
                      "[Install4F96D1932A9F858E]\nDefault=Profiles/new\nLocked=1\n")
        << "Profiles/new";
    // With no install section, the profile marked Default=1 is taken even though another stands
    // before it.
    QTest::newRow("profile marked default") << QByteArray("[Profile0]\nIsRelative=1\nPath=Profiles/a\n\n"
                                                          "[Profile1]\nIsRelative=1\nPath=Profiles/b\nDefault=1\n")
                                            << "Profiles/b";
    // Nothing is marked here, so the single profile is the answer.
    QTest::newRow("only profile") << QByteArray("[General]\nVersion=2\n\n[Profile0]\nIsRelative=1\nPath=Profiles/a\n")
                                  << "Profiles/a";
}

void TestThunderbird::defaultProfileFromProfilesIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    // All the candidate folders exist in each row, so only the ini text can decide between them.
    for (const char *dir : {"Profiles/old", "Profiles/new", "Profiles/a", "Profiles/b"})
        QDir().mkpath(m_root->filePath(dir));
    writeText(m_root->filePath("profiles.ini"), ini);
    QCOMPARE(ThunderbirdContacts::defaultProfile(m_root->path()), QDir::cleanPath(m_root->filePath(expected)));
}

// Covers three kinds of card: one with a mobile number, one with only a work number, and one whose
// numbers are in the vCard. The contacts must come back in the order written, and the file must
// stay the same byte for byte.
void TestThunderbird::readsContactsInOrderWithoutChangingTheFile()
{
    writeStandardIni();
    const QString book = profileDir() + "/abook.sqlite";
    writeAddressBook(
        book, {
                  {"u3",
                   {{"FirstName", "Γιώργος"},
                    {"LastName", "Παπάς"},
                    {"CellularNumber", "+30 697 123 4567"},
                    {"PrimaryEmail", "g@example.org"}}},
                  {"u1", {{"FirstName", "Άννα"}, {"LastName", "Ζήση"}, {"WorkPhone", "2101234567"}}},
                  // Recent versions keep phone numbers only in the card's vCard.
                  {"u2",
                   {{"DisplayName", "Νίκος"},
                    {"_vCard", "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Νικολάου;Νίκος;;;\r\nTEL;TYPE=work;VALUE=TEXT:210\r\n"
                               "TEL;TYPE=cell;VALUE=TEXT:6932\r\n 222222\r\nEND:VCARD\r\n"}}},
              });
    // Taken after the writer has closed its connection, so any later difference comes from the
    // read.
    const QByteArray before = hashOf(book);
    const ThunderbirdContacts::Result result = ThunderbirdContacts::read(m_root->path());
    QCOMPARE(result.outcome, ThunderbirdContacts::Outcome::Read);
    QCOMPARE(result.contacts.size(), 3);
    QCOMPARE(result.contacts[0].firstName, QStringLiteral("Γιώργος"));
    QCOMPARE(result.contacts[0].lastName, QStringLiteral("Παπάς"));
    // The number is passed on as stored, with its country code and spaces.
    QCOMPARE(result.contacts[0].mobile, QStringLiteral("+30 697 123 4567"));
    QCOMPARE(result.contacts[1].lastName, QStringLiteral("Ζήση"));
    QCOMPARE(result.contacts[1].mobile, QString()); // other numbers are not the mobile
    QCOMPARE(result.contacts[2].firstName, QStringLiteral("Νίκος"));
    // In a vCard N field the family name comes before the given name, so "Νικολάου;Νίκος" gives
    // this last name. DisplayName alone would not supply it.
    QCOMPARE(result.contacts[2].lastName, QStringLiteral("Νικολάου"));
    // The vCard has two numbers and the one of type cell is wanted. Its line is folded: the line
    // break and the one space after it are dropped, so "6932" and "222222" join to "6932222222".
    QCOMPARE(result.contacts[2].mobile, QStringLiteral("6932222222"));
    QCOMPARE(hashOf(book), before);
    // SQLite keeps a -journal file beside the database during a write transaction; one left here
    // would mean that the read had tried to write.
    QVERIFY(!QFileInfo::exists(book + "-journal"));
}

void TestThunderbird::noProfileMeansNotInstalled()
{
    // The root is still empty, without even a profiles.ini.
    QCOMPARE(ThunderbirdContacts::read(m_root->path()).outcome, ThunderbirdContacts::Outcome::NotInstalled);
    // A profiles.ini naming a folder that is gone.
    writeText(m_root->filePath("profiles.ini"), "[Profile0]\nIsRelative=1\nPath=Profiles/gone\nDefault=1\n");
    QCOMPARE(ThunderbirdContacts::read(m_root->path()).outcome, ThunderbirdContacts::Outcome::NotInstalled);
}

// A profile that has no address book yet is a normal state: the outcome is Read with no contacts,
// not Failed. SQLite by default creates a missing file when it opens one, hence the check that
// none has appeared.
void TestThunderbird::profileWithoutAddressBookIsEmpty()
{
    writeStandardIni();
    const ThunderbirdContacts::Result result = ThunderbirdContacts::read(m_root->path());
    QCOMPARE(result.outcome, ThunderbirdContacts::Outcome::Read);
    QVERIFY(result.contacts.isEmpty());
    QVERIFY(!QFileInfo::exists(profileDir() + "/abook.sqlite")); // not created by reading
}

// The kind selects which file the test builds: 0 is plain bytes, 1 is a working SQLite database
// without the properties table. The two must give different error numbers.
void TestThunderbird::unreadableAddressBooksFailClearly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::newRow("not a database") << 0 << AddressBookError::NotADatabase;
    QTest::newRow("unknown layout") << 1 << AddressBookError::Unreadable;
}

void TestThunderbird::unreadableAddressBooksFailClearly()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    writeStandardIni();
    const QString book = profileDir() + "/abook.sqlite";
    if (kind == 0) {
        // A run of x lacks the header that every SQLite file starts with.
        writeText(book, QByteArray(4096, 'x'));
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "odd");
        db.setDatabaseName(book);
        QVERIFY(db.open());
        // The query is a temporary that ends with this statement, and db itself ends with the
        // block, so nothing holds the connection when it is removed below.
        QVERIFY(QSqlQuery(db).exec("CREATE TABLE cards (uid TEXT, FirstName TEXT)"));
        db.close();
    }
    // For kind 0 no connection of this name was added, so there is nothing to remove.
    QSqlDatabase::removeDatabase("odd");
    const ThunderbirdContacts::Result result = ThunderbirdContacts::read(m_root->path());
    QCOMPARE(result.outcome, ThunderbirdContacts::Outcome::Failed);
    QCOMPARE(result.error.number, number);
    // The message has to name the file, so that the user can tell which one could not be read.
    QVERIFY(result.error.description.contains("abook.sqlite"));
}

void TestThunderbird::lockedAddressBookFailsClearly()
{
    writeStandardIni();
    const QString book = profileDir() + "/abook.sqlite";
    writeAddressBook(book, {{"u1", {{"FirstName", "A"}, {"CellularNumber", "697"}}}});
    {
        // A running mail client in the middle of writing holds the file's exclusive lock.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
        db.setDatabaseName(book);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // EXCLUSIVE takes the lock at once instead of waiting for the first write, and other
        // connections can't read until the transaction ends.
        QVERIFY(q.exec("BEGIN EXCLUSIVE"));
        QVERIFY(q.exec("INSERT INTO properties VALUES ('u2', 'FirstName', 'B')"));
        // Has to run before the ROLLBACK, while the other connection still holds the lock.
        const ThunderbirdContacts::Result result = ThunderbirdContacts::read(m_root->path());
        QCOMPARE(result.outcome, ThunderbirdContacts::Outcome::Failed);
        QCOMPARE(result.error.number, AddressBookError::Busy);
        QVERIFY(result.error.description.contains("κλειδωμένο"));
        // Releases the lock and discards u2, which was never committed.
        QVERIFY(q.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase("holder");
    // One contact, not two: only u1 was committed. It also shows that the file can be read again
    // as soon as the lock is gone.
    QCOMPARE(ThunderbirdContacts::read(m_root->path()).contacts.size(), 1);
}

QTEST_GUILESS_MAIN(TestThunderbird)
#include "tst_thunderbird.moc"
