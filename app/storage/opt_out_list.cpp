/*
 * Keeps the list of numbers that must get no messages in the OptOut table and reads lists of
 * numbers from text. Imported bytes go through parseNumberFile() and parseNumberLines(), which
 * give distinct numbers in normal form ready for add(). Senders take the list through
 * currentKeys(), which returns either a full set of keys or an error, and then ask isListed() for
 * each number. upgrade() has to have run on a database before the other calls, since it creates
 * the table and the index that keeps numbers unique.
 */
#include "app/storage/opt_out_list.h"

#include "app/storage/greektext.h"
#include "app/storage/phone_number.h"
#include "app/storage/schema.h"
#include "app/storage/server_location.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/dialogs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace orv {

namespace {

// The form in which numbers are looked up. add() stores the normal form and keys() returns it as
// stored, so lookups work only as long as comparisonKey() of a valid number equals that stored
// text.
QString keyOf(const QString &number)
{
    return normalisePhoneNumber(number).comparisonKey();
}

// The number of one line: the whole line, else its first field (separated by commas, semicolons
// or tabs) that is a number, as in "name,number" or "number;date;note".
std::optional<QString> numberOfLine(const QString &line)
{
    if (const PhoneNumber whole = normalisePhoneNumber(line); whole.isValid())
        return whole.number;
    static const QRegularExpression separators(QStringLiteral("[,;\\t]"));
    // The first field that is a valid number wins and the rest of the line is not examined, so a
    // line yields at most one number.
    for (const QString &field : line.split(separators)) {
        if (const PhoneNumber number = normalisePhoneNumber(field); number.isValid())
            return number.number;
    }
    return std::nullopt;
}

} // namespace

bool OptOutKeys::isListed(const QString &number) const
{
    // The test for an empty list comes first and spares normalising the number when nothing could
    // match.
    return !m_keys.isEmpty() && m_keys.contains(keyOf(number));
}

NumberLines parseNumberLines(const QString &text)
{
    NumberLines result;
    QSet<QString> seen;
    // Throws away the numbers gathered so far, so a refused text never delivers part of its list.
    const auto refuse = [&result](const QString &why) {
        result = NumberLines();
        result.refused = why;
        return result;
    };
    int count = 0;
    // start may equal the size, which gives one last empty piece. For "a\nb\n", of size 4, the
    // lines start at 0 and 2, and the piece at 4 meets the break below uncounted; an empty text
    // ends there at once.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty() && end == text.size())
            break; // after the last line break
        if (++count > NumberLines::MaxLines)
            return refuse(QStringLiteral("Η λίστα έχει περισσότερες από 1.048.576 γραμμές: δεν είναι λίστα αριθμών."));
        // Measured before trimming, so blanks and a carriage return at the end count too. Blank
        // lines likewise count towards the line limit and the line number in the message.
        if (line.size() > NumberLines::MaxLineChars)
            return refuse(QStringLiteral("Η γραμμή %1 της λίστας έχει περισσότερους από 32.767 χαρακτήρες: δεν "
                                         "είναι λίστα αριθμών.")
                              .arg(count));
        const QString trimmed = line.trimmed().toString();
        if (trimmed.isEmpty())
            continue;
        const std::optional<QString> number = numberOfLine(trimmed);
        // A number seen before is dropped silently: it is neither listed twice nor counted as a
        // line without a number. Normal forms are compared, so different spellings of one number
        // are the same.
        if (!number)
            ++result.notNumbers;
        else if (!seen.contains(*number)) {
            seen.insert(*number);
            result.numbers << *number;
        }
    }
    return result;
}

NumberLines parseNumberFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole file through Windows-1253 instead. Digits and
    // separators read alike in both encodings, so the choice matters for the Greek letters around
    // them.
    if (utf8.hasError())
        text = codepage::fromWindows1253(bytes);
    return parseNumberLines(text);
}

void OptOutList::upgrade(const QString &databasePath)
{
    // The table starts with Id alone; Phone has to exist before the index further down can name
    // it.
    CreateTable(databasePath, Table, QStringLiteral("([Id] COUNTER)"));
    ChangeFieldType(databasePath, Table, QStringLiteral("Phone"), FieldType::Text);
    ChangeFieldType(databasePath, Table, QStringLiteral("Added"), FieldType::DateTime);
    ChangeFieldType(databasePath, Table, QStringLiteral("Note"), FieldType::Text);

    Database db;
    if (!db.open(databasePath)) {
        showMessage(db.lastError().text());
        return;
    }
    // The unique index keeps one entry per number; adding a listed number again adds nothing.
    if (!db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS OptOutPhone ON OptOut (Phone)")))
        showMessage(db.lastError().text());
}

AppError OptOutList::unreadableError(const AppError &cause)
{
    return {cause.number, QStringLiteral("Η λίστα διαγραφής δεν διαβάστηκε και η εργασία σταμάτησε, ώστε να μη λάβει "
                                         "μήνυμα κανένας αριθμός της.\n") +
                              cause.description};
}

AppError OptOutList::missingTableError()
{
    return {ErrorNumber::ItemNotFound, QStringLiteral("Ο πίνακας «%1» δεν υπάρχει.").arg(Table)};
}

std::optional<OptOutKeys> OptOutList::currentKeys(AppError *error)
{
    // A list that cannot be read is never taken for an empty one: that would let every listed
    // number through.
    const auto unreadable = [error](const AppError &cause) -> std::optional<OptOutKeys> {
        if (error)
            *error = unreadableError(cause);
        return std::nullopt;
    };
    const QString path = folders::defaultDatabase();
    // A missing local file is reported before open() is tried. A server location has no file whose
    // existence could be checked.
    if (!serverlocation::isServer(path) && !QFileInfo::exists(path))
        return unreadable(databaseError(ErrorNumber::CannotOpenDatabase, QString(), path));
    Database db;
    if (!db.open(path))
        return unreadable(db.lastError());
    if (!db.hasTable(Table))
        return unreadable(missingTableError());
    // The keys are a set in memory, so they stay usable after db goes out of scope.
    std::optional<OptOutKeys> keys = OptOutList(db).keys();
    if (!keys)
        return unreadable(db.lastError());
    return keys;
}

std::optional<OptOutList::AddOutcome> OptOutList::add(const QStringList &numbers, const QString &note)
{
    AddOutcome outcome;
    // Taken once, so all rows added by one call carry the same time.
    const QDateTime now = Clock::currentDateTime();
    // A blank note is stored as NULL, not as an empty text.
    const QVariant noteValue = note.trimmed().isEmpty() ? QVariant() : QVariant(note.trimmed());
    Transaction work(m_db);
    for (const QString &typed : numbers) {
        const PhoneNumber number = normalisePhoneNumber(typed);
        if (!number.isValid()) {
            ++outcome.notNumbers;
            continue;
        }
        if (!m_db.execute(QStringLiteral("INSERT INTO OptOut (Phone, Added, Note) VALUES (?, ?, ?)"),
                          {number.number, now, noteValue}))
            return std::nullopt;
        if (m_db.rowsAffected() > 0)
            outcome.added << number.number;
        else
            ++outcome.alreadyListed;
    }
    // An opt-out that a power cut undoes would let messages reach someone who asked for none.
    if (!work.commitDurably())
        return std::nullopt;
    return outcome;
}

bool OptOutList::remove(const QStringList &numbers)
{
    Transaction work(m_db);
    for (const QString &number : numbers) {
        // A number that is not on the list matches no row, which is no failure.
        if (!m_db.execute(QStringLiteral("DELETE FROM OptOut WHERE Phone = ?"), {keyOf(number)}))
            return false;
    }
    return work.commit();
}

bool OptOutList::contains(const QString &number) const
{
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM OptOut WHERE Phone = ?"), {keyOf(number)}).toInt() > 0;
}

QList<OptOutList::Entry> OptOutList::entries(const QString &search) const
{
    // A number is searched for by its digits as typed and by its normal form, so "697 123",
    // "0030697..." and "+30697..." all find "+30697...".
    const QString typed = search.trimmed();
    const PhoneNumber searched = normalisePhoneNumber(typed);
    // Builds a "contains" pattern in which the user's own wildcard characters stand for
    // themselves: "50%" becomes "*50\%*", with the backslash passed to like() as the escape.
    QString notePattern = QStringLiteral("*");
    for (const QChar ch : typed) {
        if (QStringView(u"*%?_#[\\").contains(ch))
            notePattern += u'\\';
        notePattern += ch;
    }
    notePattern += u'*';
    const auto matches = [&](const QString &phone, const QString &note) {
        if (typed.isEmpty() || (searched.isValid() && phone == searched.number))
            return true;
        // Every phone contains the empty string, so a search whose normal form is empty must skip
        // this test; the note alone then decides.
        return (!searched.number.isEmpty() && phone.contains(searched.number)) ||
               greektext::like(notePattern, note, U'\\');
    };
    QList<Entry> result;
    // Newest first; Id settles the order among rows that one add() call stamped with the same
    // time.
    QSqlQuery query = m_db.query(QStringLiteral("SELECT Phone, Added, Note FROM OptOut ORDER BY Added DESC, Id DESC"));
    while (query.next()) {
        const QString phone = query.value(0).toString();
        const QString note = query.value(2).toString();
        if (matches(phone, note))
            result.append({phone, QDateTime::fromString(query.value(1).toString(), Qt::ISODate), note});
    }
    return result;
}

int OptOutList::count() const
{
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM OptOut")).toInt();
}

std::optional<OptOutKeys> OptOutList::keys() const
{
    QSet<QString> keys;
    QSqlQuery query = m_db.query(QStringLiteral("SELECT Phone FROM OptOut"));
    // Tells a failed query from an empty table: the first must give nothing, the second an empty
    // set, since callers treat an empty set as a list without numbers.
    if (!query.isActive())
        return std::nullopt;
    while (query.next())
        keys.insert(query.value(0).toString());
    return OptOutKeys(std::move(keys));
}

QByteArray OptOutList::exportText(const QList<Entry> &entries)
{
    QString text;
    for (const Entry &entry : entries) {
        QString note = entry.note;
        // A line break inside a note would split the entry into two lines. The phone stands first,
        // so when numberOfLine() goes through the fields of an exported line it meets the phone
        // before the date and the note.
        note.replace(u'\r', u' ').replace(u'\n', u' ');
        text += entry.phone + u';' + entry.added.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + u';' + note +
                QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace orv
