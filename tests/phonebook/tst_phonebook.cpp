/*
 * Drives the phone book window and its companions as a user would, by clicking and typing into
 * widgets found by object name, and then checks what reached the database through a second
 * Database object, m_db. init() builds the same six customers and two groups for each test, and
 * the expected ids, captions and counts rest on that order. Edits are stored when the window moves
 * to another record or closes, so several tests put the window in an inner block and query after
 * it is gone. Modal result windows are handled by a callback registered before the click or key
 * that opens them.
 */
#include "phonebook_fixture.h"

#include "app/phonebook/phonebook_database.h"
#include "app/phonebook/groups_window.h"
#include "app/phonebook/all_entries_window.h"
#include "app/phonebook/phonebook_window.h"
#include "app/phonebook/search_results_window.h"
#include "app/storage/settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace orv;

// The phone book window: bound editing, its two button states, the search and its results window.
class TestPhoneBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void searchMatches_data();
    void searchMatches();
    void openingShowsFirstRecordAndGroups();
    void editsAreStoredOnMoveAndClose();
    void addAndSaveFollowTheButtonStates();
    void deleteAsksAndMovesOn();
    void keysNeverEditAnUnfocusedRecord();
    void mainCommandsHaveDistinctMnemonics();
    void typedMobileTakesItsNormalForm_data();
    void typedMobileTakesItsNormalForm();
    void birthDateIsStoredAndShownDayFirst();
    void resultClickNarrowsAndEnterMoves();
    void resultsWindowListsAndCounts();
    void otherDatabaseIsUsedOnlyForSelItem8();
    void emptyAndMissingDatabasesOpenEmpty();

private:
    // The navigator label, which shows the position and total, or a plain title when there are no
    // records.
    static QString caption(frmcust &window) { return window.findChild<QLabel *>("Data1")->text(); }
    // Looks up QAbstractButton, so one helper serves both the push buttons and the navigator's
    // tool buttons.
    static void click(QWidget &window, const char *name) { window.findChild<QAbstractButton *>(name)->click(); }
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
};

void TestPhoneBook::init()
{
    // There is no cleanup() here, so the previous test's database is closed before the file is
    // replaced.
    m_db.reset();
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    // In a fresh database the groups get ids 1 and 2 in this order; a later test expects 2 for the
    // second.
    const int friends = fixture::addGroup(*m_db, "Φίλοι");
    const int work = fixture::addGroup(*m_db, "Δουλειά");
    fixture::addCustomer(*m_db, "Άννα O'Brien", "+306970000001", friends);
    fixture::addCustomer(*m_db, "ΒΑΣΙΛΗΣ", "+306931697002", work);
    // This customer points to a group that does not exist and the next has none at all. Both count
    // in the navigator's total of 6, but the search leaves them out.
    fixture::addCustomer(*m_db, "Ορφανός", "+306970000003", 999);
    fixture::addCustomer(*m_db, "Χωρίς ομάδα", "+306970000004", QVariant());
    fixture::addCustomer(*m_db, "100% *αστέρι*", "+302100000005", work);
    fixture::addCustomer(*m_db, "Ελένη [VIP] #1", "+302100000006", work);
}

void TestPhoneBook::searchMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty lists grouped customers") << "" << QStringList{"1", "2", "5", "6"};
    // Customer 2 matches in the middle of +306931697002. Customers 3 and 4 contain 697 too, but
    // have no valid group.
    QTest::newRow("697 anywhere in the number") << "697" << QStringList{"1", "2"};
    QTest::newRow("name ignores case and accents") << "βασίλης" << QStringList{"2"};
    QTest::newRow("apostrophe") << "o'b" << QStringList{"1"};
    QTest::newRow("percent is literal") << "100%" << QStringList{"5"};
    QTest::newRow("star is literal") << "*α" << QStringList{"5"};
    // As a wildcard this would match every grouped customer; as plain text it occurs in none. The
    // underscore row works the same way.
    QTest::newRow("question mark is literal") << "?" << QStringList{};
    // In an Access pattern, brackets enclose a character set and # stands for a digit, so only a
    // literal search finds this name.
    QTest::newRow("brackets and hash are literal") << "[vip] #" << QStringList{"6"};
    QTest::newRow("underscore is literal") << "_" << QStringList{};
    QTest::newRow("orphans are never found") << "Ορφανός" << QStringList{};
    QTest::newRow("very long text") << QString(5000, QLatin1Char('x')) << QStringList{};
}

void TestPhoneBook::searchMatches()
{
    QFETCH(QString, text);
    AppError error;
    const auto matches = searchCustomers(*m_db, text, &error);
    // An empty result means the query failed, which differs from a successful search with no
    // matches; the error text is then reported.
    QVERIFY2(matches, qPrintable(error.text()));
    QStringList ids;
    for (const CustomerMatch &match : *matches)
        ids.append(match.customerId);
    // The match order is not under test. Sorting as text is enough here because the ids have one
    // digit.
    ids.sort();
    QTEST(ids, "ids");
}

void TestPhoneBook::openingShowsFirstRecordAndGroups()
{
    frmcust window;
    QCOMPARE(caption(window), frmcust::navigatorCaption(1, 6));
    // The literal pins the wording itself, which the comparison with navigatorCaption() alone
    // would not.
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 1 απο 6"));
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QStringLiteral("Άννα O'Brien"));
    auto *groups = window.findChild<QComboBox *>("DBCombo1");
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->itemText(0), QStringLiteral("Δουλειά")); // ordered by name
    QCOMPARE(groups->currentText(), QStringLiteral("Φίλοι"));
    QVERIFY(!window.findChild<QPushButton *>("Command2")->isEnabled());
    QVERIFY(window.findChild<QLineEdit *>("Text2")->isHidden());
    // From record 6, two steps back reach record 4, the customer stored with a null group, so the
    // combo box has nothing to select.
    click(window, "Data1Last");
    click(window, "Data1Previous");
    click(window, "Data1Previous");
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 4 απο 6"));
    QCOMPARE(groups->currentIndex(), -1); // group 999 does not exist
}

void TestPhoneBook::editsAreStoredOnMoveAndClose()
{
    {
        frmcust window;
        window.show();
        // The letter is typed after the existing name, which is why the stored value ends in ς.
        fixture::type(window.findChild<QLineEdit *>("Text3"), "ς");
        auto *groups = window.findChild<QComboBox *>("DBCombo1");
        groups->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), the signal Qt sends for a user's choice, so
        // it is emitted by hand. Index 0 is Δουλειά, whose group id is 2.
        Q_EMIT groups->activated(0);
        // The move stores customer 1; customer 2 is stored by close() below, so both ways of
        // saving are covered.
        click(window, "Data1Next");
        auto *mobile = window.findChild<QLineEdit *>("Text1");
        mobile->selectAll();
        fixture::type(mobile, "6971234567");
        window.close();
    }
    QCOMPARE(m_db->scalar("select customername from customers where customerid=1").toString(),
             QStringLiteral("Άννα O'Brienς"));
    QCOMPARE(m_db->scalar("select groupid from customers where customerid=1").toInt(), 2);
    // A Greek mobile typed without "+30" is stored in the normal form.
    QCOMPARE(m_db->scalar("select mobile from customers where customerid=2").toString(),
             QStringLiteral("+306971234567"));
}

void TestPhoneBook::addAndSaveFollowTheButtonStates()
{
    frmcust window;
    window.show();
    const auto enabled = [&](const char *name) { return window.findChild<QPushButton *>(name)->isEnabled(); };
    click(window, "Command1");
    // While a record is being added only Command2 is enabled; saving turns all four states round
    // again.
    QVERIFY(!enabled("Command1") && enabled("Command2") && !enabled("Command3") && !enabled("Command4"));
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QString());
    fixture::type(window.findChild<QLineEdit *>("Text3"), "Νέος");
    fixture::type(window.findChild<QLineEdit *>("Text1"), "+306970009999");
    click(window, "Data1First"); // a move stores the new record but stays in Adding
    QVERIFY(enabled("Command2"));
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 1 απο 7"));
    click(window, "Command2");
    QVERIFY(enabled("Command1") && !enabled("Command2") && enabled("Command3") && enabled("Command4"));
    // Command2 leaves the adding state and returns to the new record, although the navigator stood
    // on record 1.
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 7 απο 7"));
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QStringLiteral("Νέος"));
    // Exactly one row: the move had already stored the record, and Command2 must not insert it a
    // second time.
    QCOMPARE(m_db->scalar("select count(*) from customers where mobile=?", {"+306970009999"}).toInt(), 1);

    click(window, "Command1"); // an untouched new record is not stored
    click(window, "Command2");
    QCOMPARE(m_db->scalar("select count(*) from customers").toInt(), 7);
}

void TestPhoneBook::deleteAsksAndMovesOn()
{
    frmcust window;
    m_dialogs->answer(Dialogs::Answer::No);
    click(window, "Command3");
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Είστε σίγουροι οτι θέλετε να διαγραφεί;"));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(m_db->scalar("select count(*) from customers").toInt(), 6);
    m_dialogs->answer(Dialogs::Answer::Yes);
    click(window, "Command3");
    QCOMPARE(m_db->scalar("select count(*) from customers").toInt(), 5);
    // The record after the deleted one takes its place, so the position stays 1 while the total
    // drops to 5.
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QStringLiteral("ΒΑΣΙΛΗΣ"));
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 1 απο 5"));
}

void TestPhoneBook::keysNeverEditAnUnfocusedRecord()
{
    // A snapshot of all group names in one string, so a stray key that changes any of them shows
    // up in a plain comparison.
    const auto groupNames = [&] {
        return m_db->scalar("select group_concat(groupname, '|') from groups").toString();
    };
    const QString groupsBefore = groupNames();
    frmcust window;
    window.show();
    const auto enabled = [&](const char *name) { return window.findChild<QPushButton *>(name)->isEnabled(); };

    // Enter in the search box searches; it does not press "Προσθήκη".
    auto *search = window.findChild<QLineEdit *>("Text12");
    search->setText("697");
    search->setFocus();
    QString shown;
    // Registered before the key press, because the results window is modal and would hold up the
    // test until something closes it.
    fixture::onNextModal([&](QWidget *results) {
        shown = results->windowTitle();
        results->close();
    });
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(shown, QStringLiteral("Αποτελέσματα αναζήτησης"));
    // Command1 still enabled and Command2 still disabled means that Enter did not start a new
    // record.
    QVERIFY(enabled("Command1") && !enabled("Command2"));

    // "Προσθήκη" pressed from the keyboard leaves the caret in the name box, so the typed name
    // (a blank included) goes there and presses no button.
    auto *add = window.findChild<QPushButton *>("Command1");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Space);
    auto *name = window.findChild<QLineEdit *>("Text3");
    // QWidget::focusWidget() names the child that holds the window's focus even when the window is
    // not active, so the check does not depend on the desktop.
    QCOMPARE(window.focusWidget(), name);
    // The blank matters: if a button still had the focus, Space would press it.
    QTest::keyClicks(window.focusWidget(), "12 34");
    QCOMPARE(name->text(), QStringLiteral("12 34"));
    QCOMPARE(groupNames(), groupsBefore);

    // The groups window opens without the caret in the first group's name.
    {
        frmGroups groups;
        groups.show();
        QVERIFY(groups.focusWidget() != groups.findChild<QLineEdit *>("txtGroupName"));
        QTest::keyClicks(groups.focusWidget(), "12");
        QTest::keyClick(groups.focusWidget(), Qt::Key_Return);
        // Closing comes before the last comparison, so an edit that is stored on closing would be
        // noticed too.
        groups.close();
    }
    QCOMPARE(groupNames(), groupsBefore);
}

void TestPhoneBook::mainCommandsHaveDistinctMnemonics()
{
    // Turns each caption's & letter into its Alt shortcut; a caption without one gives an empty
    // string.
    const auto mnemonics = [](QWidget &window, const QStringList &names) {
        QStringList keys;
        for (const QString &name : names)
            keys << QKeySequence::mnemonic(window.findChild<QPushButton *>(name)->text()).toString();
        return keys;
    };
    frmcust window;
    const QStringList keys = mnemonics(window, {"Command1", "Command2", "Command3", "Command4", "Command5"});
    // The set drops duplicates, so equal sizes mean distinct keys. When two buttons share a
    // mnemonic, Qt treats the shortcut as ambiguous and does not simply click one of them.
    QVERIFY2(!keys.contains(QString()) && QSet<QString>(keys.begin(), keys.end()).size() == keys.size(),
             qPrintable(keys.join('|')));
    frmGroups groups;
    const QStringList groupKeys = mnemonics(groups, {"Command1", "Command2", "Command3"});
    QVERIFY2(!groupKeys.contains(QString()) &&
                 QSet<QString>(groupKeys.begin(), groupKeys.end()).size() == groupKeys.size(),
             qPrintable(groupKeys.join('|')));
}

void TestPhoneBook::typedMobileTakesItsNormalForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("warned");
    QTest::newRow("greek mobile") << "69 7123 4567" << "+306971234567" << false;
    QTest::newRow("with 0030") << "00306971234567" << "+306971234567" << false;
    QTest::newRow("international") << "+44 7700 900123" << "+447700900123" << false;
    // A landline is put into normal form like a mobile but still raises the warning, so the two
    // outcomes are independent.
    QTest::newRow("landline") << "2101234567" << "+302101234567" << true;
    // Too few digits to normalise, so the text is kept as typed and flagged.
    QTest::newRow("too short") << "69712" << "69712" << true;
}

void TestPhoneBook::typedMobileTakesItsNormalForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, warned);
    {
        frmcust window;
        window.show();
        auto *mobile = window.findChild<QLineEdit *>("Text1");
        auto *warning = window.findChild<QLabel *>("lblMobileWarning");
        QVERIFY(!warning->isVisible()); // the first customer's number is a mobile
        mobile->selectAll();
        fixture::type(mobile, typed);
        // Emitted by hand because the test does not move the focus; the text is normalised at this
        // point, not while typing.
        Q_EMIT mobile->editingFinished(); // the user leaves the box
        QCOMPARE(mobile->text(), stored);
        QCOMPARE(warning->isVisible(), warned);
        click(window, "Data1Next");
        // The warning belongs to the record on display, and customer 2 has a mobile.
        QVERIFY(!warning->isVisible());
    }
    // Holds for the warned rows too: the warning informs the user but does not stop the value from
    // being stored.
    QCOMPARE(m_db->scalar("select mobile from customers where customerid=1").toString(), stored);
}

void TestPhoneBook::birthDateIsStoredAndShownDayFirst()
{
    {
        frmcust window;
        window.show();
        auto *birthDate = window.findChild<QLineEdit *>("txtBirthDate");
        auto *warning = window.findChild<QLabel *>("lblBirthDateWarning");
        // Day first, so this is 3 April: stored as 1985-04-03 and shown again as 03/04/1985.
        fixture::type(birthDate, "3/4/1985");
        Q_EMIT birthDate->editingFinished();
        QVERIFY(!warning->isVisible());
        click(window, "Data1Next");
        // April has 30 days, so this cannot be a date even without a year.
        fixture::type(birthDate, "31/4");
        Q_EMIT birthDate->editingFinished();
        QVERIFY(warning->isVisible()); // kept as typed, never turned into another day
        click(window, "Data1First");
        QCOMPARE(birthDate->text(), QStringLiteral("03/04/1985"));
    }
    QCOMPARE(m_db->scalar("select birthdate from customers where customerid=1").toString(),
             QStringLiteral("1985-04-03"));
    QCOMPARE(m_db->scalar("select birthdate from customers where customerid=2").toString(), QStringLiteral("31/4"));
    frmAll list;
    const QAbstractItemModel *grid = list.findChild<QTableView *>("DBGrid1")->model();
    QCOMPARE(grid->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Ημερομηνία γέννησης"));
    QStringList shown;
    // Joins the mobile in column 1 with the date in column 3, so the checks below do not depend on
    // row order.
    for (int row = 0; row < grid->rowCount(); ++row)
        shown << grid->index(row, 1).data().toString() + ' ' + grid->index(row, 3).data().toString();
    QVERIFY(shown.contains("+306970000001 03/04/1985"));
    QVERIFY(shown.contains("+306931697002 31/4"));
}

void TestPhoneBook::resultClickNarrowsAndEnterMoves()
{
    frmcust window;
    window.findChild<QLineEdit *>("Text12")->setText("697");
    fixture::onNextModal([](QWidget *results) {
        auto *list = results->findChild<QTreeWidget *>("ListView1");
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem *basil = list->findItems("2", Qt::MatchExactly, 0).first();
        // A single click narrows the phone book to this customer but leaves the results open, so
        // the callback has to close them.
        Q_EMIT list->itemClicked(basil, 0);
        QVERIFY(results->isVisible());
        results->close();
    });
    click(window, "Command4");
    QCOMPARE(caption(window), QStringLiteral("Εγγραφή 1 απο 1"));
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QStringLiteral("ΒΑΣΙΛΗΣ"));

    // A new window is needed because the first one is now narrowed to one record.
    frmcust fresh;
    fresh.findChild<QLineEdit *>("Text12")->setText("");
    fixture::onNextModal([](QWidget *results) {
        auto *list = results->findChild<QTreeWidget *>("ListView1");
        list->setCurrentItem(list->findItems("5", Qt::MatchExactly, 0).first());
        // The callback does not close the window, so Enter has to. It moves to customer 5 without
        // narrowing, hence 5 of 6.
        QTest::keyClick(list, Qt::Key_Return);
    });
    click(fresh, "Command4");
    QCOMPARE(caption(fresh), QStringLiteral("Εγγραφή 5 απο 6"));
}

void TestPhoneBook::resultsWindowListsAndCounts()
{
    SearchResults empty({});
    QCOMPARE(empty.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Εγγραφές : 0"));

    // Each row is id, name, mobile and group. Sorted by character code the names would run Άννα,
    // Β, Ζ, α; Greek order puts α first, then Άννα, then Β.
    SearchResults results({{"10", "Ζ", "+3069", "Β"}, {"9", "α", "", "Α"}, {"8", "Β", "", "Α"}, {"7", "Άννα", "", "Α"}});
    results.show();
    auto *list = results.findChild<QTreeWidget *>("ListView1");
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Ομάδα"));
    QCOMPARE(results.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Εγγραφές : 4"));
    list->sortItems(1, Qt::AscendingOrder); // Greek order, accented capitals among their letters
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("9"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("7"));
    QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("8"));
    // The columns must be wide enough for a full international mobile and a typical full name.
    QVERIFY(list->columnWidth(2) > list->fontMetrics().horizontalAdvance("+306971234567"));
    QVERIFY(list->columnWidth(1) > list->fontMetrics().horizontalAdvance("Γιώργος Παπαδόπουλος"));
    results.resize(600, 400);
    // The list fills the window except for 52 pixels of height, and has to follow a resize.
    QCOMPARE(list->height(), 400 - 52);
    // The spy is attached before Escape is pressed, to show that closing this way chooses no
    // customer.
    QSignalSpy chosen(&results, &SearchResults::customerChosen);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!results.isVisible());
    QCOMPARE(chosen.count(), 0);
}

void TestPhoneBook::otherDatabaseIsUsedOnlyForSelItem8()
{
    // Only the resulting path strings are compared, so the file need not exist.
    SaveSetting(keys::StartUp, keys::Database, "/elsewhere/other.mdb");
    SaveSetting(keys::StartUp, keys::SelItem, "8");
    QCOMPARE(phonebookfiles::phoneBookPath(), QStringLiteral("/elsewhere/other.mdb"));
    QCOMPARE(phonebookfiles::chooserPath(), QStringLiteral("/elsewhere/other.mdb"));
    // With another SelItem the phone book returns to the default database, while the chooser and
    // the tree still follow the Database setting until it is emptied.
    SaveSetting(keys::StartUp, keys::SelItem, "9");
    QCOMPARE(phonebookfiles::phoneBookPath(), folders::defaultDatabase());
    QCOMPARE(phonebookfiles::chooserPath(), QStringLiteral("/elsewhere/other.mdb"));
    QCOMPARE(phonebookfiles::treePath(), QStringLiteral("/elsewhere/other.mdb"));
    SaveSetting(keys::StartUp, keys::Database, "");
    QCOMPARE(phonebookfiles::treePath(), folders::defaultDatabase());
}

void TestPhoneBook::emptyAndMissingDatabasesOpenEmpty()
{
    m_db->execute("delete * from customers");
    {
        frmcust window;
        // With no records the label shows the plain title instead of a position.
        QCOMPARE(caption(window), QStringLiteral("Πελάτες"));
        // Yes is queued so that a refusal cannot be the reason why nothing is deleted.
        m_dialogs->answer(Dialogs::Answer::Yes);
        click(window, "Command3"); // nothing to delete
        click(window, "Data1Next");
        click(window, "Command1");
        fixture::type(window.findChild<QLineEdit *>("Text3"), "Πρώτος");
        click(window, "Command2");
        QCOMPARE(caption(window), QStringLiteral("Εγγραφή 1 απο 1"));
    }
    // Both settings must be in place before the window is built, since the constructor already
    // tries to open the file.
    SaveSetting(keys::StartUp, keys::SelItem, "8");
    SaveSetting(keys::StartUp, keys::Database, "/nowhere/phones.mdb");
    // Drops the messages of the first half, so the count below covers only the failed opening.
    m_dialogs->clear();
    frmcust missing;
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    // Searching, moving and adding must all be harmless without a database, and must not leave a
    // position in the caption.
    click(missing, "Command4");
    click(missing, "Data1Last");
    click(missing, "Command1");
    QCOMPARE(caption(missing), QStringLiteral("Πελάτες"));
}

// Supplies main() with the application object that widgets need. The Q_OBJECT class is declared in
// this .cpp, so its moc output is included after it.
QTEST_MAIN(TestPhoneBook)
#include "tst_phonebook.moc"
