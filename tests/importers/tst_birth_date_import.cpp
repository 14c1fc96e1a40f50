// Birthdays brought in by every importer: vCard BDAY, CSV and workbook columns by their heading,
// impossible dates counted in the review and never stored.
#include "app/phonebook/import/birth_date_column.h"
#include "app/phonebook/import/csv_contacts.h"
#include "app/phonebook/import/import_plan.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/vcard_contacts.h"
#include "phonebook/phonebook_fixture.h"

#include <QSqlQuery>
#include <QtTest>

using namespace orv;

// Feeds birthdays to the importers as vCard, CSV and workbook data and checks the text each entry
// ends up with. A valid date comes out as year-month-day, or with two dashes for a missing year;
// an impossible one leaves birthDate empty and goes to rejectedBirthDate as it was typed. Results
// are mostly joined into string lists, so one comparison covers all contacts and their order. The
// last test follows the dates on through the plan, the review text and the stored rows, and it
// alone needs a database, which it makes anew itself.
class TestBirthDateImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void vcardBirthdaysWithAndWithoutYear();
    void headingsNameTheBirthdayColumn_data();
    void headingsNameTheBirthdayColumn();
    void csvAndWorkbookRowsReadDayFirst();
    void impossibleDatesAreCountedAndNeverStored();
};

void TestBirthDateImport::vcardBirthdaysWithAndWithoutYear()
{
    // Five cards, one for each case: a full date, a date without year, the compact form without
    // dashes in a 2.1 card, a date that does not exist and no BDAY at all.
    const QByteArray file = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Άννα\r\nTEL;TYPE=CELL:6971111111\r\nBDAY:1985-03-15\r\n"
                            "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Βασίλης\r\nTEL:6972222222\r\nBDAY:--0229\r\n"
                            "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Γιώργος\r\nTEL;CELL:6973333333\r\n"
                            "BDAY;VALUE=date:19900101\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Δήμητρα\r\n"
                            "TEL:6974444444\r\nBDAY:1990-02-30\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\n"
                            "FN:Ελένη\r\nTEL:6975555555\r\nEND:VCARD\r\n";
    const VCardReading reading = readVCards(file, "contacts.vcf");
    QVERIFY(!reading.error);
    QStringList got;
    for (const ImportEntry &entry : vcardEntries(reading.contacts))
        got << entry.name + '|' + entry.birthDate + '|' + entry.rejectedBirthDate;
    // 29 February without a year is kept, since some years have it; 30 February is in no year, so
    // it moves to the rejected part. A card without BDAY leaves both parts empty, which keeps "no
    // date" apart from "refused date".
    QCOMPARE(got, QStringList({"Άννα|1985-03-15|", "Βασίλης|--02-29|", "Γιώργος|1990-01-01|", "Δήμητρα||1990-02-30",
                               "Ελένη||"}));
}

void TestBirthDateImport::headingsNameTheBirthdayColumn_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("birthday");
    QTest::newRow("greek") << "Γενέθλια" << true;
    QTest::newRow("greek abbreviated") << "Ημ. γέννησης" << true;
    // Capitals without accents must match as well, so the comparison can't depend on case or
    // accents.
    QTest::newRow("greek in capitals without accents") << "ΗΜΕΡΟΜΗΝΙΑ ΓΕΝΝΗΣΗΣ" << true;
    QTest::newRow("google and outlook") << "Birthday" << true;
    QTest::newRow("date of birth") << "Date of Birth" << true;
    // Headings of other dates must answer false, or an anniversary or name day would be imported
    // as a birthday.
    QTest::newRow("another date") << "Anniversary" << false;
    QTest::newRow("name day") << "Ονομαστική εορτή" << false;
}

void TestBirthDateImport::headingsNameTheBirthdayColumn()
{
    QFETCH(QString, heading);
    QFETCH(bool, birthday);
    QCOMPARE(isBirthDateHeading(heading), birthday);
}

void TestBirthDateImport::csvAndWorkbookRowsReadDayFirst()
{
    // Outlook's Greek export: "0/0/00" is its empty date.
    const CsvReading reading = readCsv("Όνομα;Κινητό;Γενέθλια\r\nΆννα;6971111111;3/4/1985\r\n"
                                       "Βασίλης;6972222222;0/0/00\r\nΓιώργος;6973333333;25/12\r\n",
                                       "outlook.csv");
    QVERIFY(!reading.error);
    const std::optional<ContactColumns> columns = recogniseHeader(reading.table);
    QVERIFY(columns);
    // Columns count from 0, so the third heading is 2.
    QCOMPARE(columns->birthDate, 2);
    QStringList got;
    for (const ImportEntry &entry : csvEntries(reading.table, *columns))
        got << entry.birthDate;
    // 3/4/1985 is 3 April, not 4 March. 25/12 has no year and gets the two dashes.
    QCOMPARE(got, QStringList({"1985-04-03", "", "--12-25"}));

    // A workbook gives its date cells as ISO text.
    SheetTable sheet;
    // The first row is the heading; the other two hold a date with a time part and 31 April, a day
    // that month lacks.
    for (const QStringList &cells : QList<QStringList>{{"Όνομα", "Κινητό", "Ημ. γέννησης"},
                                                       {"Άννα", "6971111111", "1985-03-15 00:00:00"},
                                                       {"Βασίλης", "6972222222", "31/4/1990"}}) {
        sheet.beginRow();
        for (int column = 0; column < cells.size(); ++column)
            sheet.addCell(column, cells[column]);
    }
    // The table is finished after its last cell and before anything reads it.
    sheet.finish();
    const QList<WorkbookImportRow> rows = columnImportRows(sheet, 1, Workbook::Reading::Xlsx);
    // Three sheet rows give two import rows: the heading does not become a contact.
    QCOMPARE(rows.size(), 2);
    // The midnight time of the cell is dropped.
    QCOMPARE(rows[0].entry.birthDate, QStringLiteral("1985-03-15"));
    QCOMPARE(rows[1].entry.rejectedBirthDate, QStringLiteral("31/4/1990"));
}

void TestBirthDateImport::impossibleDatesAreCountedAndNeverStored()
{
    fixture::freshDefaultDatabase();
    Database db(folders::defaultDatabase());
    // Has the same number as the first entry below, so that entry meets an existing customer while
    // the other two are new.
    fixture::addCustomer(db, "Υπάρχων", "+306971111111", 1);
    QList<ImportEntry> entries;
    for (const auto &[name, mobile, birthday] :
         QList<std::tuple<QString, QString, QString>>{{"Υπάρχων", "6971111111", "1/2/1980"},
                                                      {"Νέα", "6972222222", "29/2/2023"},
                                                      {"Άλλη", "6973333333", "--0315"}}) {
        ImportEntry entry(name, mobile);
        // Sorts the text into birthDate or rejectedBirthDate; the plan further down counts the
        // rejected ones.
        takeBirthDate(entry, birthday);
        entries << entry;
    }
    const ImportPlan plan(entries, db);
    // 2023 is no leap year, so 29/2/2023 is the one rejected date.
    QCOMPARE(plan.rejectedBirthDates(), 1);
    QVERIFY(importReviewText(plan).contains(
        "\nΗμερομηνίες γέννησης που δεν υπάρχουν (οι επαφές μπαίνουν χωρίς αυτές): 1\n"));
    const ImportPlanModel model(plan);
    // Row 1 is the second entry: it is still a new contact, with the refused date quoted beside
    // its status.
    QCOMPARE(model.index(1, ImportPlanModel::StatusColumn).data().toString(),
             QStringLiteral("Νέα επαφή · ημερομηνία γέννησης «29/2/2023» που δεν υπάρχει"));

    // Update lets the existing customer take the imported date as well, here 1/2/1980 stored as
    // 1980-02-01.
    QVERIFY(storeImportPlan(plan, ExistingNumbers::Update, 1, db, nullptr).stored);
    QSqlQuery q = db.query("SELECT mobile, BirthDate FROM customers ORDER BY CustomerID");
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString() + '|' + q.value(1).toString();
    // Three rows mean the contact with the impossible date is stored too, with nothing in
    // BirthDate. The query orders by CustomerID, so the existing customer comes first and the new
    // ones follow in the order of the entries.
    QCOMPARE(stored, QStringList({"+306971111111|1980-02-01", "+306972222222|", "+306973333333|--03-15"}));
}

QTEST_MAIN(TestBirthDateImport)
#include "tst_birth_date_import.moc"
