/*
 * Prepares the default database when the program starts and brings its tables up to date.
 * prepareDefaultDatabase() drives the sequence: apply the database choice, carry out a scheduled
 * restore, open, replace or create the database, upgrade it, then make the day's copy. The upgrade
 * steps share no connection, only the path from folders::defaultDatabase(), so
 * applyDatabaseChoice() has to come before them. Errors take two routes: ensureDefaultDatabase()
 * returns them and the start ends there, while a failing upgrade step at most shows a message and
 * the next one runs.
 */
#include "app/storage/schema.h"

#include "app/storage/birth_date.h"
#include "app/storage/database_choice_presets.h"
#include "app/storage/database_copies.h"
#include "app/storage/send_log.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/server_location.h"
#include "app/storage/server_schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orv {

namespace {

// One field or table step of the start-up upgrade; no type means CreateTable with a field list.
struct UpgradeStep
{
    QString table;
    // The name of the field to append when a type is given, otherwise the field list with its own
    // parentheses.
    QString argument;
    std::optional<FieldType> type;
};

// Callers pick steps by position counted from 1, so an entry put in the middle changes what an
// existing range such as 1 to 12 covers. An entry that creates a table must stand before those
// that add fields to it, because ChangeFieldType() cannot append to a table it does not find.
const QList<UpgradeStep> &upgradeSteps()
{
    using T = FieldType;
    static const QList<UpgradeStep> steps = {
        {"messages", "Msgid", T::Text},                         // 1
        {"messages", "Status", T::Text},                        // 2
        {"history", "([id] COUNTER)", std::nullopt},            // 3
        {"history", "Ημερομηνία", T::DateTime},                 // 4
        {"history", "Αποστολέας", T::Text},                     // 5
        {"history", "Μήνυμα", T::Text},                         // 6
        {"customers", "Variable1", T::Text},                    // 7
        {"customers", "Variable2", T::Text},                    // 8
        {"customers", "Variable3", T::Text},                    // 9
        {"messages", "Variable1", T::Text},                     // 10
        {"messages", "Variable2", T::Text},                     // 11
        {"messages", "Variable3", T::Text},                     // 12
        {"messages", "SMSFrom", T::Text},                       // 13
        {"tmpMessages", "([MESSAGEID] COUNTER)", std::nullopt}, // 14
        {"tmpMessages", "MDATE", T::DateTime},                  // 15
        {"tmpMessages", "CUSTOMERID", T::Text},                 // 16
        {"tmpMessages", "CUSTOMERNAME", T::Text},               // 17
        {"tmpMessages", "PHONE", T::Text},                      // 18
        {"tmpMessages", "MESSAGE", T::Memo},                    // 19
        {"tmpMessages", "SENTED", T::YesNo},                    // 20
        {"tmpMessages", "Msgid", T::Text},                      // 21
        {"tmpMessages", "Status", T::Text},                     // 22
        {"tmpMessages", "Variable1", T::Text},                  // 23
        {"tmpMessages", "Variable2", T::Text},                  // 24
        {"tmpMessages", "Variable3", T::Text},                  // 25
        {"tmpMessages", "sender", T::Text},                     // 26
        {"tmpMessages", "SMSFrom", T::Text},                    // 27
        {"history", "Title", T::Text},                          // 28
        {"HLR", "([Id] COUNTER)", std::nullopt},                // 29
        {"HLR", "MyDate", T::DateTime},                         // 30
        {"HLR", "MyTime", T::DateTime},                         // 31
        {"HLR", "Phone", T::Text},                              // 32
        {"HLR", "Ported", T::Text},                             // 33
        {"HLR", "OldNetwork", T::Text},                         // 34
        {"HLR", "NewNetwork", T::Text},                         // 35
        {"HLR", "Country", T::Text},                            // 36
    };
    return steps;
}

// The base tables that a fresh install starts with; the upgrade adds the rest.
const QList<std::pair<QString, QString>> &baseTables()
{
    // The upgrade steps append to customers and MESSAGES but never create them, so both have to
    // come from here.
    static const QList<std::pair<QString, QString>> tables = {
        {"customers", "([CustomerID] COUNTER, [CUSTOMERNAME] Text, [mobile] Text, [groupID] Long)"},
        {"groups", "([GroupID] COUNTER, [GroupName] Text)"},
        {"MESSAGES", "([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, [CUSTOMERNAME] Text, "
                     "[PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No)"},
    };
    return tables;
}

const QString kNotOpen = QStringLiteral("Η βάση δεδομένων δεν είναι ανοιχτή.");

// The field list goes in unchanged: "HLR" with "([Id] COUNTER)" gives CREATE TABLE [HLR] ([Id]
// COUNTER).
QString createTableStatement(const QString &table, const QString &fieldList)
{
    return QStringLiteral("CREATE TABLE [") + table + QStringLiteral("] ") + fieldList;
}

// The tables are committed together because callers run this only when tableCount() is 0. A
// database left with one table out of three would no longer count as empty, and the other two
// would not be made at the next start.
bool createBaseTables(Database &db)
{
    Transaction work(db);
    for (const auto &[table, fields] : baseTables()) {
        if (!db.execute(createTableStatement(table, fields)))
            return false;
    }
    return work.commit();
}

// A failing step of the start-up upgrade: "number - text", no icon.
void showStepFailure(const AppError &error)
{
    showMessage(error.text(QStringLiteral(" - ")));
}

// For message texts only; the paths handed to file and database calls stay as they are.
QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

AppError folderNotWritable(const QString &dir)
{
    return {ErrorNumber::PathFileAccess,
            QStringLiteral("Δεν είναι δυνατή η εγγραφή στον φάκελο δεδομένων «%1». Ελέγξτε ότι ο φάκελος υπάρχει "
                           "και ότι έχετε δικαίωμα εγγραφής σε αυτόν.")
                .arg(nativePath(dir))};
}

// Returns nothing when the file can be used. The checks go from opening to writing, and the first
// that fails decides the error.
std::optional<AppError> checkExisting(const QString &path)
{
    Database db;
    if (!db.open(path))
        return db.lastError();
    // Tested before the base tables are made, so that a read-only file gets a message with its
    // name instead of the error of a failed CREATE TABLE.
    if (db.isReadOnly())
        return AppError{ErrorNumber::ReadOnlyDatabase,
                        QStringLiteral("Η βάση δεδομένων «%1» δεν επιτρέπει εγγραφή.").arg(nativePath(path))};
    // A database without any table (an empty file, say) holds nothing to lose.
    if (db.tableCount() == 0 && !createBaseTables(db))
        return db.lastError();
    return std::nullopt;
}

std::optional<AppError> ensureServerDatabase(const QString &location)
{
    // Declared before the connection and therefore destroyed after it. The table count and the
    // creation that depends on it both happen under the lock, so a second desk counts only after
    // the first has finished.
    const serverschema::SchemaLock lock(location);
    Database db;
    if (!db.open(location) || !serverschema::install(db))
        return db.lastError();
    if (db.tableCount() == 0 && !createBaseTables(db))
        return db.lastError();
    return std::nullopt;
}

} // namespace

void CreateTable(const QString &databasePath, const QString &tableName, const QString &fieldList)
{
    Database db;
    if (db.open(databasePath))
        db.execute(createTableStatement(tableName, fieldList));
}

// Only ever adds a field: one that exists under this name keeps its type, even if it differs from
// fieldType.
void ChangeFieldType(const QString &databasePath, const QString &tableName, const QString &fieldName,
                     FieldType fieldType, int /*fieldSize*/)
{
    const auto report = [](const AppError &error) { showMessage(QString::number(error.number) + error.description); };
    const AppError noTable{ErrorNumber::ObjectVariableNotSet,
                           QStringLiteral("Δεν υπάρχει ορισμός του πίνακα «%1».").arg(tableName)};

    // A failed open does not end the method. The later stages still run and each shows its own
    // box, four in all: the open error, the database that is not open, and the missing table
    // twice.
    Database db;
    if (!db.open(databasePath))
        report(db.lastError());

    QStringList fields;
    if (!db.isOpen()) {
        report({ErrorNumber::ObjectVariableNotSet, kNotOpen});
    } else {
        fields = db.fieldNames(tableName);
        if (fields.isEmpty())
            report(db.lastError());
    }

    if (fields.isEmpty()) {
        report(noTable);
    } else {
        const QString wanted = fieldName.toUpper();
        // A match ends the method before the append, which is what lets the same step run at every
        // start. "MSGID" and "Msgid" count as the same field.
        for (const QString &field : fields) {
            if (field.toUpper() == wanted)
                return;
        }
    }

    if (fields.isEmpty())
        report(noTable);
    else if (!db.appendField(tableName, fieldName, fieldType))
        report(db.lastError());
}

namespace schema {

// A server is handled apart. For a file there are three ways through: an existing one is checked,
// a damaged one is replaced by a copy, and a missing one, or a damaged one without a usable copy,
// is built new.
std::optional<AppError> ensureDefaultDatabase(QString *notice)
{
    if (serverlocation::isServer(folders::defaultDatabase()))
        return ensureServerDatabase(folders::defaultDatabase());
    const QString dir = folders::dataDir();
    const QFileInfo dirInfo(dir);
    // Comes before the look at the file, so even an existing database is refused when its folder
    // cannot be written. SQLite needs to create its journal beside the database.
    if (!dirInfo.isDir() || !dirInfo.isWritable())
        return folderNotWritable(dir);
    const QString path = folders::defaultDatabase();
    if (QFileInfo::exists(path)) {
        const std::optional<AppError> problem = checkExisting(path);
        // Only damage leads on to the replacement below. Any other problem, such as a read-only
        // file, is returned with the file still in its place.
        if (!problem || !dbcopies::isDamaged(path, *problem))
            return problem;
        // Damaged (a torn write, a failing disk): kept as it is under another name, and the newest
        // daily copy, or a new database, takes its place.
        const std::optional<QString> kept = dbcopies::setAside(path, QStringLiteral("damaged"));
        // If the damaged file cannot be moved away, nothing may take its place, and the caller
        // gets the original problem.
        if (!kept)
            return problem;
        const QList<dbcopies::Copy> copies = dbcopies::copiesOf(path);
        // Both paths go into one arg() call, which fills the places in a single pass; with chained
        // calls a "%2" inside the first path would be replaced too.
        const QString told =
            QStringLiteral("Η βάση δεδομένων «%1» είχε καταστραφεί και δεν άνοιγε. Φυλάχτηκε όπως ήταν ως «%2». ")
                .arg(nativePath(path), nativePath(*kept));
        // The first entry is taken as the newest copy. With no copies, or when this one cannot be
        // put in place, control goes on to build an empty database under the path that is now
        // free.
        if (!copies.isEmpty() && dbcopies::putInPlace(copies.first(), path)) {
            if (notice)
                *notice = told + QStringLiteral("Το πρόγραμμα συνεχίζει με το αντίγραφο της %1· ό,τι άλλαξε "
                                                "μετά από αυτό υπάρχει μόνο στο αρχείο που φυλάχτηκε.")
                                     .arg(dbcopies::dayText(copies.first().day));
            // The copy is checked like any existing file, but a problem with it is returned as it
            // is; there is no second round with an older copy.
            return checkExisting(path);
        }
        if (notice)
            *notice = told + QStringLiteral("Δεν υπάρχει αντίγραφό της, γι' αυτό το πρόγραμμα ξεκινά με νέα, κενή "
                                            "βάση δεδομένων.");
    }

    // Built under a temporary name and moved into place only when complete, so a failure
    // (a full disk, say) never leaves a half-made sms.mdb; the move never replaces a file.
    QTemporaryFile building(dir + QStringLiteral("/.sms.mdb.XXXXXX"));
    if (!building.open())
        return folderNotWritable(dir);
    // Opening was needed to create the file and fix its name. Closing keeps it on disk, as an
    // empty file that Database opens by name; every return before the rename lets the destructor
    // delete it.
    building.close();
    {
        // The inner block closes the connection before the rename, since Windows does not rename a
        // file that is still open.
        Database db;
        if (!db.open(building.fileName()) || !createBaseTables(db)) {
            const AppError cause = db.lastError();
            QString text =
                QStringLiteral("Δεν ήταν δυνατή η δημιουργία της βάσης δεδομένων «%1».").arg(nativePath(path));
            if (cause.number == ErrorNumber::DiskFull)
                text += QStringLiteral(" Δεν υπάρχει ελεύθερος χώρος στον δίσκο.");
            return AppError{cause.number, text};
        }
    }
    if (!building.rename(path)) {
        // Another start of the program may have made it meanwhile.
        if (QFileInfo::exists(path))
            return checkExisting(path);
        return folderNotWritable(dir);
    }
    // After the rename the object refers to the new name, so without this its destructor would
    // delete the finished database.
    building.setAutoRemove(false);
    return std::nullopt;
}

// Both conditions are needed because the setting Database may also hold the path of another file,
// which phoneBookDatabase() uses. Unless the server option is selected and the text is a server
// location, an empty name is passed.
void applyDatabaseChoice()
{
    const bool server = settingNumber(GetSetting(keys::StartUp, keys::SelItem)) == dbchoice::kServerDatabase;
    const QString chosen = GetSetting(keys::StartUp, keys::Database);
    folders::setDefaultDatabase(server && serverlocation::isServer(chosen) ? chosen : QString());
}

QString phoneBookDatabase()
{
    if (settingNumber(GetSetting(keys::StartUp, keys::SelItem)) == dbchoice::kOtherDatabase)
        return GetSetting(keys::StartUp, keys::Database);
    return folders::defaultDatabase();
}

void runUpgradeSteps(int first, int last)
{
    const QString path = folders::defaultDatabase();
    const QList<UpgradeStep> &steps = upgradeSteps();
    // The range is cut to the steps that exist: 0 to 50 runs 1 to 36, and a first above last runs
    // nothing. Step n is list entry n - 1.
    for (int number = qMax(first, 1); number <= qMin(last, int(steps.size())); ++number) {
        const UpgradeStep &step = steps.at(number - 1);
        if (step.type)
            ChangeFieldType(path, step.table, step.argument, *step.type);
        else
            CreateTable(path, step.table, step.argument);
    }
}

// The order matters: steps 14 to 27 make the scratch table tmpMessages, which is then emptied and
// indexed further down.
void runStartUpUpgrade()
{
    // On a server the steps run once at a time: a second desk starting now waits for the first.
    const serverschema::SchemaLock lock(folders::defaultDatabase());
    runUpgradeSteps(1, int(upgradeSteps().size()));
    OptOutList::upgrade(folders::defaultDatabase());
    // Appended after every older field, so files read by field position keep their order.
    ChangeFieldType(folders::defaultDatabase(), QStringLiteral("customers"), BirthDateField, FieldType::Text);

    // Stored whatever became of the steps above, which return no result. It is not read here, so
    // the whole upgrade runs at each start.
    if (!SaveSetting(QStringLiteral("startup"), keys::Update68, QStringLiteral("True")))
        showStepFailure(
            {ErrorNumber::PathFileAccess, QStringLiteral("Δεν ήταν δυνατή η αποθήκευση των ρυθμίσεων στο «%1».")
                                              .arg(nativePath(settings::filePath()))});

    const QString path = folders::defaultDatabase();
    {
        // Emptied before the unique index on phone is made, because rows left with the same number
        // would make that statement fail. Each block opens its own connection, so a failure here
        // does not stop the next.
        Database db;
        if (!db.open(path) || !db.execute(QStringLiteral("delete * from tmpmessages")))
            showStepFailure(db.lastError());
    }
    {
        Database db;
        if (!db.open(path) || !inflight::ensureColumn(db))
            showStepFailure(db.lastError());
    }
    {
        Database db;
        if (!db.open(path)) {
            showStepFailure(db.lastError());
        } else if (!db.execute(QStringLiteral("CREATE UNIQUE INDEX MobileID ON tmpmessages (phone) "))) {
            // From the second start on the index exists: expected, and not shown.
            const AppError error = db.lastError();
            // The error was copied first because hasIndex() works on the same connection and may
            // change lastError().
            if (!db.hasIndex(QStringLiteral("MobileID")))
                showStepFailure(error);
        }
    }
    {
        Database db;
        if (!db.open(path) || !sendlog::ensureSchema(db))
            showStepFailure(db.lastError());
    }
}

int prepareDefaultDatabase()
{
    applyDatabaseChoice();
    // Copies and their restore belong to the database file; a server keeps its own.
    const QString database = folders::defaultDatabase();
    // The restore has to come before anything opens the database, so that the checks and the
    // upgrade work on the restored file.
    const QString restored = serverlocation::isServer(database) ? QString() : dbcopies::restoreScheduled(database);
    if (!restored.isEmpty())
        showMessage(restored, Dialogs::Icon::Information);
    QString notice;
    const auto problem = ensureDefaultDatabase(&notice);
    // Shown even when a problem follows, because the damaged file has been moved by then and the
    // user must learn its new name.
    if (!notice.isEmpty())
        showMessage(notice, Dialogs::Icon::Warning);
    if (problem) {
        showMessage(problem->description + QStringLiteral("\n\nΤο πρόγραμμα θα τερματιστεί."), Dialogs::Icon::Critical);
        return 1;
    }
    runStartUpUpgrade();
    // Once a day, after the upgrade, so that a copy put back needs none. A copy that cannot be
    // made now is tried again at the next start.
    Database db(folders::defaultDatabase());
    // The copy is optional: if the database does not open here, the program still starts with 0.
    if (db.isOpen())
        dbcopies::makeDailyCopy(db, Clock::currentDate());
    return 0;
}

} // namespace schema

} // namespace orv
