// CSV contact files: fields, encodings, separators, headers and the entries they give.
#include "app/phonebook/import/contact_phones.h"
#include "app/phonebook/import/csv_contacts.h"
#include "common/net/codepage.h"
#include "importers/sheet_rows.h"

#include <QStringEncoder>
#include <QtTest>

using namespace orv;

namespace {

// Takes CSV bytes along the path of an import: readCsv finds encoding and separator and fills a
// table, recogniseHeader or guessColumns says which column holds what, and csvEntries turns the
// rows into entries. The tests check the stages one by one and then together, on two files from
// the fixture folder and on a short text without header. Damaged input must give an error message
// and an empty table. The choice of a mobile among several numbers is tested alone, through
// chooseMobile. The tests share no state, so their order does not matter.
QByteArray fixture(const QString &name)
{
    // The folder comes from the environment, so the tests that read a file need ORVANTA_FIXTURES
    // set.
    QFile file(qEnvironmentVariable("ORVANTA_FIXTURES") + QLatin1Char('/') + name);
    // A file that can't be opened gives empty bytes. readCsv reports those as an error, so the
    // test stops at its check of reading.error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// Writes an entry as name|mobile|other numbers|variables. Empty parts keep their bars, so an entry
// with just a name reads "Ζωή Γεωργίου|||".
QStringList describe(const QList<ImportEntry> &entries)
{
    QStringList lines;
    for (const ImportEntry &entry : entries)
        lines << QStringList{entry.name, entry.mobile, entry.otherNumbers.join(" / "), entry.variables.join(",")}.join('|');
    return lines;
}

using Rows = QList<QStringList>;

} // namespace

class TestCsvContacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a _data slot first and then runs the slot of the same name once for each row
    // it added.
    void fieldsFollowTheQuotingRules_data();
    void fieldsFollowTheQuotingRules();
    void encodingIsFoundFromTheBytes_data();
    void encodingIsFoundFromTheBytes();
    void damagedFilesSayWhatIsWrong_data();
    void damagedFilesSayWhatIsWrong();
    void headersAreRecognised_data();
    void headersAreRecognised();
    void googleContactsExport();
    void tillExportInWindows1253();
    void fileWithoutHeaderIsGuessed();
    void mobileIsChosenAmongTypedNumbers_data();
    void mobileIsChosenAmongTypedNumbers();
};

void TestCsvContacts::fieldsFollowTheQuotingRules_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("comma") << QByteArray("a,b\r\nc,d\r\n") << "," << Rows{{"a", "b"}, {"c", "d"}};
    // The second line has two commas and one semicolon, yet the semicolon separates: the commas
    // belong to the decimals.
    QTest::newRow("semicolon, commas inside") << QByteArray("Όνομα;Ποσό\n12,5;7,25\n3;4") << ";"
                                              << Rows{{"Όνομα", "Ποσό"}, {"12,5", "7,25"}, {"3", "4"}};
    // The tab at the end of the first line opens a third, empty field.
    QTest::newRow("tab") << QByteArray("a\tb c\t\n1\t2\t3\n") << "\t" << Rows{{"a", "b c", ""}, {"1", "2", "3"}};
    // Inside quotes the separator and the line break belong to the field, and a doubled quote
    // stands for one. The second record therefore runs over two lines, and both ,, and "" give an
    // empty cell.
    QTest::newRow("quoted separator, doubled quote, line break")
        << QByteArray("x,\"a, b\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",,\"\"\r\n") << ","
        << Rows{{"x", "a, b", "say \"hi\""}, {"two\r\nlines", "", ""}};
    QTest::newRow("blanks around fields stay") << QByteArray(" a , b \n") << "," << Rows{{" a ", " b "}};
    // The CR at the end closes the last row and does not start an empty one.
    QTest::newRow("line ends CR only") << QByteArray("a;b\rc;d\r") << ";" << Rows{{"a", "b"}, {"c", "d"}};
    // The sep= line sets the separator and is not a row itself; the comma in "a,b" then stays
    // inside its field.
    QTest::newRow("Excel's sep= line") << QByteArray("sep=;\na,b;c\n") << ";" << Rows{{"a,b", "c"}};
}

void TestCsvContacts::fieldsFollowTheQuotingRules()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, separator);
    QFETCH(Rows, rows);
    const CsvReading reading = readCsv(csv, "x.csv");
    QVERIFY(!reading.error);
    // The separator is a single character, made a string here to match the type of the test
    // column.
    QCOMPARE(QString(reading.separator), separator);
    QCOMPARE(sheetRows(reading.table), rows);
}

void TestCsvContacts::encodingIsFoundFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("Όνομα;Κινητό\r\nΣοφία Αλεξίου;6971112233\r\n");
    // These encoders write no byte order mark by default, so the rows below put it in front where
    // they want one.
    QStringEncoder le(QStringConverter::Utf16LE);
    QStringEncoder be(QStringConverter::Utf16BE);
    const QByteArray utf16le = le(text);
    const QByteArray utf16be = be(text);
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + text.toUtf8();
    QTest::newRow("UTF-16LE with mark") << "\xFF\xFE" + utf16le;
    QTest::newRow("UTF-16BE with mark") << "\xFE\xFF" + utf16be;
    // Without a mark the bytes themselves must tell: in UTF-16LE an ASCII character such as ; is
    // followed by a zero byte.
    QTest::newRow("UTF-16LE without mark") << utf16le;
    // In Windows-1253 the first letter, Ό, is the byte BC, which can't start a character in UTF-8,
    // so the text can't pass for UTF-8.
    QTest::newRow("Windows-1253") << codepage::toWindows1253(text);
}

void TestCsvContacts::encodingIsFoundFromTheBytes()
{
    QFETCH(QByteArray, bytes);
    const CsvReading reading = readCsv(bytes, "x.csv");
    QVERIFY(!reading.error);
    // The same rows are expected from every encoding; a byte order mark left in the text would
    // show in the first cell. The outer parentheses keep the commas in the braces from splitting
    // the macro's arguments.
    QCOMPARE(sheetRows(reading.table), (Rows{{"Όνομα", "Κινητό"}, {"Σοφία Αλεξίου", "6971112233"}}));
}

void TestCsvContacts::damagedFilesSayWhatIsWrong_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("quote never closed")
        << QByteArray("a,b\nc,\"d\ne,f\n")
        << "3274 - Το αρχείο «x.csv» δεν είναι σωστό αρχείο CSV: στη γραμμή 2 τα εισαγωγικά (\") δεν ανοίγουν ή "
           "δεν κλείνουν σωστά.";
    QTest::newRow("text after a closing quote")
        << QByteArray("a,b\n\"c\"x,d\n")
        << "3274 - Το αρχείο «x.csv» δεν είναι σωστό αρχείο CSV: στη γραμμή 2 τα εισαγωγικά (\") δεν ανοίγουν ή "
           "δεν κλείνουν σωστά.";
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first of them.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x14\0", 8)
                            << "3274 - Το αρχείο «x.csv» δεν είναι αρχείο κειμένου.";
    QTest::newRow("empty") << QByteArray() << "3274 - Το αρχείο «x.csv» δεν έχει καμία γραμμή.";
    // Excel's own sheet size: the longest cell, the most columns and rows, stopped as they stream.
    QTest::newRow("a field past 32,767 characters")
        << "a,b\n" + QByteArray(32767, 'x') + ",6971234567\n\"" + QByteArray(32768, 'y') + "\",1\n"
        << "3274 - Το αρχείο «x.csv» δεν είναι αρχείο επαφών CSV: έχει πεδίο με περισσότερους από 32.767 "
           "χαρακτήρες.";
    // The quote is never closed either, but the length is what gets reported: the limit applies
    // before the end of the 8,388,608 characters is reached.
    QTest::newRow("an endless field") << "a,\"" + QByteArray(8 << 20, 'x')
                                      << "3274 - Το αρχείο «x.csv» δεν είναι αρχείο επαφών CSV: έχει πεδίο με "
                                         "περισσότερους από 32.767 χαρακτήρες.";
    // 16,384 commas make 16,385 fields, one past the limit.
    QTest::newRow("a line past 16,384 columns")
        << "a,b\n" + QByteArray("x,").repeated(16384) + "\n"
        << "3274 - Το αρχείο «x.csv» δεν είναι αρχείο επαφών CSV: έχει γραμμή με περισσότερες από 16.384 στήλες.";
    // One row more than the limit.
    QTest::newRow("past 1,048,576 rows")
        << QByteArray("a\n").repeated(1048577)
        << "3274 - Το αρχείο «x.csv» δεν είναι αρχείο επαφών CSV: έχει περισσότερες από 1.048.576 γραμμές.";
}

void TestCsvContacts::damagedFilesSayWhatIsWrong()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Given with a folder, while the expected messages name just x.csv: the path must not show.
    const CsvReading reading = readCsv(bytes, "/some/where/x.csv");
    QVERIFY(reading.error);
    QCOMPARE(reading.error->text(), message);
    // Rows read before the damage, such as "a,b", must not stay in the table.
    QCOMPARE(reading.table.sheetRowCount(), 0);
}

void TestCsvContacts::headersAreRecognised_data()
{
    // The numbers are column indexes from 0. A -1 means the header has no such column, and -9 in
    // name marks a row where no header may be recognised.
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("name");
    QTest::addColumn<int>("surname");
    QTest::addColumn<int>("mobile");
    QTest::addColumn<QList<int>>("variables");
    const QList<int> none{-1, -1, -1};
    QTest::newRow("Greek, name and surname") << QStringList{"Επώνυμο", "Όνομα", "Κινητό"} << 1 << 0 << 2 << none;
    // Variable 1 stands in column 2 and variable 3 in column 3, without a blank before its digit;
    // variable 2 is missing, hence 2, -1, 3.
    QTest::newRow("Greek, without accents and upper case")
        << QStringList{"ΟΝΟΜΑΤΕΠΩΝΥΜΟ", "ΤΗΛΕΦΩΝΟ", "Μεταβλητή 1", "ΜΕΤΑΒΛΗΤΗ3"} << 0 << -1 << 1
        << QList<int>{2, -1, 3};
    // With both a phone and a mobile column, mobile is -2 instead of an index; so it is for
    // Google's pair of type and value below.
    QTest::newRow("English") << QStringList{"Name", "Phone", "Mobile"} << 0 << -1 << -2 << none;
    QTest::newRow("Outlook") << QStringList{"First Name", "Last Name", "Mobile Phone", "Variable 2"} << 0 << 1 << 2
                             << QList<int>{-1, 1 + 2, -1};
    // The full name in "Name" wins over its two parts, so surname stays -1.
    QTest::newRow("Google, older layout")
        << QStringList{"Name", "Given Name", "Family Name", "Phone 1 - Type", "Phone 1 - Value"} << 0 << -1 << -2
        << none;
    QTest::newRow("no phone column: not a header") << QStringList{"Όνομα", "Πόλη"} << -9 << -9 << -9 << none;
}

void TestCsvContacts::headersAreRecognised()
{
    QFETCH(QStringList, header);
    QFETCH(int, name);
    QFETCH(int, surname);
    QFETCH(int, mobile);
    QFETCH(QList<int>, variables);
    SheetTable table;
    table.beginRow();
    for (int column = 0; column < header.size(); ++column)
        table.addCell(column, header[column]);
    table.finish();
    const std::optional<ContactColumns> columns = recogniseHeader(table);
    // No columns are expected here, so the test ends before the checks that read them.
    if (name == -9) {
        QVERIFY(!columns);
        return;
    }
    QVERIFY(columns);
    QVERIFY(columns->header);
    QCOMPARE(columns->name, name);
    QCOMPARE(columns->surname, surname);
    QCOMPARE(columns->mobile, mobile);
    QCOMPARE((QList<int>{columns->variables[0], columns->variables[1], columns->variables[2]}), variables);
}

void TestCsvContacts::googleContactsExport()
{
    const CsvReading reading = readCsv(fixture("google-contacts.csv"), "google-contacts.csv");
    QVERIFY(!reading.error);
    // Row 1 is the first contact under the header. Its note holds a comma and a line break, so
    // this fails if either one splits the field.
    QCOMPARE(reading.table.text(1, 14), QStringLiteral("Πελάτης από το 2019,\nπληρώνει πάντα, μετρητά"));
    QCOMPARE(reading.table.text(1, 10), QStringLiteral("Φούρνος \"Η Ζύμη\""));
    const std::optional<ContactColumns> columns = recogniseHeader(reading.table);
    QVERIFY(columns);
    // Numbers keep the blanks they were typed with; they are put in one form later, by ImportPlan.
    // A contact whose sole number is a landline gets it as mobile.
    QCOMPARE(describe(csvEntries(reading.table, *columns)),
             QStringList({"Γιώργος Παπαδόπουλος|+30 697 123 4567|210 123 4567|",
                          "Ελένη Νικολάου|697 555 6666|694 111 2222|", "Κώστας Δημητρίου|+30 2310 555666||",
                          "Μαρία Ιωάννου|6932223344||"}));
}

void TestCsvContacts::tillExportInWindows1253()
{
    const CsvReading reading = readCsv(fixture("semicolon-1253.csv"), "semicolon-1253.csv");
    QVERIFY(!reading.error);
    QCOMPARE(reading.separator, QChar(u';'));
    const std::optional<ContactColumns> columns = recogniseHeader(reading.table);
    QVERIFY(columns);
    // Sofia appears twice with one number in two forms, and Zoe has no number: csvEntries keeps
    // them all and leaves the sorting out to the plan.
    QCOMPARE(describe(csvEntries(reading.table, *columns)),
             QStringList({"Σοφία Αλεξίου|6971112233||", "Ιωάννης Βασιλείου; και ΣΙΑ|697 222 3344||",
                          "Ζωή Γεωργίου|||", "Σοφία Αλεξίου|+306971112233||"}));
}

void TestCsvContacts::fileWithoutHeaderIsGuessed()
{
    const CsvReading reading = readCsv("1;Άννα;6971111111;Κυρία\n2;Νίκος;6932222222;Κύριε\n", "x.csv");
    // No cell of the first line names a column, so it must count as data and not be lost as a
    // header.
    QVERIFY(!recogniseHeader(reading.table));
    ContactColumns columns = guessColumns(reading.table);
    QVERIFY(!columns.header);
    // Column 0 holds running numbers and must not be taken for the name.
    QCOMPARE(columns.name, 1);
    QCOMPARE(columns.mobile, 2);
    // Variable 1 is pointed at the title column by hand. The entries then carry three variables
    // with the unset ones empty, which describe writes as "Κυρία,,".
    columns.variables[0] = 3;
    QCOMPARE(describe(csvEntries(reading.table, columns)),
             QStringList({"Άννα|6971111111||Κυρία,,", "Νίκος|6932222222||Κύριε,,"}));
}

void TestCsvContacts::mobileIsChosenAmongTypedNumbers_data()
{
    QTest::addColumn<QList<TypedNumber>>("numbers");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QStringList>("others");
    // The mark decides even though an unmarked Greek mobile comes first.
    QTest::newRow("the one marked mobile")
        << QList<TypedNumber>{{"6971111111", false}, {"6972222222", true}} << "6972222222" << QStringList{"6971111111"};
    // A Greek mobile wins from the last place, ahead of an international number. The others keep
    // their order.
    QTest::newRow("else the first Greek mobile")
        << QList<TypedNumber>{{"2101234567", false}, {"+35799123456", false}, {"697 333 4444", false}}
        << "697 333 4444" << QStringList{"2101234567", "+35799123456"};
    QTest::newRow("else an international number")
        << QList<TypedNumber>{{"2101234567", false}, {"+35799123456", false}} << "+35799123456"
        << QStringList{"2101234567"};
    // A landline is taken when there is nothing better, so a contact with a number doesn't come
    // out without one.
    QTest::newRow("else the first, however it is") << QList<TypedNumber>{{"2101234567", false}} << "2101234567"
                                                   << QStringList{};
    QTest::newRow("nothing") << QList<TypedNumber>{} << "" << QStringList{};
}

void TestCsvContacts::mobileIsChosenAmongTypedNumbers()
{
    QFETCH(QList<TypedNumber>, numbers);
    QFETCH(QString, mobile);
    QFETCH(QStringList, others);
    const ChosenNumbers chosen = chooseMobile(numbers);
    QCOMPARE(chosen.mobile, mobile);
    QCOMPARE(chosen.others, others);
}

// Needs no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestCsvContacts)
#include "tst_csv_contacts.moc"
