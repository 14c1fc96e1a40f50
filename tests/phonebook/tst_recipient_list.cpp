/*
 * Exercises the table model behind a member list: display text, ticks, sorting, and the values
 * taken from it for the queue and for the export. Recipients go in through setRecipients, which
 * also clears ticks; sort then reorders rows and their ticks together, and tickFirst and
 * tickedWithMobile work in the current row order. A row number therefore holds only until the next
 * sort.
 */
#include "app/phonebook/recipient_list_model.h"
#include "common/net/codepage.h"

#include <QtTest>

using namespace orv;

// The recipient tree's member list: ticks, sorting, "Επιλογή όλων" and the group export format.
class TestRecipientList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyVariablesShowAsBlank();
    void selectAllCount_data();
    void selectAllCount();
    void sortingKeepsTicksAndTickFirstFollowsSortOrder();
    void nameSortFollowsGreekOrder();
    void tickedWithoutMobileAreNotQueued();
    void exportWritesNameCommaMobileCrLfInGreekCodePage();

private:
    static QList<Recipient> sample();
};

// Covers the cases the tests count on: a name with a comma, one row without a mobile, and
// variables that are filled, partly blank or absent.
QList<Recipient> TestRecipientList::sample()
{
    return {{"Γιώργος", "+306970000003", {"Κύριε", "", ""}},
            {"anna", "+30210000001", {}},
            {"Βάσω", "", {"a", "b", "c"}},
            {"Άλκης, Β.", "+306930000002", {}}};
}

// An empty variable is shown as one space, while an empty mobile in column 1 stays an empty text.
// Column 4 is the third variable, hence its header "3".
void TestRecipientList::emptyVariablesShowAsBlank()
{
    RecipientListModel model;
    model.setRecipients(sample());
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral(" "));
    QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Κύριε"));
    QCOMPARE(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QString());
}

void TestRecipientList::selectAllCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("expected"); // -1: not a number
    QTest::newRow("all") << "Όλα" << 40 << 40;
    QTest::newRow("more than rows") << "100" << 40 << 40;
    QTest::newRow("typed 3") << "3" << 40 << 3;
    QTest::newRow("text") << "πέντε" << 40 << -1;
    QTest::newRow("negative") << "-5" << 40 << 0;
}

// The number is held between 0 and the row count: "100" of 40 rows gives 40 and "-5" gives 0.
void TestRecipientList::selectAllCount()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(int, expected);
    // The qualifier is needed because the test method of the same name hides the free function
    // here.
    QCOMPARE(orv::selectAllCount(text, rows).value_or(-1), expected);
}

void TestRecipientList::sortingKeepsTicksAndTickFirstFollowsSortOrder()
{
    RecipientListModel model;
    model.setRecipients(sample());
    model.setTicked(0, true); // Γιώργος
    model.sort(RecipientListModel::MobileColumn);
    QCOMPARE(model.recipient(0).name, QStringLiteral("Βάσω")); // empty mobile sorts first
    QCOMPARE(model.recipient(1).mobile, QStringLiteral("+30210000001"));
    // Γιώργος was ticked at row 0 and has the highest mobile, so the tick must now be at row 3.
    QVERIFY(model.isTicked(3));
    // Adds to the ticks already there: rows 0 and 1 join row 3, which makes three. Βάσω in row 0
    // has no mobile, so two are queued.
    model.tickFirst(2);
    QCOMPARE(model.tickedCount(), 3);
    QStringList queued;
    for (const Recipient &r : model.tickedWithMobile())
        queued.append(r.mobile);
    QCOMPARE(queued, QStringList({"+30210000001", "+306970000003"}));
}

// By plain character codes Έ and Ώ would come before Α, and small letters after all the capitals.
// The expected order ignores both accent and case.
void TestRecipientList::nameSortFollowsGreekOrder()
{
    RecipientListModel model;
    QList<Recipient> rows;
    for (const char *name : {"ζάκυνθος", "Ώρα", "Αθήνα", "ΈΚΠΤΩΣΗ", "Φίλοι", "μεγάλη", "αλέξης"})
        rows.append({QString::fromUtf8(name), "+306970000001", {}});
    model.setRecipients(rows);
    model.sort(RecipientListModel::NameColumn);
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.recipient(row).name;
    QCOMPARE(names, QStringList({"Αθήνα", "αλέξης", "ΈΚΠΤΩΣΗ", "ζάκυνθος", "μεγάλη", "Φίλοι", "Ώρα"}));
}

void TestRecipientList::tickedWithoutMobileAreNotQueued()
{
    RecipientListModel model;
    model.setRecipients(sample());
    model.tickFirst(100);
    QCOMPARE(model.tickedCount(), 4);
    QCOMPARE(model.tickedWithMobile().size(), 3);
    model.setRecipients(sample());
    QCOMPARE(model.tickedCount(), 0);
}

// The name is not quoted, so its own comma stands beside the separating one. An empty recipient
// still gives a line with just the comma, and the last line ends in CR LF too.
void TestRecipientList::exportWritesNameCommaMobileCrLfInGreekCodePage()
{
    const QByteArray bytes = groupExportText({{"Άλκης, Β.", "+306930000002", {}}, {"", "", {}}});
    QCOMPARE(bytes, codepage::toWindows1253(QStringLiteral("Άλκης, Β.,+306930000002\r\n,\r\n")));
    // Checks one byte on its own, since the expected value above was itself made by the code page
    // helper.
    QCOMPARE(bytes.at(0), '\xA2'); // Ά in Windows-1253
}

QTEST_MAIN(TestRecipientList)
#include "tst_recipient_list.moc"
