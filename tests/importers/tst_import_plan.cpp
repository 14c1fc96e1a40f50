// Every import checked against itself and the phone book before anything is stored.
#include "app/phonebook/import/import_plan.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/text_file_import.h"
#include "app/storage/recordset.h"
#include "phonebook/phonebook_fixture.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace orv;

namespace {

using Statuses = QList<ImportRowStatus>;

// Compares imported entries with one another and with the phone book through ImportPlan, then
// stores them through storeImportPlan and reads the customers table back. A plan gives each row a
// status and puts usable mobiles in the +30 form; the user's choice about existing numbers decides
// what is written. The review in between is driven by scripted dialogs, and the last test runs a
// whole text file import twice. Before every test, init makes a new database with two customers
// whose numbers are stored in older forms, and the expected rows count on them.
QStringList storedRows(Database &db)
{
    QStringList rows;
    QSqlQuery q = db.query("SELECT CUSTOMERNAME, mobile, groupID, Variable1 FROM customers ORDER BY CustomerID");
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join('|');
    return rows;
}

} // namespace

// Lets the status be carried in test data; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ImportRowStatus)

class TestImportPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void rowsAreComparedWithTheFileAndThePhoneBook_data();
    void rowsAreComparedWithTheFileAndThePhoneBook();
    void storingFollowsTheChoice_data();
    void storingFollowsTheChoice();
    void runningNumbersNeverReplaceAName();
    void failingRowStoresNothing();
    void reviewShowsTheCountsBeforeStoring();
    void reviewMarksNumbersOnTheOptOutList();
    void sameTextFileTwiceAddsNothingTheSecondTime();

private:
    // Replaced by init, so no test sees what an earlier one stored.
    std::unique_ptr<Database> m_db;
};

// Qt Test runs this before each test and again for each data row.
void TestImportPlan::init()
{
    // The old connection is closed before the database under it is made anew.
    m_db.reset();
    fixture::freshDefaultDatabase();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    // Stored before the one normal form existed: with blanks and a 0030 prefix.
    fixture::addCustomer(*m_db, "Υπάρχων", "+30 697 111 1111", 1, {"παλιά"});
    fixture::addCustomer(*m_db, "Διπλός", "00306972222222", 1);
}

void TestImportPlan::rowsAreComparedWithTheFileAndThePhoneBook_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<QStringList>("stored");
    using S = ImportRowStatus;
    // The second number is in the book as "+30 697 111 1111" and the third repeats the first with
    // blanks; both are found by their common form. "12345" can't be used and stays as typed.
    QTest::newRow("new, in the book in another form, repeated, unusable")
        << QStringList{"6973333333", "6971111111", "+30 697 333 3333", "12345"}
        << Statuses{S::New, S::InPhoneBook, S::RepeatedInFile, S::NoMobile}
        << QStringList{"+306973333333", "+306971111111", "+306973333333", "12345"};
    // The last number is the second one again, with 00 in place of +. An empty number counts as no
    // mobile, like the landline.
    QTest::newRow("a landline is no mobile, an international number is")
        << QStringList{"2101234567", "+357 99 123456", "", "0035799123456"}
        << Statuses{S::NoMobile, S::New, S::NoMobile, S::RepeatedInFile}
        << QStringList{"2101234567", "+35799123456", "", "+35799123456"};
    // 30 without a plus is read as the country code, so both are the same number. The second is
    // marked as repeated and not as in the book, which keeps the count of existing contacts at 1.
    QTest::newRow("repeated number already in the book counts once as existing")
        << QStringList{"6972222222", "306972222222"} << Statuses{S::InPhoneBook, S::RepeatedInFile}
        << QStringList{"+306972222222", "+306972222222"};
}

void TestImportPlan::rowsAreComparedWithTheFileAndThePhoneBook()
{
    QFETCH(QStringList, numbers);
    QFETCH(Statuses, statuses);
    QFETCH(QStringList, stored);
    QList<ImportEntry> entries;
    for (const QString &number : numbers)
        entries << ImportEntry("x", number);
    const ImportPlan plan(entries, *m_db);
    Statuses actual;
    QStringList mobiles;
    for (const PlannedRow &row : plan.rows()) {
        actual << row.status;
        mobiles << row.entry.mobile;
    }
    QCOMPARE(actual, statuses);
    // The plan's entries hold the number in its normal form, which is the form storing writes for
    // new rows.
    QCOMPARE(mobiles, stored);
    using S = ImportRowStatus;
    // The counts must agree with the rows, also for a status that does not occur.
    for (const ImportRowStatus status : {S::New, S::InPhoneBook, S::RepeatedInFile, S::NoMobile})
        QCOMPARE(plan.count(status), int(statuses.count(status)));
}

void TestImportPlan::storingFollowsTheChoice_data()
{
    // The choice travels as an int and is turned back into ExistingNumbers when it is stored.
    QTest::addColumn<int>("existing");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("updated");
    // The two customers from init as storedRows writes them, blanks and prefix included, since
    // storing must not rewrite their numbers.
    const QString before1 = "Υπάρχων|+30 697 111 1111|1|παλιά";
    const QString before2 = "Διπλός|00306972222222|1|";
    const QString added = "Νέα|+306973333333|5|ν";
    QTest::newRow("skip existing") << int(ExistingNumbers::Skip) << QStringList{before1, before2, added} << 1 << 0;
    // The existing customer gets the new name and variable but keeps number and group 1, although
    // the import goes to group 5.
    QTest::newRow("update names and variables")
        << int(ExistingNumbers::Update) << QStringList{"Μαρία|+30 697 111 1111|1|μ", before2, added} << 1 << 1;
    // The existing customer stays and a second row with the same number is added to group 5, so
    // added is 2.
    QTest::newRow("add anyway") << int(ExistingNumbers::AddAnyway)
                                << QStringList{before1, before2, "Μαρία|+306971111111|5|μ", added} << 2 << 0;
}

void TestImportPlan::storingFollowsTheChoice()
{
    QFETCH(int, existing);
    QFETCH(QStringList, rows);
    QFETCH(int, added);
    QFETCH(int, updated);
    // One entry for each status: in the book, new, repeated and without a mobile. The last two are
    // stored under none of the choices, and of the repeated pair the first, "Νέα", is the one that
    // counts.
    const ImportPlan plan({{"Μαρία", "6971111111", {"μ", "", ""}},
                           {"Νέα", "6973333333", {"ν", "", ""}},
                           {"Ξανά", "6973333333", {"ξ", "", ""}},
                           {"Κανείς", "-", {}}},
                          *m_db);
    // Opened before storing, so the count checked below shows that the open record set takes in
    // the added rows.
    RecordSet phoneBook(*m_db, "customers");
    const ImportOutcome outcome = storeImportPlan(plan, ExistingNumbers(existing), 5, *m_db, &phoneBook);
    QVERIFY(outcome.stored);
    QCOMPARE(storedRows(*m_db), rows);
    QCOMPARE(phoneBook.recordCount(), int(rows.size()));
    QCOMPARE(outcome.added, added);
    QCOMPARE(outcome.updated, updated);
}

void TestImportPlan::runningNumbersNeverReplaceAName()
{
    // A bare number in a text file is named by its line number: no customer's name to update.
    ImportEntry numbered("3", "6971111111");
    // Says that "3" is a line number and not a name. Update gives the customer the imported name
    // in storingFollowsTheChoice; here name and variable must stay as they were.
    numbered.numberedName = true;
    const ImportPlan plan({numbered}, *m_db);
    QVERIFY(storeImportPlan(plan, ExistingNumbers::Update, 1, *m_db, nullptr).stored);
    QCOMPARE(storedRows(*m_db).first(), QStringLiteral("Υπάρχων|+30 697 111 1111|1|παλιά"));
}

void TestImportPlan::failingRowStoresNothing()
{
    const ImportPlan plan({{"Α", "6975555555", {}}, {"Β", "6976666666", {}}}, *m_db);
    // Refuses the second row by its normal form. The first row has nothing wrong with it, so the
    // test shows that it is not left behind when a later one fails.
    QVERIFY(m_db->execute("CREATE TRIGGER refuse BEFORE INSERT ON customers WHEN NEW.mobile = '+306976666666' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const ImportOutcome outcome = storeImportPlan(plan, ExistingNumbers::Skip, 1, *m_db, nullptr);
    QVERIFY(!outcome.stored);
    QVERIFY(outcome.error.number != 0);
    // Just the two customers from init.
    QCOMPARE(storedRows(*m_db).size(), 2);
}

void TestImportPlan::reviewShowsTheCountsBeforeStoring()
{
    auto *dialogs = ScriptedDialogs::install();
    // One entry for each status: new, in the book, the first number again with blanks, and empty.
    // Each count in the text is therefore 1.
    const ImportPlan plan({{"Α", "6975555555", {}}, {"Β", "6971111111", {}}, {"Γ", "697 555 5555", {}}, {"Δ", "", {}}},
                          *m_db);
    QCOMPARE(importReviewText(plan), QStringLiteral("Νέες επαφές: 1\n"
                                                    "Υπάρχουν ήδη στον τηλεφωνικό κατάλογο (ίδιο κινητό): 1\n"
                                                    "Χωρίς κινητό που να μπορεί να χρησιμοποιηθεί: 1\n"
                                                    "Γραμμές που επαναλαμβάνουν κινητό του αρχείου (μετρούν μία "
                                                    "φορά): 1\n\nΤι να γίνει με τις επαφές που υπάρχουν ήδη;"));
    const ImportPlanModel model(plan);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(2, ImportPlanModel::StatusColumn).data().toString(), QStringLiteral("Επανάληψη στο αρχείο"));
    QCOMPARE(model.index(3, ImportPlanModel::StatusColumn).data().toString(), QStringLiteral("Χωρίς κινητό"));

    // No answer has been scripted yet, so this is what the review gives by default.
    QCOMPARE(reviewImport(plan, nullptr), std::optional(ExistingNumbers::Skip)); // the default
    QCOMPARE(dialogs->last().kind, ScriptedDialogs::Shown::Kind::Choice);
    // Choices count from 0: the third one adds existing numbers anyway.
    dialogs->answerChoice(2);
    QCOMPARE(reviewImport(plan, nullptr), std::optional(ExistingNumbers::AddAnyway));
    // No choice stands for closing the dialog, which cancels the import and says so.
    dialogs->answerChoice(std::nullopt);
    QCOMPARE(reviewImport(plan, nullptr), std::nullopt);
    QCOMPARE(dialogs->last().message.text, QStringLiteral("Η εισαγωγή ακυρώθηκε"));

    // Neither entry has a usable mobile, so there is nothing to choose: an error is shown and the
    // result is empty, as for a cancelled import.
    const ImportPlan nothing({{"Α", "abc", {}}, {"Β", "2101234567", {}}}, *m_db);
    QCOMPARE(reviewImport(nothing, nullptr), std::nullopt);
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(dialogs->last().message.text.startsWith("Το αρχείο δεν έχει κανένα κινητό"));
}

void TestImportPlan::reviewMarksNumbersOnTheOptOutList()
{
    const ImportPlan plan({{"Α", "6975555555", {}}, {"Β", "0030 697 6666666", {}}, {"Γ", "", {}}}, *m_db);
    // The list holds the number in normal form while the entry has it with 0030 and blanks; they
    // match because the plan has already converted it.
    const OptOutKeys optedOut(QSet<QString>{"+306976666666"});
    QVERIFY(importReviewText(plan, optedOut)
                .contains("\nΣτη λίστα διαγραφής (μπαίνουν στον κατάλογο, δεν θα λάβουν μηνύματα): 1\n"));
    // Without a list the review does not mention it at all.
    QVERIFY(!importReviewText(plan).contains("λίστα διαγραφής"));
    const ImportPlanModel model(plan, optedOut);
    // An opted-out number stays a new contact; the mark is added after its status and does not
    // replace it.
    QCOMPARE(model.index(1, ImportPlanModel::StatusColumn).data().toString(),
             ImportPlanModel::statusText(ImportRowStatus::New) + " · λίστα διαγραφής");
    QCOMPARE(model.index(1, ImportPlanModel::NameColumn).data(Qt::ToolTipRole).toString(), OptOutList::ListedTip);
    // An invalid QVariant, not an empty text: a number that isn't listed has no tooltip.
    QCOMPARE(model.index(0, ImportPlanModel::NameColumn).data(Qt::ToolTipRole), QVariant());
}

void TestImportPlan::sameTextFileTwiceAddsNothingTheSecondTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("phones.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A named number, a bare one and the first again with dashes: three lines, two contacts.
    file.write("Άννα,6975555555\r\n6976666666\r\nΆννα ξανά,697-555-5555\r\n");
    // Closing writes the text out before the import opens the file by its path.
    file.close();
    const int before = int(storedRows(*m_db).size());
    for (int round = 0; round < 2; ++round) {
        // All answers are set up before the import starts, because its dialogs are answered while
        // importTextFile runs.
        auto *dialogs = ScriptedDialogs::install();
        dialogs->answerFile(path);
        // Presses OK in the next modal window, which is not one of the scripted dialogs.
        fixture::onNextModal([](QWidget *chooser) { chooser->findChild<QPushButton *>("cmdOK")->click(); });
        dialogs->answerInput(QStringLiteral("Κείμενο %1").arg(round));
        importTextFile(*m_db, nullptr);
        // Looks for the review among all dialogs shown, as the closing message comes after it.
        const auto review = std::find_if(dialogs->shown().begin(), dialogs->shown().end(), [](const auto &shown) {
            return shown.kind == ScriptedDialogs::Shown::Kind::Choice;
        });
        QVERIFY(review != dialogs->shown().end());
        // In the second round both numbers are already in the book, so no new contacts are
        // counted.
        QVERIFY(review->message.text.startsWith(round == 0 ? "Νέες επαφές: 2\n" : "Νέες επαφές: 0\n"));
        QCOMPARE(dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
        // The same total after both rounds: the first adds two and the second none.
        QCOMPARE(int(storedRows(*m_db).size()), before + 2);
    }
}

// The tests click a button in a real window, so they need a GUI application.
QTEST_MAIN(TestImportPlan)
#include "tst_import_plan.moc"
