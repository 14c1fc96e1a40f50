/*
 * Finds Thunderbird's default profile and reads the names and mobile numbers from its SQLite
 * address book. read asks defaultProfile for the folder, opens the file read-only under a
 * connection of its own and lets readAddressBook gather the property rows into one MailContact per
 * card. Values in a card's own rows come first, and fillFromVCard then fills the gaps from its
 * vCard. Errors from SQLite pass through failure, which turns them into a Failed result with a
 * text for the user.
 */
#include "app/phonebook/import/thunderbird_contacts.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace orv {

namespace {

const QString kAddressBookFile = QStringLiteral("abook.sqlite");

// Makes a path from profiles.ini absolute: root "/r" and "Profiles/a" give "/r/Profiles/a". An
// empty path stays empty, as joining it would yield the root itself and pass for a profile.
QString resolved(const QString &root, const QString &path, bool relative)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(relative || QDir::isRelativePath(path) ? root + QLatin1Char('/') + path : path);
}

// Undoes the escapes of a vCard text value.
QString vcardText(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The escaped character is consumed together with its backslash, so an escaped backslash
        // followed by "n" stays a backslash and an "n" and does not become a line break. A lone
        // backslash at the end is kept.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            text += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

// Components of a structured vCard value split at the ";" that are not escaped.
QList<QStringView> vcardComponents(QStringView value)
{
    // The parts are views into `value` and keep their escapes, which vcardText undoes later;
    // undoing them first would make an escaped ";" look like a separator. An empty value gives one
    // empty part.
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u';') {
            parts << value.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << value.mid(start);
    return parts;
}

// Fills what the card's own fields leave empty from its vCard (recent Thunderbird versions keep
// the phone numbers only there): the mobile from a TEL of type cell, the names from N.
void fillFromVCard(const QString &vcard, MailContact &contact)
{
    QString unfolded = vcard;
    // Line ends are made uniform first, so that the next step finds each folded line by "\n" and a
    // blank or tab, and joins it to the one before.
    unfolded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unfolded.replace(QLatin1String("\n "), QString()).replace(QLatin1String("\n\t"), QString());
    for (const QStringView line : QStringView(unfolded).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        QStringView head = line.left(colon);
        const QStringView value = line.mid(colon + 1);
        const qsizetype semicolon = head.indexOf(u';');
        QStringView name = semicolon < 0 ? head : head.left(semicolon);
        const QStringView params = semicolon < 0 ? QStringView() : head.mid(semicolon + 1);
        // Drops a group prefix: "item1.TEL" becomes "TEL".
        if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
            name = name.mid(dot + 1);
        // The first matching number wins, since the mobile is no longer empty for the next one.
        // With "TEL;TYPE=cell:tel:12345" the first colon ends the head, the value is "tel:12345"
        // and the mobile becomes "12345".
        if (name.compare(QLatin1String("TEL"), Qt::CaseInsensitive) == 0 && contact.mobile.isEmpty() &&
            params.contains(QLatin1String("cell"), Qt::CaseInsensitive)) {
            QString number = vcardText(value);
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            contact.mobile = number;
        } else if (name.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) {
            // N begins with the family name, then the given name: "Doe;Jane;;;" gives lastName
            // "Doe" and firstName "Jane".
            const QList<QStringView> parts = vcardComponents(value);
            if (contact.lastName.isEmpty())
                contact.lastName = vcardText(parts.value(0));
            if (contact.firstName.isEmpty() && parts.size() > 1)
                contact.firstName = vcardText(parts[1]);
        }
    }
}

ThunderbirdContacts::Result failure(int number, const QString &description)
{
    ThunderbirdContacts::Result result;
    result.outcome = ThunderbirdContacts::Outcome::Failed;
    result.error = {number, description};
    return result;
}

ThunderbirdContacts::Result failure(const QSqlError &error, const QString &path)
{
    // Extended SQLite codes carry the primary one in their low byte: 517 & 0xff = 5, which is
    // Busy. An error without a native code gives 0 and ends up as Unreadable below.
    const int code = error.nativeErrorCode().toInt() & 0xff; // primary result code
    switch (code) {
    case AddressBookError::Busy:
    case 6: // SQLITE_LOCKED
        return failure(AddressBookError::Busy,
                       QStringLiteral("Το βιβλίο διευθύνσεων του Thunderbird είναι κλειδωμένο. Κλείστε το "
                                      "Thunderbird και δοκιμάστε ξανά."));
    case AddressBookError::NotADatabase:
    case 11: // SQLITE_CORRUPT
        return failure(AddressBookError::NotADatabase,
                       QStringLiteral("Το αρχείο «%1» δεν είναι βιβλίο διευθύνσεων ή είναι κατεστραμμένο.").arg(path));
    default:
        // Both texts go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        return failure(code == 0 ? AddressBookError::Unreadable : code,
                       QStringLiteral("Το βιβλίο διευθύνσεων «%1» δεν μπορεί να διαβαστεί: %2")
                           .arg(path, error.databaseText().isEmpty() ? error.text() : error.databaseText()));
    }
}

ThunderbirdContacts::Result readAddressBook(QSqlDatabase &db, const QString &path)
{
    if (!db.open())
        return failure(db.lastError(), path);
    QSqlQuery query(db);
    // SQLite opens a file without reading it, so a file that is no database shows up here and not
    // in open(). A missing table is no error either: it gives no rows, and the column check
    // catches it.
    if (!query.exec(QStringLiteral("PRAGMA table_info(properties)")))
        return failure(query.lastError(), path);
    QStringList columns;
    while (query.next())
        columns << query.value(1).toString().toLower();
    if (!columns.contains(QLatin1String("card")) || !columns.contains(QLatin1String("name")) ||
        !columns.contains(QLatin1String("value")))
        return failure(AddressBookError::Unreadable,
                       QStringLiteral("Η μορφή του βιβλίου διευθύνσεων «%1» δεν αναγνωρίζεται.").arg(path));
    // Cards in the order they were added: the first row each card has in the properties table.
    query.setForwardOnly(true);
    // The table has one row per property, so a card is spread over several rows. The filter lets
    // four names through, which is why the last else in the loop can only be "_vCard".
    if (!query.exec(QStringLiteral("SELECT card, name, value FROM properties WHERE name IN "
                                   "('FirstName', 'LastName', 'CellularNumber', '_vCard') ORDER BY rowid")))
        return failure(query.lastError(), path);
    ThunderbirdContacts::Result result;
    result.outcome = ThunderbirdContacts::Outcome::Read;
    // Maps a card to its index in `contacts`; an index stays valid when the list grows, unlike a
    // pointer.
    QHash<QString, qsizetype> positions;
    QHash<qsizetype, QString> vcards;
    while (query.next()) {
        const QString card = query.value(0).toString();
        auto found = positions.constFind(card);
        if (found == positions.constEnd()) {
            found = positions.insert(card, result.contacts.size());
            result.contacts.append(MailContact());
        }
        MailContact &contact = result.contacts[*found];
        const QString name = query.value(1).toString();
        const QString value = query.value(2).toString();
        if (name == QLatin1String("FirstName"))
            contact.firstName = value;
        else if (name == QLatin1String("LastName"))
            contact.lastName = value;
        else if (name == QLatin1String("CellularNumber"))
            contact.mobile = value;
        else
            vcards.insert(*found, value);
    }
    // next() returns false at the end and on an error alike, so a reading broken off halfway is
    // told apart only here.
    if (query.lastError().isValid())
        return failure(query.lastError(), path);
    // Waits until all rows are in, because a card's own fields may come after its vCard and must
    // take precedence. The order of the hash does not matter, as each vCard fills only its own
    // contact.
    for (auto it = vcards.cbegin(); it != vcards.cend(); ++it)
        fillFromVCard(it.value(), result.contacts[it.key()]);
    return result;
}

} // namespace

QString ThunderbirdContacts::defaultRoot()
{
    const QString home = QDir::homePath();
    const QStringList candidates = {home + QStringLiteral("/.thunderbird"),
                                    home + QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird"),
                                    home + QStringLiteral("/snap/thunderbird/common/.thunderbird")};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate + QStringLiteral("/profiles.ini")))
            return candidate;
    }
    // Nothing was found; read() then finds no profile here and reports NotInstalled.
    return candidates.first();
}

QString ThunderbirdContacts::defaultProfile(const QString &root)
{
    const QString ini = root + QStringLiteral("/profiles.ini");
    if (!QFileInfo::exists(ini))
        return QString();
    QSettings profiles(ini, QSettings::IniFormat);
    const QStringList groups = profiles.childGroups();
    // Recent versions name the profile each installation uses in an [Install...] section.
    for (const QString &group : groups) {
        if (group.startsWith(QLatin1String("Install"))) {
            // Default holds a path in an Install section, but a "1" flag in a Profile section. A
            // folder that no longer exists is passed over in favour of the next section.
            const QString path = resolved(root, profiles.value(group + QStringLiteral("/Default")).toString(), false);
            if (!path.isEmpty() && QFileInfo(path).isDir())
                return path;
        }
    }
    QString first;
    for (const QString &group : groups) {
        if (!group.startsWith(QLatin1String("Profile")))
            continue;
        profiles.beginGroup(group);
        const QString path = resolved(root, profiles.value(QStringLiteral("Path")).toString(),
                                      profiles.value(QStringLiteral("IsRelative")).toString() == QLatin1String("1"));
        const bool isDefault = profiles.value(QStringLiteral("Default")).toString() == QLatin1String("1");
        profiles.endGroup();
        // The flagged profile wins over those listed before it; without a flag the first path
        // found is used. Whether the folder exists is checked in read().
        if (isDefault)
            return path;
        if (first.isEmpty())
            first = path;
    }
    return first;
}

ThunderbirdContacts::Result ThunderbirdContacts::read(const QString &root)
{
    const QString profile = defaultProfile(root);
    if (profile.isEmpty() || !QFileInfo(profile).isDir()) {
        // The outcome must be set, as a new Result starts out as Failed.
        Result result;
        result.outcome = Outcome::NotInstalled;
        return result;
    }
    const QString path = profile + QLatin1Char('/') + kAddressBookFile;
    if (!QFileInfo::exists(path)) { // a profile that has never stored a contact
        Result result;
        result.outcome = Outcome::Read;
        return result;
    }
    // Connection names are shared by the whole process, and adding one already in use would
    // replace that connection; the UUID keeps each reading apart.
    const QString connection = QStringLiteral("thunderbird-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Result result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // A locked file is retried for up to 2000 ms before the Busy failure is reported.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        result = readAddressBook(db, path);
        db.close();
    }
    // Comes after the block because Qt wants no QSqlDatabase or query left on a connection being
    // removed; the query is gone when readAddressBook returns, and db when the block ends.
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace orv
