/*
 * Checks how phone book groups are chosen for import, copied, moved, deleted, renamed and merged
 * from an old phone book, against a database file rebuilt before each test and data row. The
 * expected names and counts rest on the two groups and three customers that init adds. Some tests
 * call the functions directly and others click through the windows; both then check the outcome,
 * mostly by querying through the test's own connection. Windows built without a database work on
 * the same default file. Scripted answers must be queued before the action that asks for them.
 */
#include "phonebook_fixture.h"

#include "app/phonebook/access_source.h"
#include "app/phonebook/all_entries_window.h"
#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/group_rules.h"
#include "app/phonebook/group_target_window.h"
#include "app/phonebook/groups_window.h"
#include "app/phonebook/old_phonebook_copy.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace orv;

// Groups: the import group chooser, copy and move of members, the groups window and the list of all.
class TestGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void chooseImportGroup_data();
    void chooseImportGroup();
    void copyAndMove_data();
    void copyAndMove();
    void moveOntoItselfChangesNothing();
    void targetChooserReportsAndStaysOpenOnFailure();
    void deleteGroupAsksTwice_data();
    void deleteGroupAsksTwice();
    void groupsWindowNavigatesCountsAndStoresNames();
    void allEntriesSortedByMobileAsText();
    void oldPhoneBookKeepsFreeIdsAndRenumbersTheRest();

private:
    // Returns a group's customers in the order of their ids, so the result also shows which rows
    // were inserted later.
    QStringList names(int groupId);
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
    // Group ids are read back after each insert and are valid only for the database of the current
    // test.
    int m_friends = 0;
    int m_work = 0;
};

void TestGroups::init()
{
    // Closes the old connection before the file is deleted; an open one would keep using the
    // deleted file or, on Windows, block its removal.
    m_db.reset();
    fixture::freshDefaultDatabase();
    // The fixture installs scripted dialogs too but returns nothing, so this call is what gives
    // the tests their pointer.
    m_dialogs = ScriptedDialogs::install();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    // Added first to an empty table, this group gets id 1, which the old phone book test counts on
    // for its clash of ids.
    m_friends = fixture::addGroup(*m_db, "Φίλοι");
    m_work = fixture::addGroup(*m_db, "Δουλειά");
    // Only this customer has a Variable1, which lets the copy test check that more than name and
    // number is carried over.
    fixture::addCustomer(*m_db, "Άννα", "+306970000001", m_friends, {"Κυρία", "", ""});
    fixture::addCustomer(*m_db, "Βασίλης", "+306930000002", m_friends);
    fixture::addCustomer(*m_db, "Γιάννης", "+302100000003", m_work);
}

QStringList TestGroups::names(int groupId)
{
    QStringList found;
    QSqlQuery query = m_db->query("select customername from customers where groupid=? order by customerid", {groupId});
    while (query.next())
        found.append(query.value(0).toString());
    return found;
}

void TestGroups::chooseImportGroup_data()
{
    QTest::addColumn<QString>("action"); // how the chooser is closed
    QTest::addColumn<QVariant>("typedName");
    QTest::addColumn<int>("expected"); // -1 cancelled, -2 the new group's id, else an id
    QTest::addColumn<int>("groupsAfter");
    QTest::newRow("cancel button") << "cancel" << QVariant() << -1 << 2;
    QTest::newRow("close box") << "close" << QVariant() << -1 << 2;
    // The quotes and the percent sign must be stored as ordinary characters.
    QTest::newRow("new group") << "new" << QVariant("Πελάτες 'VIP' 100%") << -2 << 3;
    // Names need not be unique: a second "Φίλοι" is added and the count rises from 2 to 3.
    QTest::newRow("new group of an existing name") << "new" << QVariant("Φίλοι") << -2 << 3;
    QTest::newRow("new group, empty name") << "new" << QVariant("") << -1 << 2;
    QTest::newRow("new group, input cancelled") << "new" << QVariant() << -1 << 2;
    // Choosing an existing group without picking one yields 0, which is a valid answer and not a
    // cancellation.
    QTest::newRow("existing, none picked") << "existing" << QVariant() << 0 << 2;
    // The 1 is a marker for the id in m_friends, not a literal id.
    QTest::newRow("existing, picked") << "pick" << QVariant() << 1 << 2;
}

void TestGroups::chooseImportGroup()
{
    QFETCH(QString, action);
    QFETCH(QVariant, typedName);
    QFETCH(int, expected);
    // An invalid variant means the input box was cancelled, while a valid empty string means it
    // was confirmed without text. Both are expected to cancel the import.
    if (action == "new")
        m_dialogs->answerInput(typedName.isValid() ? std::optional<QString>(typedName.toString()) : std::nullopt);
    bool listHiddenAtFirst = false;
    // Must be scheduled before ChooseImportGroup, which blocks until the chooser closes; the timer
    // then fires inside the chooser's own event loop. Capturing by reference works because the
    // step runs before that call returns.
    fixture::onNextModal([&](QWidget *chooser) {
        auto *list = chooser->findChild<QComboBox *>("cboGroups");
        // Read before any option is touched, to record how the chooser first appears; it is
        // checked after the chooser has closed.
        listHiddenAtFirst = !list->isVisible();
        if (action == "cancel")
            chooser->findChild<QPushButton *>("cmdCancel")->click();
        else if (action == "close")
            chooser->close();
        else {
            if (action != "new")
                chooser->findChild<QRadioButton *>("optExisting")->setChecked(true);
            QCOMPARE(list->isVisible(), action != "new");
            if (action == "pick")
                list->setCurrentIndex(list->findText("Φίλοι"));
            chooser->findChild<QPushButton *>("cmdOK")->click();
        }
    });
    const std::optional<int> id = ChooseImportGroup(kImportCategoryPrompt, *m_db);
    QVERIFY(listHiddenAtFirst);
    QTEST(int(m_db->scalar("select count(*) from groups").toInt()), "groupsAfter");
    if (expected == -1) {
        QVERIFY(!id);
        QCOMPARE(m_dialogs->last().message.text, kImportCancelled);
        QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Question);
    } else if (expected == -2) {
        QVERIFY(id);
        // Looks the group up by the returned id, since the name alone would be ambiguous when
        // "Φίλοι" exists twice.
        QCOMPARE(m_db->scalar("select groupname from groups where groupid=?", {*id}).toString(), typedName.toString());
        // The last dialog is still the request for a name, so no cancellation notice followed it.
        QCOMPARE(m_dialogs->last().message.text, kImportCategoryPrompt);
    } else {
        QCOMPARE(id, std::optional<int>(expected == 1 ? m_friends : 0));
    }
}

void TestGroups::copyAndMove_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

void TestGroups::copyAndMove()
{
    QFETCH(bool, move);
    const MemberTransfer outcome = transferMembers(*m_db, m_friends, m_work, move);
    QCOMPARE(outcome.result, MemberTransfer::Result::Done);
    QCOMPARE(outcome.copied, 2);
    // Άννα and Βασίλης had lower ids than Γιάννης but now come after him, even for a move. A move
    // therefore inserts new rows and removes the old ones instead of changing their group id.
    QCOMPARE(names(m_work), QStringList({"Γιάννης", "Άννα", "Βασίλης"}));
    QCOMPARE(names(m_friends), move ? QStringList() : QStringList({"Άννα", "Βασίλης"}));
    QCOMPARE(
        m_db->scalar("select variable1 from customers where groupid=? and customername=?", {m_work, "Άννα"}).toString(),
        QStringLiteral("Κυρία"));
    // An empty source group is accepted and simply transfers nothing.
    const int empty = fixture::addGroup(*m_db, "Κενή");
    QCOMPARE(transferMembers(*m_db, empty, m_work, move).copied, 0);
}

void TestGroups::moveOntoItselfChangesNothing()
{
    for (bool move : {true, false}) {
        const MemberTransfer outcome = transferMembers(*m_db, m_friends, m_friends, move);
        QCOMPARE(outcome.result, MemberTransfer::Result::SameGroup);
        // Without the refusal, a copy would double the two members, and a move that copies and
        // then deletes by group could lose them all.
        QCOMPARE(names(m_friends), QStringList({"Άννα", "Βασίλης"}));
    }
    // The last argument selects a move; the window must refuse the same group just as the function
    // does.
    frmSelectGroupList chooser(*m_db, m_friends, true);
    auto *list = chooser.findChild<QListWidget *>("List1");
    list->setCurrentItem(list->findItems("Φίλοι", Qt::MatchExactly).first());
    chooser.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(m_dialogs->last().message.text, frmSelectGroupList::SameGroupText);
    QCOMPARE(names(m_friends).size(), 2);
}

void TestGroups::targetChooserReportsAndStaysOpenOnFailure()
{
    frmSelectGroupList chooser(*m_db, m_friends, false);
    // Shown so that the visibility check after the failed attempt means something.
    chooser.show();
    // The list offers both groups, including the source itself.
    QCOMPARE(chooser.findChild<QListWidget *>("List1")->count(), 2);
    chooser.findChild<QPushButton *>("Command1")->click(); // nothing picked
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(m_dialogs->last().message.text.startsWith("94-"));
    // A failed attempt leaves the chooser open, so a group can be picked and the same button
    // pressed again.
    QVERIFY(chooser.isVisible());
    auto *list = chooser.findChild<QListWidget *>("List1");
    list->setCurrentItem(list->findItems("Δουλειά", Qt::MatchExactly).first());
    chooser.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(m_dialogs->last().message.text, frmSelectGroupList::DoneText);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    // One member of its own plus the two copied ones.
    QCOMPARE(names(m_work).size(), 3);
}

void TestGroups::deleteGroupAsksTwice_data()
{
    QTest::addColumn<bool>("sure");
    QTest::addColumn<bool>("withMembers");
    QTest::addColumn<int>("groupsLeft");
    QTest::addColumn<int>("customersLeft");
    QTest::newRow("not sure") << false << false << 2 << 3;
    // Keeping the members removes only the group: all three customers remain.
    QTest::newRow("members kept") << true << false << 1 << 3;
    // Deleting the members takes the two in "Φίλοι" and leaves one of the three customers.
    QTest::newRow("members deleted") << true << true << 1 << 1;
}

void TestGroups::deleteGroupAsksTwice()
{
    QFETCH(bool, sure);
    QFETCH(bool, withMembers);
    frmGroups window;
    // The window opens on the first group, so this is the one that the delete button acts on.
    QCOMPARE(window.findChild<QLineEdit *>("txtGroupName")->text(), QStringLiteral("Φίλοι"));
    // Answers are used in the order queued: first whether to delete the group, then whether its
    // members go too.
    m_dialogs->answer(sure ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    m_dialogs->answer(withMembers ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    window.findChild<QPushButton *>("Command3")->click();
    QCOMPARE(m_dialogs->shown().first().message.icon, Dialogs::Icon::Critical);
    QTEST(m_db->scalar("select count(*) from groups").toInt(), "groupsLeft");
    QTEST(m_db->scalar("select count(*) from customers").toInt(), "customersLeft");
    // After a deletion the window moves on to the remaining group.
    if (sure)
        QCOMPARE(window.findChild<QLineEdit *>("txtGroupName")->text(), QStringLiteral("Δουλειά"));
}

void TestGroups::groupsWindowNavigatesCountsAndStoresNames()
{
    // A last group without members, so that the count must change from 2 to 0 when the window gets
    // there.
    fixture::addGroup(*m_db, "Κενή");
    {
        frmGroups window;
        window.show();
        auto *count = window.findChild<QLabel *>("lblCount");
        auto *name = window.findChild<QLineEdit *>("txtGroupName");
        QCOMPARE(count->text(), QStringLiteral("2"));
        // Already at the first group: the window reports it and stays where it is.
        window.findChild<QToolButton *>("cmdPrevious")->click();
        QCOMPARE(m_dialogs->last().message.text, frmGroups::StartText);
        QCOMPARE(name->text(), QStringLiteral("Φίλοι"));
        // Sent as key presses because QLineEdit reports those as a user's edit, which setText does
        // not do. The name becomes "Φίλοι μου".
        fixture::type(name, " μου");
        // Moving to another group stores the pending edit without the save button; the first query
        // at the end confirms it.
        window.findChild<QToolButton *>("cmdLast")->click();
        QCOMPARE(count->text(), QStringLiteral("0"));
        window.findChild<QToolButton *>("cmdNext")->click();
        QCOMPARE(m_dialogs->last().message.text, frmGroups::EndText);
        QCOMPARE(name->text(), QStringLiteral("Κενή"));

        auto *save = window.findChild<QPushButton *>("Command2");
        QVERIFY(!save->isEnabled());
        // Starts a new group: saving becomes possible and deleting is disabled until the new
        // record exists.
        window.findChild<QPushButton *>("Command1")->click();
        QVERIFY(save->isEnabled());
        QVERIFY(!window.findChild<QPushButton *>("Command3")->isEnabled());
        fixture::type(name, "Νέα");
        save->click();
        QVERIFY(!save->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Νέα"));
        // Left unsaved on purpose: closing the window has to store it as "Νέα!".
        fixture::type(name, "!");
        window.close();
    }
    // Queried after the window is gone, through a separate connection, so the names must have
    // reached the database.
    QCOMPARE(m_db->scalar("select count(*) from groups where groupname=?", {"Φίλοι μου"}).toInt(), 1);
    QCOMPARE(m_db->scalar("select count(*) from groups where groupname=?", {"Νέα!"}).toInt(), 1);
}

void TestGroups::allEntriesSortedByMobileAsText()
{
    // Group 999 does not exist, so the list must also include customers whose group is missing.
    fixture::addCustomer(*m_db, "Ορφανός", "+30210000009", 999);
    frmAll window;
    auto *grid = window.findChild<QTableView *>("DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("mobile"));
    // As text, +302100000003 comes before +30210000009, because the first difference is a 0
    // against a 9. Sorted as numbers, the shorter one would come first.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("+302100000003"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("Ορφανός"));
    QCOMPARE(window.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Σύνολο εγγραφών : 4"));
}

void TestGroups::oldPhoneBookKeepsFreeIdsAndRenumbersTheRest()
{
    // Holds the old tables in memory, so the copy can be tested without an Access file.
    MemoryRowSource old;
    // Group 1 is taken by "Φίλοι"; group 7 is free.
    old.addTable("Groups", {{"GroupID", "GroupName"}, {{"1", "Παλιοί"}, {"7", "Γείτονες"}}});
    // Customer id 1 is taken as well, while 50 and 51 are free. The null group id marks a customer
    // who belongs to no group.
    old.addTable("Customers", {{"CustomerID", "CUSTOMERNAME", "mobile", "groupID"},
                               {{"1", "Old O'Neil", "+306971111111", "1"},
                                {"50", "Νίκος", "+306972222222", "7"},
                                {"51", "Χωρίς ομάδα", "+306973333333", QString()}}});
    AppError error;
    const auto copied = copyOldPhoneBook(old, *m_db, &error);
    QVERIFY2(copied, qPrintable(error.text()));
    QCOMPARE(copied->groups, 2);
    QCOMPARE(copied->customers, 3);
    QCOMPARE(m_db->scalar("select groupname from groups where groupid=7").toString(), QStringLiteral("Γείτονες"));
    // Looked up by name because the new id is not fixed; it only has to differ from the taken 1.
    const int renumbered = m_db->scalar("select groupid from groups where groupname=?", {"Παλιοί"}).toInt();
    QVERIFY(renumbered != 1);
    // The customer must follow the renumbered group; keeping the old 1 would put him among
    // "Φίλοι".
    QCOMPARE(m_db->scalar("select groupid from customers where customername=?", {"Old O'Neil"}).toInt(), renumbered);
    QCOMPARE(m_db->scalar("select customerid from customers where customername=?", {"Νίκος"}).toInt(), 50);
    QCOMPARE(m_db->scalar("select groupid from customers where customerid=50").toInt(), 7);
    // A missing group stays null and is not turned into a number.
    QVERIFY(m_db->scalar("select groupid from customers where customerid=51").isNull());

    // A file that is not an Access phone book is not offered for copying.
    QTemporaryDir dir;
    // The name ends in .mdb but the content is plain text, so the file has to be judged by its
    // content.
    QFile text(dir.filePath("phones.mdb"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Νίκος,+306972222222\r\n");
    text.close();
    // Forgets earlier dialogs, so the check for an empty list covers only this offer.
    m_dialogs->clear();
    QVERIFY(!offerOldPhoneBookCopy(text.fileName(), nullptr));
    QVERIFY(m_dialogs->shown().isEmpty());

    // A source without the expected tables yields no result, and the reason is reported through
    // error.
    MemoryRowSource noGroups;
    QVERIFY(!copyOldPhoneBook(noGroups, *m_db, &error));
    QCOMPARE(error.number, AccessError::InputTableMissing);
}

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
