// A phone book of 100,000 customers in 200 groups (one of them holding 50,000): opening the phone
// book, the groups window and the recipient tree, listing every member in the tree, a search, and "Επιλογή όλων" +
// "Προσθήκη" of 50,000 members. Each against the same reads or writes done with plain Qt Sql on a connection of its
// own, and checked against the target time. The phone book's memory: the peak of a process that opens it, against
// one that shows an empty window of the same size.

#include "app/phonebook/groups_window.h"
#include "app/phonebook/phonebook_database.h"
#include "app/phonebook/phonebook_window.h"
#include "app/phonebook/recipient_list_model.h"
#include "app/phonebook/recipient_tree_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace orv;

namespace {

constexpr int kCustomers = 100000;
constexpr int kGroups = 200;
constexpr int kBigGroup = 50000; // members of the first group

// Groups go in before customers, all in one transaction. Customers refer to groups by the numbers
// 1 to 200 without reading the new ids back, so the inserted groups must receive those ids in
// order.
bool fill(Database &db)
{
    Transaction work(db);
    for (int g = 1; g <= kGroups; ++g) {
        if (!db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES (?)"),
                        {QStringLiteral("Ομάδα %1").arg(g)}))
            return false;
    }
    for (int i = 0; i < kCustomers; ++i) {
        // The first 50,000 customers go to group 1. The rest spread over groups 2 to 200: the
        // remainder by 199 runs from 0 to 198, so row 50,000 has remainder 51 and lands in group
        // 53. Each of those groups gets 251 or 252 members.
        const int group = i < kBigGroup ? 1 : 2 + (i % (kGroups - 1));
        if (!db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1) "
                                       "VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("Πελάτης %1").arg(i),
                         QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QLatin1Char('0')), group,
                         QStringLiteral("Κύριε")}))
            return false;
    }
    return work.commit();
}

// The same reads with plain Qt Sql: every row of a statement, every field touched.
int readAll(QSqlDatabase &db, const QString &statement, const QVariantList &params = {})
{
    QSqlQuery query(db);
    // Forward-only keeps Qt from holding on to rows already read, so the baseline does not pay for
    // a cache.
    query.setForwardOnly(true);
    query.prepare(statement);
    // Values are bound by position, so the list must follow the order of the question marks.
    for (const QVariant &param : params)
        query.addBindValue(param);
    query.exec();
    // The column count is taken once, after the statement has run, and serves every row.
    const int fields = query.record().count();
    int rows = 0;
    while (query.next()) {
        // Each value is fetched and dropped; only the cost of reading it matters here. A statement
        // that fails yields no rows and a count of 0.
        for (int f = 0; f < fields; ++f)
            query.value(f);
        ++rows;
    }
    return rows;
}

// The child process of the memory figure: "--memory phonebook" opens the phone book, "--memory
// empty" an empty window; prints its peak memory in MB.
int memoryProbe(int argc, char *argv[], const char *what)
{
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    const bool phoneBook = qstrcmp(what, "phonebook") == 0;
    // Both branches end up as a pointer to the base dialog, so the same code below shows and
    // measures either window.
    std::unique_ptr<QDialog> window = phoneBook ? std::make_unique<frmcust>() : std::make_unique<QDialog>();
    if (!phoneBook)
        window->resize(560, 413);
    window->show();
    // Handles the events that showing the window has queued, so that their memory is part of the
    // peak.
    QApplication::processEvents();
    // A phone book that did not load every customer must not give a figure: the caption has to
    // read as the first of 100,000, or the process ends with an error and prints nothing.
    if (phoneBook && window->findChild<QLabel *>(QStringLiteral("Data1"))->text() !=
                         frmcust::navigatorCaption(1, kCustomers))
        return 1;
    std::printf("%.1f\n", bench::peakRssMb());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the temporary folder and the application are made: the probe creates its
    // own QApplication, and a process can have only one. The probe fills no database itself, yet
    // expects the 100,000 customers, so it has to find the one its parent filled.
    if (argc == 3 && qstrcmp(argv[1], "--memory") == 0)
        return memoryProbe(argc, argv, argv[2]);
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QApplication app(argc, argv);
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase().exitCode != 0)
        return 1;
    {
        Database db(folders::defaultDatabase());
        if (!fill(db)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
    }
    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
    plain.setDatabaseName(folders::defaultDatabase());
    if (!plain.open())
        return 1;

    // Covers building and destroying the window, without showing it.
    const double phoneBook = bench::seconds([] { frmcust window; });
    const double phoneBookBase = bench::seconds([&] {
        readAll(plain, QStringLiteral("select * from customers"));
        readAll(plain, QStringLiteral("select * from groups order by groupname"));
    });
    bench::timeFigure("phone book open 100k", phoneBook, phoneBookBase, 1.0);
    // Measured in child processes because a process's peak never falls: this one has already
    // filled the database and opened a phone book. The children may start only once the customers
    // are in the database.
    const double phoneBookMb = bench::runSelf({QStringLiteral("--memory"), QStringLiteral("phonebook")});
    const double emptyWindowMb = bench::runSelf({QStringLiteral("--memory"), QStringLiteral("empty")});
    if (phoneBookMb < 0 || emptyWindowMb < 0)
        return 1;
    bench::memoryOverFigure("phone book open 100k, peak memory against an empty window", phoneBookMb, emptyWindowMb,
                            15);

    const double groups = bench::seconds([] { frmGroups window; });
    const double groupsBase = bench::seconds([&] {
        readAll(plain, QStringLiteral("select * from groups"));
        // The bound 1 is the group that holds 50,000 members, the same one the figure's title
        // speaks of.
        readAll(plain, QStringLiteral("select customername, mobile from customers where groupid=?"), {1});
    });
    bench::timeFigure("groups window open (first group 50k)", groups, groupsBase, 1.0);

    const double tree = bench::seconds([] { frmTREE window; });
    // Only the groups are read here, no members; listing those is timed separately below.
    const double treeBase = bench::seconds([&] { readAll(plain, QStringLiteral("select * from groups")); });
    bench::timeFigure("recipient tree open", tree, treeBase, 1.0);

    Database db(folders::defaultDatabase());
    // The result is dropped; only the time counts. A mobile number ends in its row's index, so row
    // 1990 matches "99" both in its name and in its number.
    const double search = bench::seconds([&] { searchCustomers(db, QStringLiteral("99"), nullptr); });
    const double searchBase = bench::seconds([&] {
        readAll(plain,
                QStringLiteral("SELECT c.CustomerID, c.CUSTOMERNAME, c.mobile, g.GroupName FROM customers c "
                               "JOIN groups g ON c.groupID = g.GroupID WHERE c.mobile LIKE ? OR c.CUSTOMERNAME LIKE ?"),
                {QStringLiteral("%99%"), QStringLiteral("%99%")});
    });
    bench::timeFigure("phone book search 100k", search, searchBase, 0.2);

    // Built outside the timing and kept until the end: the member listing, the group click and the
    // adding below all act on this one window.
    frmTREE window;
    const double showAll =
        bench::seconds([&] { window.findChild<QPushButton *>(QStringLiteral("Command1"))->click(); });
    const double showAllBase = bench::seconds([&] {
        readAll(plain, QStringLiteral("SELECT CUSTOMERNAME, mobile, variable1, variable2, variable3 FROM CUSTOMERS"));
    });
    bench::timeFigure("recipient tree, all 100k members listed", showAll, showAllBase, 1.0);

    auto *view = window.findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    // The exact match keeps "Ομάδα 10" and "Ομάδα 100" out, and the recursive flag also searches
    // below the top level. The item must exist, since the first result is taken unchecked.
    QTreeWidgetItem *big = view->findItems(QStringLiteral("Ομάδα 1"), Qt::MatchExactly | Qt::MatchRecursive).first();
    // Emits the tree's own signal in place of a mouse click, before the clock starts, so that
    // choosing the group is not part of the figure.
    Q_EMIT view->itemClicked(big, 0);
    // The order matters: the members are ticked first, then the ticked ones are added to the
    // queue.
    const double add = bench::seconds([&] {
        window.findChild<QPushButton *>(QStringLiteral("chameleonbutton1"))->click();
        window.findChild<QPushButton *>(QStringLiteral("chameleonButton2"))->click();
    });
    // Counts every unsent row, so the queue must have been empty until now. The check also wants
    // 50,000 ticked members; otherwise the time would stand for a smaller job.
    const int queued = db.scalar(QStringLiteral("select count(*) from messages where sented=false")).toInt();
    if (queued != kBigGroup || window.members()->tickedCount() != kBigGroup) {
        std::fprintf(stderr, "queued %d rows, expected %d\n", queued, kBigGroup);
        return 1;
    }
    // Runs after the check above, because it adds another 50,000 unsent rows to the same table.
    const double addBase = bench::seconds([&] {
        plain.transaction();
        QSqlQuery insert(plain);
        insert.prepare(
            QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, Variable1, "
                           "Variable2, Variable3) VALUES (?, 0, ?, ?, 0, ?, ?, ?)"));
        for (int i = 0; i < kBigGroup; ++i) {
            // Six values per row, in the order of the question marks; the customer id and the sent
            // flag are literals in the statement. After each execution Qt starts again at the
            // first position.
            insert.addBindValue(QStringLiteral("2026-12-20"));
            insert.addBindValue(QStringLiteral("Πελάτης %1").arg(i));
            insert.addBindValue(QStringLiteral("+3069%1").arg(70000000 + i));
            insert.addBindValue(QStringLiteral("Κύριε"));
            insert.addBindValue(QStringLiteral(" "));
            insert.addBindValue(QStringLiteral(" "));
            insert.exec();
        }
        plain.commit();
    });
    bench::timeFigure("select all + add 50k to the queue", add, addBase, 3.0);
    bench::memoryFigure("bench_phonebook");
    // The run is expected to have raised at least one dialog, recorded by the scripted dialogs; if
    // none was shown, it counts as failed.
    return dialogs->shown().isEmpty() ? 1 : 0;
}
