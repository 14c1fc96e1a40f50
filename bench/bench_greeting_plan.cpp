// Planning a week of automatic wishes for a phone book of 100,000 customers whose names come in
// many written forms and a third of whom have a birthday: every customer read, every name matched
// against each day's names, every birthday against each day, numbers checked against the opt-out
// list. Against the plainest work on the same rows: plain Qt Sql reading them, one exact hash
// look-up of the first word and one text comparison of the birthday per customer and day.

#include "app/namedays/calendar.h"
#include "app/namedays/name_forms.h"
#include "app/planning/greeting_plan.h"
#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

constexpr int kCustomers = 100000;
constexpr int kDays = 7;
const QDate kFirst(2026, 4, 20); // St George's day in the week

bool fill(Database &db)
{
    const QStringList firstNames{"Γεώργιος", "Γιώργος",    "ΓΙΩΡΓΟΣ",    "Giorgos", "Γεωργία", "Κώστας",   "Kostas",
                                 "Ιωάννης",  "Γιάννης",    "Yannis",     "Μαρία",   "Ελένη",   "Νίκος",    "Nikos",
                                 "Δημήτρης", "Αικατερίνη", "Παναγιώτης", "Σοφία",   "Βασίλης", "Αναστασία"};
    const QStringList surnames{"Παπαδόπουλος", "Νικολάου", "Γεωργίου", "Papadopoulos", "Ιωάννου", "Οικονόμου"};
    Transaction work(db);
    for (int i = 0; i < kCustomers; ++i) {
        const QString first = firstNames[i % firstNames.size()];
        const QString last = surnames[(i / firstNames.size()) % surnames.size()];
        const QString name = i % 3 == 0 ? last + QLatin1Char(' ') + first : first + QLatin1Char(' ') + last;
        const QVariant birthDate =
            i % 3 == 1 ? QVariant(QDate(1950 + i % 50, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")))
                       : QVariant();
        if (!db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, BirthDate) "
                                       "VALUES (?, ?, 1, ?)"),
                        {name, QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QLatin1Char('0')), birthDate}))
            return false;
    }
    return work.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QCoreApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase() != 0)
        return 1;
    {
        Database db(folders::defaultDatabase());
        if (!fill(db)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        OptOutList(db).add({QStringLiteral("+306970000001"), QStringLiteral("+306970000021")});
    }
    const namedays::LoadedCalendar loaded = namedays::loadCalendar();
    const namedays::NameForms forms = namedays::loadNameForms();

    qsizetype planned = 0;
    const double program = bench::seconds([&] {
        Database db(folders::defaultDatabase());
        const OptOutKeys listed = OptOutList(db).keys().value_or(OptOutKeys());
        const QList<planning::PlanCustomer> customers =
            planning::readPlanCustomers(db, nullptr).value_or(QList<planning::PlanCustomer>());
        planning::PlanInputs inputs;
        inputs.calendar = &loaded.calendar;
        inputs.forms = &forms;
        inputs.settings.nameDay.enabled = true;
        inputs.settings.birthday.enabled = true;
        inputs.optedOut = [&listed](const QString &phone) { return listed.isListed(phone); };
        planned = planning::planDays(kFirst, kDays, customers, inputs).size();
    });

    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
    plain.setDatabaseName(folders::defaultDatabase());
    if (!plain.open())
        return 1;
    qsizetype exact = 0;
    const double baseline = bench::seconds([&] {
        QList<std::pair<QString, QString>> rows;
        QSqlQuery query(plain);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT CUSTOMERNAME, mobile, BirthDate FROM customers"));
        while (query.next()) {
            query.value(1).toString();
            rows.append({query.value(0).toString().section(QLatin1Char(' '), 0, 0), query.value(2).toString()});
        }
        for (int offset = 0; offset < kDays; ++offset) {
            const QDate day = kFirst.addDays(offset);
            const QStringList names = loaded.calendar.namesOn(day);
            const QSet<QString> dayNames(names.cbegin(), names.cend());
            const QString monthDay = day.toString(QStringLiteral("-MM-dd"));
            for (const auto &[first, birthDate] : rows) {
                if (dayNames.contains(first) || birthDate.endsWith(monthDay))
                    ++exact;
            }
        }
    });
    // About a third of the book has a birthday: 7/365 of them in the week, plus the Georges.
    if (planned < kCustomers / 3 * kDays / 365) {
        std::fprintf(stderr, "planning found only %lld wishes\n", qint64(planned));
        return 1;
    }
    std::printf("wishes planned: %lld in every written form, %lld by exact first word and birthday\n", qint64(planned),
                qint64(exact));
    bench::timeFigure("automatic wishes, 7 days planned for 100k customers", program, baseline, 2.0);
    bench::memoryFigure("bench_greeting_plan");
    return 0;
}
