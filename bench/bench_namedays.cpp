// A phone book of 100,000 customers whose names come in many written forms (formal, everyday,
// capitals, Latin letters, surname first): who celebrates on St George's day, as the main window's
// strip and the name-day list find it (every customer read, every name matched), against the
// plainest work on the same rows: plain Qt Sql reading them and one exact hash look-up of the first
// word per customer. Then the window itself opening on that day.

#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"
#include "app/namedays/celebrants_window.h"
#include "app/namedays/name_forms.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

// Each row's mobile number is built from 70000000 plus its index, so a count up to 30 million
// still gives eight digits and distinct numbers.
constexpr int kCustomers = 100000;
// A fixed date, so the names looked up do not depend on the day the bench is run.
const QDate kDay(2026, 4, 23);

// Inserts every row in one transaction and stops at the first insert that fails. The caller prints
// the database's last error when this returns false.
bool fill(Database &db)
{
    const QStringList firstNames{"Γεώργιος", "Γιώργος", "ΓΙΩΡΓΟΣ", "Giorgos", "Γεωργία", "Κώστας",   "Kostas",
                                 "Ιωάννης",  "Γιάννης", "Yannis",  "Μαρία",   "Ελένη",   "Νίκος",    "Nikos",
                                 "Δημήτρης", "Αικατερίνη", "Παναγιώτης", "Σοφία", "Βασίλης", "Αναστασία"};
    const QStringList surnames{"Παπαδόπουλος", "Νικολάου", "Γεωργίου", "Papadopoulos", "Ιωάννου", "Οικονόμου"};
    Transaction work(db);
    for (int i = 0; i < kCustomers; ++i) {
        const QString first = firstNames[i % firstNames.size()];
        // The surname moves on only after a full pass over the 20 first names: rows 0 to 19 take
        // the first surname, rows 20 to 39 the second. With 6 surnames the written names repeat
        // every 120 rows.
        const QString last = surnames[(i / firstNames.size()) % surnames.size()];
        // Every third row puts the surname first. Row 0 starts with its surname and row 1 with its
        // first name, so the baseline's look-up of the first word sees a surname in a third of the
        // rows.
        const QString name = i % 3 == 0 ? last + QLatin1Char(' ') + first : first + QLatin1Char(' ') + last;
        if (!db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1) "
                                       "VALUES (?, ?, 1, ?)"),
                        {name, QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("Κύριε")}))
            return false;
    }
    return work.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared before the application and the connections, so it is destroyed after them; its
    // destructor deletes the folder.
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase().exitCode != 0)
        return 1;
    {
        // The inner block ends this handle's life before anything is timed; each measured run
        // opens its own.
        Database db(folders::defaultDatabase());
        if (!fill(db)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
    }
    // The calendar and name forms are loaded once, outside the timings, and serve the counting,
    // the listing and the window.
    const namedays::LoadedCalendar loaded = namedays::loadCalendar();
    const namedays::NameForms forms = namedays::loadNameForms();
    const QStringList dayNames = loaded.calendar.namesOn(kDay);

    // The strip counts them; the list also puts them in Greek order.
    qsizetype found = 0;
    // One whole run: open the database, read all customers, build the finder, then count or list.
    // A read that gives no value becomes an empty list, so it shows up as zero found.
    const auto celebrants = [&](bool listed) {
        Database db(folders::defaultDatabase());
        const QList<namedays::Customer> customers = namedays::readCustomers(db, nullptr).value_or(QList<namedays::Customer>());
        const namedays::CelebrantFinder finder(dayNames, forms);
        found = listed ? finder.find(customers).size() : finder.count(customers);
    };
    // Both runs write the same variable, so the number printed later comes from the listing run.
    const double program = bench::seconds([&] { celebrants(false); });
    const double listed = bench::seconds([&] { celebrants(true); });

    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
    plain.setDatabaseName(folders::defaultDatabase());
    if (!plain.open())
        return 1;
    qsizetype exact = 0;
    const double baseline = bench::seconds([&] {
        // Built inside the timing, because the program's side also builds its finder there.
        const QSet<QString> names(dayNames.cbegin(), dayNames.cend());
        QSqlQuery rows(plain);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT CUSTOMERNAME, mobile, Variable1, Variable2, Variable3 FROM customers"));
        while (rows.next()) {
            const QString name = rows.value(0).toString();
            // The number is converted and dropped, so that the baseline also pays for reading it.
            rows.value(1).toString();
            // Takes the text before the first space and compares it exactly, letter case included.
            if (names.contains(name.section(QLatin1Char(' '), 0, 0)))
                ++exact;
        }
    });
    std::printf("celebrants found: %lld in every written form, %lld by exact first word\n", qint64(found),
                qint64(exact));
    bench::timeFigure("name-day celebrants among 100k customers counted", program, baseline, 1.0);
    bench::timeFigure("name-day celebrants among 100k customers listed", listed, baseline, 1.0);

    // The window is built and destroyed inside the timing and is not shown, so the figure holds no
    // painting.
    const double window = bench::seconds([&] {
        namedays::CelebrantsWindow opened(loaded.calendar, forms, folders::defaultDatabase(), kDay, {});
    });
    const double windowBase = bench::seconds([&] {
        QSqlQuery rows(plain);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT CUSTOMERNAME, mobile, Variable1, Variable2, Variable3 FROM customers"));
        while (rows.next())
            rows.value(0).toString();
    });
    bench::timeFigure("name-day list open, 100k customers", window, windowBase, 1.0);
    bench::memoryFigure("bench_namedays");
    return 0;
}
