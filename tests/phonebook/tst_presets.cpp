/*
 * Turns rows of other products' databases into recipient lines, phone numbers and queue values,
 * and checks how the database path is chosen and opened. Most tests fill a MemoryRowSource, pass
 * it to listPreset or searchPreset with an option number that selects the table and phone rules,
 * and look at the listing that comes back. The rest cover the steps before that: turning a Windows
 * path into one under the Wine prefix, opening the file, and storing the option chosen on OK. The
 * tests share no members, but the path test sets WINEPREFIX for the whole process and must clear
 * it again.
 */
#include "app/phonebook/access_source.h"
#include "app/phonebook/preset_recipients.h"
#include "app/phonebook/wine_paths.h"
#include "app/storage/database_choice_presets.h"
#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;
using namespace orv::presets;

// Preset recipient lists read from sibling products' databases, and the paths they come from.
class TestPresets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs the private slots as tests and pairs a slot with the one of the same name ending
    // in _data, which supplies its rows. Renaming one of a pair means renaming the other.
    void recipientLineAndQueueValues_data();
    void recipientLineAndQueueValues();
    void phoneRulesLeaveOutUnusableRows_data();
    void phoneRulesLeaveOutUnusableRows();
    void listIsOrderedByNameIgnoringCase();
    void searchTakesTypedTextLiterally();
    void searchIgnoresAccentsAndCase();
    void searchNeedsCustomerNameField();
    void missingTableIsReported();
    void windowsPathsResolveInsideWinePrefixIgnoringCase();
    void nonAccessFilesAreRefused_data();
    void nonAccessFilesAreRefused();
    void okStoresTheChosenOption_data();
    void okStoresTheChosenOption();
};

// A numeric code is zero-padded to five digits but not cut, so "7" becomes 00007 while 123456
// stays whole. A code that is not a number is shown as it stands and gives customer id 0. The name
// fills exactly 20 characters on the line: "Ann" gets 17 blanks plus the one before the @.
void TestPresets::recipientLineAndQueueValues_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("customerId");
    QTest::addColumn<QString>("queuedName");

    QTest::newRow("short name padded, trimmed in queue")
        << "7"
        << "Ann"
        << "00007 @ Ann                  @ +306970000001" << qint64(7) << "Ann";
    // The first word has 12 letters, so with the space 7 letters of the second one fit into the
    // 20. The queue gets the same cut name, not the full one.
    QTest::newRow("long name cut to 20") << "123456"
                                         << "Παπαδοπούλου Αικατερίνη"
                                         << "123456 @ Παπαδοπούλου Αικατερ @ +306970000001" << qint64(123456)
                                         << "Παπαδοπούλου Αικατερ";
    QTest::newRow("text code kept") << "A12"
                                    << "O'Brien \"x\""
                                    << "A12 @ O'Brien \"x\"          @ +306970000001" << qint64(0) << "O'Brien \"x\"";
    // The @ is also the separator of the line, so this row shows that the queue's phone does not
    // suffer from an extra one in the name.
    QTest::newRow("name with @ keeps its phone")
        << "3"
        << "a@b"
        << "00003 @ a@b                  @ +306970000001" << qint64(3) << "a@b";
}

void TestPresets::recipientLineAndQueueValues()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    const PresetEntry entry{code, name, QStringLiteral("+306970000001")};
    QTEST(recipientLine(entry), "line");
    const QueueRecipient queued = queueRecipient(entry);
    QTEST(queued.customerId, "customerId");
    QTEST(queued.name, "queuedName");
    QCOMPARE(queued.phone, entry.phone);
}

// The option number decides both the phone field and how its value is judged. A row without a
// usable phone disappears from the listing without making the call fail.
void TestPresets::phoneRulesLeaveOutUnusableRows_data()
{
    QTest::addColumn<int>("selItem");
    QTest::addColumn<bool>("athletes");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("phones");

    const QStringList reelbox = {"CustomerCode", "CustomerName", "CustomerMobile"};
    // Ten digits get +30 in front, and the twelve digits starting with 30 are kept unchanged,
    // without a plus. The nine-digit number and the null one are left out, so two of four rows
    // remain.
    QTest::newRow("reelbox +30 for ten digits") << 3 << false << reelbox << "customers"
                                                << QList<QStringList>{{"1", "a", "6970000001"},
                                                                      {"2", "b", "306970000002"},
                                                                      {"3", "c", "697000000"},
                                                                      {"4", "d", QString()}}
                                                << QStringList{"+306970000001", "306970000002"};
    const QStringList sportello = {"id", "name", "tel", "phone"};
    // Blanks are removed before the length counts, so "697 000 0001" is usable and the "x" in
    // phone is not looked at. In the second row "123" is too short and phone is taken instead; in
    // the third neither field will do. No +30 is added here.
    QTest::newRow("sportello members tel then phone")
        << 2 << false << sportello << "customers"
        << QList<QStringList>{{"1", "a", "697 000 0001", "x"}, {"2", "b", "123", "6970000002"}, {"3", "c", "1", "2"}}
        << QStringList{"6970000001", "6970000002"};
    QTest::newRow("sportello athletes blanks removed")
        << 2 << true << QStringList{"id", "name", "phone"} << "ATHLETS"
        << QList<QStringList>{{"1", "a", "+30 697 0000001"}, {"2", "b", ""}} << QStringList{"+306970000001"};
    QTest::newRow("coinwise MOBILE") << 1 << false << QStringList{"id", "customername", "mobile"} << "customers"
                                     << QList<QStringList>{{"1", "a", "+306970000001"}, {"2", "b", " "}}
                                     << QStringList{"+306970000001"};
    // An option that is no preset gives an empty listing, not an error: the test body requires a
    // listing for this row too.
    QTest::newRow("not a preset lists nothing")
        << 7 << false << QStringList{"id", "customername", "mobile"} << "customers"
        << QList<QStringList>{{"1", "a", "+306970000001"}} << QStringList{};
}

void TestPresets::phoneRulesLeaveOutUnusableRows()
{
    QFETCH(int, selItem);
    QFETCH(bool, athletes);
    QFETCH(QStringList, fields);
    QFETCH(QString, table);
    QFETCH(QList<QStringList>, rows);
    MemoryRowSource source;
    source.addTable(table, {fields, rows});
    AppError error;
    const auto listing = listPreset(source, selItem, athletes ? PresetList::Athletes : PresetList::Members, &error);
    // Puts the reader's own error text in the test log if no listing comes back.
    QVERIFY2(listing, qPrintable(error.text()));
    QStringList phones;
    for (const PresetEntry &entry : listing->entries)
        phones.append(entry.phone);
    QTEST(phones, "phones");
}

// The missing name sorts first. "Άλφα" and "άλφα" differ only in case, so they count as equal and
// keep their table order, 2 before 4. The null error pointer shows that a caller may leave out the
// error.
void TestPresets::listIsOrderedByNameIgnoringCase()
{
    MemoryRowSource source;
    source.addTable("Customers", {{"id", "CustomerName", "Mobile"},
                                  {{"1", "βήτα", "+306970000001"},
                                   {"2", "Άλφα", "+306970000002"},
                                   {"3", QString(), "+306970000003"},
                                   {"4", "άλφα", "+306970000004"}}});
    const auto listing = listPreset(source, 1, PresetList::Members, nullptr);
    QVERIFY(listing);
    QStringList codes;
    for (const PresetEntry &entry : listing->entries)
        codes.append(entry.code);
    QCOMPARE(codes, QStringList({"3", "2", "4", "1"}));
    QCOMPARE(listing->rowsRead, 4);
}

// Apostrophe, star and percent have a meaning in SQL text or LIKE patterns, but here they must
// match only themselves. "o'n" finds rows 1 and 3 whatever their case and not "Oneil"; star finds
// only row 3 and percent only row 1. Empty text matches all four rows.
void TestPresets::searchTakesTypedTextLiterally()
{
    MemoryRowSource source;
    source.addTable("customers", {{"id", "customername", "customermobile"},
                                  {{"1", "O'Neil 100%", "6970000001"},
                                   {"2", "Oneil", "6970000002"},
                                   {"3", "o'neil*", "6970000003"},
                                   {"4", "x", "6970000004"}}});
    const auto apostrophe = searchPreset(source, 3, "o'n", nullptr);
    QVERIFY(apostrophe);
    // After a search rowsRead counts the matching rows, here 2 of the 4 in the table.
    QCOMPARE(apostrophe->rowsRead, 2);
    QCOMPARE(apostrophe->entries.first().phone, QStringLiteral("+306970000001"));
    const auto star = searchPreset(source, 3, "*", nullptr);
    QCOMPARE(star->rowsRead, 1);
    const auto percent = searchPreset(source, 3, "%", nullptr);
    QCOMPARE(percent->rowsRead, 1);
    QCOMPARE(searchPreset(source, 3, "", nullptr)->rowsRead, 4);
}

void TestPresets::searchIgnoresAccentsAndCase()
{
    MemoryRowSource source;
    source.addTable("customers", {{"id", "customername", "mobile"},
                                  {{"1", "ΝΊΚΟΣ", "+306970000001"},
                                   {"2", "Νικόλας", "+306970000002"},
                                   {"3", "Νίκη", "+306970000003"}}});
    // The small form ends in ς and the stored name in Σ, so the comparison also has to treat the
    // final sigma as the same letter.
    for (const char *typed : {"νίκος", "Νικος", "ΝΙΚΟΣ"})
        QCOMPARE(searchPreset(source, 1, QString::fromUtf8(typed), nullptr)->rowsRead, 1);
    // Without accents "νικο" begins both Νίκος and Νικόλας, but not Νίκη.
    QCOMPARE(searchPreset(source, 1, QStringLiteral("νικο"), nullptr)->rowsRead, 2);
}

// The same field layout can be listed, because listing for option 2 accepts "name". Searching
// insists on customername and fails with an error rather than returning no matches.
void TestPresets::searchNeedsCustomerNameField()
{
    MemoryRowSource source;
    source.addTable("customers", {{"id", "name", "tel"}, {{"1", "a", "6970000001"}}});
    AppError error;
    QVERIFY(!searchPreset(source, 2, "a", &error));
    QCOMPARE(error.number, ErrorNumber::ItemNotFound);
}

void TestPresets::missingTableIsReported()
{
    MemoryRowSource source;
    AppError error;
    QVERIFY(!listPreset(source, 4, PresetList::Members, &error));
    QCOMPARE(error.number, AccessError::InputTableMissing);
    QVERIFY(error.description.contains("english_students"));
}

// Folders and files that exist are found whatever case the Windows path uses, and the result
// carries the spelling on disk. The variable has to be set before the first path is resolved.
void TestPresets::windowsPathsResolveInsideWinePrefixIgnoringCase()
{
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath("drive_c/Program Files/CoinWise")));
    QFile file(prefix.filePath("drive_c/Program Files/CoinWise/CoinWise.MDB"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("WINEPREFIX", prefix.path().toLocal8Bit());

    QCOMPARE(wine::resolveWindowsPath(dbchoice::presetPath(1)), file.fileName());
    // The existing folders take their spelling from disk, while the last part, which does not
    // exist, keeps the one typed.
    QCOMPARE(wine::resolveWindowsPath("C:/program files/coinwise/missing.mdb"),
             prefix.filePath("drive_c/Program Files/CoinWise/missing.mdb"));
    // The prefix has no folder for drive d, so the path goes through the dosdevices entry of that
    // drive.
    QCOMPARE(wine::resolveWindowsPath("d:\\data\\x.mdb"), prefix.filePath("dosdevices/d:/data/x.mdb"));
    QCOMPARE(wine::resolveWindowsPath("/home/user/x.mdb"), QStringLiteral("/home/user/x.mdb"));
    QCOMPARE(wine::resolveWindowsPath("c:\\..\\..\\etc\\passwd"), QDir::cleanPath(prefix.filePath("../etc/passwd")));
    qunsetenv("WINEPREFIX");
}

void TestPresets::nonAccessFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("number");
    QTest::newRow("text file") << QByteArray("CustomerID,Name\n1,x\n") << AccessError::UnrecognisedFormat;
    QTest::newRow("empty file") << QByteArray() << AccessError::UnrecognisedFormat;
    // Starts with a valid-looking Jet header, 4 bytes plus the 15 of the name, followed by filler.
    // It proves that a matching signature alone is not enough. The length 19 is given because the
    // text contains zero bytes and would otherwise end at the first.
    QByteArray damaged(4096, '\xAB');
    damaged.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    QTest::newRow("damaged Jet file") << damaged << AccessError::UnrecognisedFormat;
    // The content "-" is a marker telling the test body not to create the file.
    QTest::newRow("missing file") << QByteArray("-") << AccessError::FileNotFound;
}

// Opening happens in the constructor, so a failure shows up in isOpen and openError. Later calls
// for a table must repeat that same error, and the table names stay empty.
void TestPresets::nonAccessFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("phones.mdb");
    if (content != "-") {
        // The file object lives only in this block; its destructor flushes and closes the file
        // before the row source reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    MdbRowSource source(path);
    QVERIFY(!source.isOpen());
    QTEST(source.openError().number, "number");
    QVERIFY(source.openError().description.contains(path));
    AppError error;
    QVERIFY(!source.table("customers", &error));
    QCOMPARE(error.number, source.openError().number);
    QVERIFY(source.tableNames().isEmpty());
}

// Option 8 keeps the file found earlier, 3 takes what the path box holds, and 7 gives the default
// database whatever the box says. With nothing selected the box is ignored and both earlier
// values, 5 and the found path, come back.
void TestPresets::okStoresTheChosenOption_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("pathBox");
    QTest::addColumn<int>("selItem");
    QTest::addColumn<QString>("path");
    // The test body passes the same path as a literal, so the two must be changed together.
    const QString found = "/home/u/found.mdb";
    QTest::newRow("other keeps found file") << 8 << "" << 8 << found;
    QTest::newRow("preset takes typed path") << 3 << "c:\\typed.mdb" << 3 << "c:\\typed.mdb";
    QTest::newRow("default database") << 7 << "" << 7 << folders::defaultDatabase();
    QTest::newRow("nothing selected keeps all") << 0 << "x" << 5 << found;
}

void TestPresets::okStoresTheChosenOption()
{
    QFETCH(int, selected);
    QFETCH(QString, pathBox);
    const dbchoice::Choice choice = dbchoice::choiceOnOk(selected, pathBox, 5, "/home/u/found.mdb");
    QTEST(choice.selItem, "selItem");
    QTEST(choice.databasePath, "path");
}

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
