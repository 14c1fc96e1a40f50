/*
 * Operates the two recipient windows as a user would and checks the message rows they write. The
 * tests find widgets by object name, click or type, and then read the messages table through their
 * own connection to the default database. The tree window lists groups and members of that
 * database, while the other window takes its lines from a row source, or from the saved settings
 * if none is given. Dialogs are answered from a script and the clock is fixed, so an answer must
 * be set before the click that needs it.
 */
#include "phonebook_fixture.h"

#include "app/phonebook/preset_list_window.h"
#include "app/phonebook/recipient_list_model.h"
#include "app/phonebook/recipient_queue.h"
#include "app/phonebook/recipient_tree_window.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/net/codepage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

using namespace orv;

// The two recipient choosers: the tree over the own phone book and the list over a preset
// database, and the queue rows they write.
class TestRecipientTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void treeListsGroupsByNameWithKeys();
    void treeSortsGroupsInGreekOrder();
    void nodeClickListsMembersAndCounts();
    void orphansOnlyThroughShowAll();
    void searchNeedsAGroupAndTakesTextLiterally();
    void selectAllTicksFirstN_data();
    void selectAllTicksFirstN();
    void addWritesQueueRowsAndAsksAboutUnsent_data();
    void addWritesQueueRowsAndAsksAboutUnsent();
    void optedOutCustomersAreGreyedAndNeverQueued();
    void menuActsOnSelectedGroupOnly();
    void exportWritesTextFile();
    void presetListQueuesTickedLines();
    void presetListWithoutDatabaseSaysSo();
    void presetListSearchAndSportelloLists();

private:
    struct QueuedRow
    {
        QString date, customerId, name, phone, variables;
    };
    QList<QueuedRow> queue();
    QTreeWidgetItem *node(frmTREE &tree, const QString &text);
    void clickNode(frmTREE &tree, const QString &text);

    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
    // Kept from init so that a test can compare the id stored in the tree node with the one the
    // database gave.
    int m_friends = 0;
};

// Runs before each test and each data row, so none of them sees another's queue or dialogs. The
// old connection is dropped first, before the default database is made anew.
void TestRecipientTree::init()
{
    m_db.reset();
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
    Clock::install(new FixedClock(QDateTime(QDate(2026, 3, 4), QTime(15, 30))));
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    // The blanks around the name are deliberate: the tree has to show it trimmed.
    m_friends = fixture::addGroup(*m_db, "  Φίλοι ");
    const int work = fixture::addGroup(*m_db, "Άλφα δουλειά");
    // The order of these three matters. Tests expect Ζωή as the first row of the group and the
    // export in this sequence; the third has no mobile, so a full tick gives 3 ticked but 2
    // queued.
    fixture::addCustomer(*m_db, "Ζωή", "+306970000001", m_friends, {"Κυρία", "", ""});
    fixture::addCustomer(*m_db, "Άρης, Β.", "+306930000002", m_friends);
    fixture::addCustomer(*m_db, "Χωρίς κινητό", "", m_friends);
    fixture::addCustomer(*m_db, "Γιώργος O'Hara", "+306940000003", work);
    // No group has the id 999, so this customer appears under no node of the tree.
    fixture::addCustomer(*m_db, "Ορφανός", "+306990000004", 999);
}

// Returns the unsent rows in the order they were written. The three variables are joined with a
// bar, so a filled one and two blanks read "Κυρία| | ".
QList<TestRecipientTree::QueuedRow> TestRecipientTree::queue()
{
    QList<QueuedRow> rows;
    QSqlQuery query = m_db->query("select mdate, customerid, customername, phone, variable1, variable2, variable3 "
                                  "from messages where sented=false order by messageid");
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString(),
                     query.value(4).toString() + "|" + query.value(5).toString() + "|" + query.value(6).toString()});
    return rows;
}

// Looks at all levels for the exact text and gives null if there is none. Names are compared as
// shown, that is, already trimmed.
QTreeWidgetItem *TestRecipientTree::node(frmTREE &tree, const QString &text)
{
    const auto found =
        tree.findChild<QTreeWidget *>("TreeView1")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Emits the view's signal directly, with no mouse event and no window on screen. The emit alone
// does not move the view's current item. The text must exist, or the window is handed a null item.
void TestRecipientTree::clickNode(frmTREE &tree, const QString &text)
{
    auto *view = tree.findChild<QTreeWidget *>("TreeView1");
    Q_EMIT view->itemClicked(node(tree, text), 0);
}

// Άλφα δουλειά was added second but comes first, so the order is by name and not by id. The root
// carries no group id, which is how it is told from a real group.
void TestRecipientTree::treeListsGroupsByNameWithKeys()
{
    frmTREE tree;
    auto *view = tree.findChild<QTreeWidget *>("TreeView1");
    QTreeWidgetItem *root = view->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Groups"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Άλφα δουλειά"));
    QCOMPARE(root->child(1)->text(0), QStringLiteral("Φίλοι")); // trimmed
    QCOMPARE(frmTREE::groupIdOf(root->child(1)), std::optional<int>(m_friends));
    QCOMPARE(frmTREE::groupIdOf(root), std::nullopt);
}

// The groups are added before the window is created, because it reads them when it opens. With the
// two from init there are seven. Αθήνα precedes Άλφα since θ comes before λ and the accent does
// not count.
void TestRecipientTree::treeSortsGroupsInGreekOrder()
{
    for (const char *name : {"Ώρα", "Αθήνα", "Μεγάλη", "ζάκυνθος", "Έκπτωση"})
        fixture::addGroup(*m_db, QString::fromUtf8(name));
    frmTREE tree;
    QTreeWidgetItem *root = tree.findChild<QTreeWidget *>("TreeView1")->topLevelItem(0);
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    QCOMPARE(names, QStringList({"Αθήνα", "Άλφα δουλειά", "Έκπτωση", "ζάκυνθος", "Μεγάλη", "Φίλοι", "Ώρα"}));
}

void TestRecipientTree::nodeClickListsMembersAndCounts()
{
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    QCOMPARE(tree.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Ομάδα : Φίλοι"));
    QCOMPARE(tree.findChild<QLabel *>("Panel2")->text(), QStringLiteral("Σύνολο εγγραφών : 3"));
    RecipientListModel *members = tree.members();
    // The empty second variable arrives as a single space, the same form that later goes into the
    // queue.
    QCOMPARE(members->recipient(0).variables[1], QStringLiteral(" "));
    QVERIFY(tree.findChild<QTreeView *>("ListView1")->isColumnHidden(RecipientListModel::Variable1Column));
    clickNode(tree, "Groups");
    QCOMPARE(tree.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Ομάδα : Groups"));
    QCOMPARE(members->rowCount(), 3); // the root changes nothing more
}

// Command1 lists all five customers, including the one whose group does not exist. The caption
// keeps the group clicked before.
void TestRecipientTree::orphansOnlyThroughShowAll()
{
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    tree.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(tree.members()->rowCount(), 5);
    QCOMPARE(tree.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Ομάδα : Φίλοι"));
}

// Setting the text already runs the search, so no button is pressed. Without a group the only
// effect checked is the question dialog.
void TestRecipientTree::searchNeedsAGroupAndTakesTextLiterally()
{
    frmTREE tree;
    auto *search = tree.findChild<QLineEdit *>("Text1");
    search->setText("ζ");
    QCOMPARE(m_dialogs->last().message.text, frmTREE::ChooseGroupFirstText);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Question);
    clickNode(tree, "Άλφα δουλειά");
    search->setText("o'h");
    QCOMPARE(tree.members()->rowCount(), 1);
    // Taken as a wildcard the star would list the group's member; as plain text it matches
    // nothing.
    search->setText("*");
    QCOMPARE(tree.members()->rowCount(), 0);
    clickNode(tree, "Φίλοι");
    // Capitals without an accent must still find Ζωή, and the total then counts the matches
    // instead of the whole group.
    search->setText("ΖΩΗ");
    QCOMPARE(tree.members()->rowCount(), 1);
    QCOMPARE(tree.findChild<QLabel *>("Panel2")->text(), QStringLiteral("Σύνολο εγγραφών : 1"));
}

void TestRecipientTree::selectAllTicksFirstN_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("ticked");
    QTest::newRow("all") << "Όλα" << 3;
    QTest::newRow("100") << "100" << 3;
    QTest::newRow("typed 2") << "2" << 2;
    QTest::newRow("not a number") << "δύο" << 0;
}

// The button ticks as many rows from the top as the combo box says, limited to the three in the
// group. The member without a mobile is ticked as well. Text that is no number ticks nobody and
// brings up the type mismatch message.
void TestRecipientTree::selectAllTicksFirstN()
{
    QFETCH(QString, count);
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    tree.findChild<QComboBox *>("Combo1")->setCurrentText(count);
    // Object names are case-sensitive, and this button is spelled with a small b, unlike
    // chameleonButton2.
    tree.findChild<QPushButton *>("chameleonbutton1")->click();
    QTEST(tree.members()->tickedCount(), "ticked");
    if (count == "δύο")
        QCOMPARE(m_dialogs->last().message.text, QStringLiteral("13-Ασυμβατότητα τύπων"));
}

// The first addition writes two rows and the second one more. Keeping the earlier ones gives 3,
// deleting them leaves 1.
void TestRecipientTree::addWritesQueueRowsAndAsksAboutUnsent_data()
{
    QTest::addColumn<bool>("deleteEarlier");
    QTest::addColumn<int>("rows");
    QTest::newRow("keep earlier rows") << false << 3;
    QTest::newRow("delete earlier rows") << true << 1;
}

void TestRecipientTree::addWritesQueueRowsAndAsksAboutUnsent()
{
    QFETCH(bool, deleteEarlier);
    // A row already sent must neither cause the question about unsent rows nor be deleted with
    // them; the last check counts it again.
    m_db->execute("insert into messages (customername, phone, sented) values ('sent', '+1', true)");
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    tree.members()->tickFirst(3); // one of them has no mobile
    tree.findChild<QPushButton *>("chameleonButton2")->click();
    QCOMPARE(m_dialogs->shown().size(), 1); // no unsent rows yet: no question
    QCOMPARE(m_dialogs->last().message.text, frmTREE::AddedText);
    const QList<QueuedRow> first = queue();
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).date, QStringLiteral("2026-03-04"));
    // Members chosen from the own phone book are queued with customer id 0.
    QCOMPARE(first.at(0).customerId, QStringLiteral("0"));
    QCOMPARE(first.at(0).name, QStringLiteral("Ζωή"));
    QCOMPARE(first.at(0).variables, QStringLiteral("Κυρία| | "));

    clickNode(tree, "Άλφα δουλειά");
    tree.members()->tickFirst(1);
    // The answer is set first because the dialog opens and is answered inside the click.
    m_dialogs->answer(deleteEarlier ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    tree.findChild<QPushButton *>("chameleonButton2")->click();
    // Index 0 is the message from the first addition, so the question is the second dialog shown.
    // Its default is No, which keeps the earlier rows.
    QCOMPARE(m_dialogs->shown().at(1).message.text, recipientqueue::UnsentQuestion);
    QCOMPARE(m_dialogs->shown().at(1).message.defaultAnswer, std::optional(Dialogs::Answer::No));
    QFETCH(int, rows);
    QCOMPARE(queue().size(), rows);
    QCOMPARE(queue().last().phone, QStringLiteral("+306940000003"));
    QCOMPARE(m_db->scalar("select count(*) from messages where sented=true").toInt(), 1);
}

void TestRecipientTree::menuActsOnSelectedGroupOnly()
{
    frmTREE tree;
    auto *menu = tree.findChild<QMenu *>("mnuGroup");
    // Separators are also actions of the menu, so they are left out to make the positions below
    // count real entries only.
    const QList<QAction *> entries = [&] {
        QList<QAction *> list;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                list.append(action);
        return list;
    }();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Αντιγραφή περιεχομένου ομάδας  σε άλλη ομάδα"));
    // With no group, or with the root clicked, the entries must return without any dialog, not
    // even a file request.
    entries.at(0)->trigger(); // nothing selected
    clickNode(tree, "Groups");
    entries.at(0)->trigger(); // the root
    entries.at(3)->trigger();
    QVERIFY(m_dialogs->shown().isEmpty());

    clickNode(tree, "Φίλοι");
    m_dialogs->answer(Dialogs::Answer::Yes);
    entries.at(0)->trigger();
    QCOMPARE(m_dialogs->shown().first().message.text, QStringLiteral("Θέλετε να διαγράψετε την ομάδα;"));
    // Deleting the group takes its three members along, leaving 2 of the 5 customers: the one in
    // the other group and the one without a group.
    QCOMPARE(m_db->scalar("select count(*) from customers").toInt(), 2);
    QCOMPARE(m_db->scalar("select count(*) from groups").toInt(), 1);
    QVERIFY(node(tree, "Φίλοι")); // stays until the window opens again, and lists nobody
    clickNode(tree, "Φίλοι");
    QCOMPARE(tree.members()->rowCount(), 0);

    clickNode(tree, "Άλφα δουλειά");
    // The handler has to be registered before the entry is triggered, since the modal window holds
    // up the trigger until it is closed.
    fixture::onNextModal([](QWidget *chooser) {
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Επιλογή ομάδας"));
        chooser->close();
    });
    entries.at(2)->trigger();
}

// Nothing is ticked here, yet all three members are written: the export takes the listed group,
// not the ticks. The one without a mobile gets a line ending in the comma.
void TestRecipientTree::exportWritesTextFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("group.txt");
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    // The file request is the first dialog recorded and the success message the last, so both can
    // be checked afterwards.
    m_dialogs->answerFile(path);
    for (QAction *action : tree.findChild<QMenu *>("mnuGroup")->actions())
        if (action->text().startsWith("Εξαγωγή"))
            action->trigger();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Το αρχείο δημιουργήθηκε"));
    QCOMPARE(m_dialogs->shown().first().fileRequest.filter, QStringLiteral("*.txt (*.txt)"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(codepage::fromWindows1253(file.readAll()),
             QStringLiteral("Ζωή,+306970000001\r\nΆρης, Β.,+306930000002\r\nΧωρίς κινητό,\r\n"));
}

// Follows a listed number through both windows and then straight into the queue function. Listed
// numbers are recognised whatever their spelling: "0030 697 0000001" covers +306970000001, and
// "6970000012" covers 306970000012.
void TestRecipientTree::optedOutCustomersAreGreyedAndNeverQueued()
{
    QVERIFY(OptOutList(*m_db).add({"0030 697 0000001", "6970000012"}));
    frmTREE tree;
    clickNode(tree, "Φίλοι");
    RecipientListModel *members = tree.members();
    QVERIFY(members->isOptedOut(0)); // Ζωή
    QCOMPARE(members->data(members->index(0, 0), Qt::ToolTipRole).toString(), OptOutList::ListedTip);
    QVERIFY(!(members->flags(members->index(0, 0)) & Qt::ItemIsUserCheckable));
    // Calls the model directly, past the item flags, to show that the model itself refuses the
    // tick.
    members->setData(members->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(members->tickedCount(), 0);
    tree.findChild<QPushButton *>("chameleonbutton1")->click(); // "Όλα"
    // Two of three rows are ticked; one of those has no mobile, so a single row reaches the queue.
    QCOMPARE(members->tickedCount(), 2);
    members->sort(RecipientListModel::NameColumn); // the mark follows its member
    // By name Άρης comes before Ζωή, so the listed member moves from row 0 to row 1.
    QVERIFY(!members->isOptedOut(0) && members->isOptedOut(1));
    tree.findChild<QPushButton *>("chameleonButton2")->click();
    QCOMPARE(queue().size(), 1);
    QCOMPARE(queue().first().name, QStringLiteral("Άρης, Β."));

    auto source = std::make_shared<MemoryRowSource>();
    source->addTable("customers", {{"CustomerCode", "customername", "customermobile"},
                                   {{"7", "Αλέξανδρος", "6970000007"}, {"12", "Ίων", "306970000012"}}});
    Form3 window(source, 3);
    auto *list = window.findChild<QListWidget *>("List1");
    QCOMPARE(list->item(1)->text(), QStringLiteral("00012 @ Ίων                  @ 306970000012"));
    QCOMPARE(list->item(1)->toolTip(), OptOutList::ListedTip);
    QVERIFY(!(list->item(1)->flags() & Qt::ItemIsUserCheckable));
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(window.findChild<QLabel *>("Label3")->text(), QStringLiteral("1"));
    // Άρης is still unsent, so the question appears; No keeps his row and the total becomes 2.
    m_dialogs->answer(Dialogs::Answer::No);
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(queue().size(), 2);
    QCOMPARE(queue().last().phone, QStringLiteral("+306970000007"));

    // Whatever a chooser hands over, a listed number does not enter the queue.
    QVERIFY(recipientqueue::queueRecipients(*m_db, {{0, "Ζωή", "+306970000001", std::nullopt}}, false, nullptr));
    QCOMPARE(queue().size(), 2);
}

// Of three rows the nine-digit phone is left out. The other two are sorted by name, so code 12
// stands before code 7, and they are queued in that order with the code as customer id and the
// name cut to 20 characters.
void TestRecipientTree::presetListQueuesTickedLines()
{
    auto source = std::make_shared<MemoryRowSource>();
    source->addTable("customers", {{"CustomerCode", "customername", "customermobile"},
                                   {{"7", "Παπαδοπουλος Αλεξανδρος", "6970000007"},
                                    {"12", "Ίων", "306970000012"},
                                    {"13", "Short", "697000001"}}});
    m_db->execute("insert into messages (customername, phone, sented) values ('earlier', '+1', false)");
    Form3 window(source, 3);
    auto *list = window.findChild<QListWidget *>("List1");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("00012 @ Ίων                  @ 306970000012"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("00007 @ Παπαδοπουλος Αλεξανδ @ +306970000007"));
    QVERIFY(window.findChild<QRadioButton *>("Option6")->isHidden());
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(window.findChild<QLabel *>("Label3")->text(), QStringLiteral("2"));
    m_dialogs->answer(Dialogs::Answer::No);
    window.findChild<QPushButton *>("Command1")->click();
    // The question is the last dialog, so no message follows the addition here. Its default is
    // Yes, unlike the No of the tree window.
    QCOMPARE(m_dialogs->last().message.defaultAnswer, std::optional(Dialogs::Answer::Yes));
    const QList<QueuedRow> rows = queue();
    // The earlier unsent row is at position 0, which is why the new ones are checked from position
    // 1.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).customerId, QStringLiteral("12"));
    QCOMPARE(rows.at(1).name, QStringLiteral("Ίων"));
    QCOMPARE(rows.at(2).customerId, QStringLiteral("7"));
    QCOMPARE(rows.at(2).name, QStringLiteral("Παπαδοπουλος Αλεξανδ"));
    QCOMPARE(rows.at(2).phone, QStringLiteral("+306970000007"));
    QCOMPARE(rows.at(2).date, QStringLiteral("2026-03-04"));
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

// With no database set the message waits until the window is shown, and OK then queues nothing.
// With a path to a file that does not exist, the error comes up while the window is being created.
void TestRecipientTree::presetListWithoutDatabaseSaysSo()
{
    SaveSetting(keys::StartUp, keys::Database, "");
    SaveSetting(keys::StartUp, keys::SelItem, "1");
    Form3 window;
    QVERIFY(m_dialogs->shown().isEmpty()); // not before the window is on screen, to stand over it
    window.show();
    // Runs the event loop until the message arrives, since it need not be there when show returns.
    QTRY_VERIFY(!m_dialogs->shown().isEmpty());
    QCOMPARE(m_dialogs->last().message.text, Form3::NoDatabaseText);
    QCOMPARE(window.findChild<QListWidget *>("List1")->count(), 0);
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(queue().size(), 0);

    QTemporaryDir prefix;
    // Must be set before the window is created, because the saved Windows path is resolved then.
    // The prefix is empty, so the path in the label keeps the spelling of the setting.
    qputenv("WINEPREFIX", prefix.path().toLocal8Bit());
    SaveSetting(keys::StartUp, keys::Database, "c:\\program files\\coinwise\\coinwise.mdb");
    Form3 missing;
    QVERIFY(m_dialogs->last().message.text.startsWith("3024 - "));
    QCOMPARE(missing.findChild<QLabel *>("lblPath")->text(),
             prefix.filePath("drive_c/program files/coinwise/coinwise.mdb"));
    qunsetenv("WINEPREFIX");
}

// Option 2 has two lists: Option6 reads ATHLETS and Option5 goes back to customers. The label
// names the current list and its count. Phones lose their blanks but get no +30.
void TestRecipientTree::presetListSearchAndSportelloLists()
{
    auto source = std::make_shared<MemoryRowSource>();
    source->addTable("customers", {{"id", "name", "tel", "phone"}, {{"1", "Μέλος", "6970000001", ""}}});
    source->addTable("ATHLETS",
                     {{"id", "name", "phone"}, {{"2", "Αθλητής", "697 000 0002"}, {"3", "Β", "697 000 0003"}}});
    Form3 window(source, 2);
    QVERIFY(!window.findChild<QRadioButton *>("Option6")->isHidden());
    window.findChild<QRadioButton *>("Option6")->click();
    auto *list = window.findChild<QListWidget *>("List1");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith("@ 6970000002"));
    QCOMPARE(window.findChild<QLabel *>("Label5")->text(), QStringLiteral("Αθλητές : 2"));
    window.findChild<QRadioButton *>("Option5")->click();
    QCOMPARE(window.findChild<QLabel *>("Label5")->text(), QStringLiteral("Μέλη : 1"));
    // The failed search is reported as a critical error, and the fixed explanation is expected at
    // the end of its text.
    window.findChild<QLineEdit *>("Text1")->setText("x"); // Sportello has no customername field
    QVERIFY(m_dialogs->last().message.text.endsWith(Form3::SearchNeedsCustomersText));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
}

// The test class is declared in a .cpp, so the moc output has to be included here, after the
// class, for its meta-object to be compiled in.
QTEST_MAIN(TestRecipientTree)
#include "tst_recipient_tree.moc"
