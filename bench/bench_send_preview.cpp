// Before and after a send on 100,000 rows: the send window's cost estimate after a text change
// (against a bare loop that personalises and counts every row), and the sends view over a sent
// log of 100,000 rows (against the sqlite3 shell running the same grouping).
#include "app/gateway/programstate.h"
#include "app/gateway/send_protocol.h"
#include "app/reports/report_store.h"
#include "app/reports/sends_window.h"
#include "app/sending/cost_estimate.h"
#include "app/sending/message_text.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/send_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/send_log.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace orv;

namespace {

// Times two windows on 100,000 rows each in a scratch database: the send window's reaction to a
// new text, then the opening of the sends view. Both measurements share one open database, and the
// second wipes the queue the first reads, so their order matters. Each baseline handles the same
// rows, in a plain loop in this process or in the sqlite3 shell. Prices must be in program state
// before the first measurement copies them.
constexpr int Rows = 100000;

// Names all differ while Variable1 takes only 50 values, so the two placeholders yield 100,000
// against 50 distinct texts. Phone prefixes cycle from 693 to 699: row 12 gets 3 + 12 % 7 = 8,
// hence +306980000012.
void fillQueue(Database &db)
{
    Transaction work(db);
    for (int i = 0; i < Rows; ++i) {
        db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, Variable1) "
                                  "VALUES (?, 0, ?, ?, FALSE, ?)"),
                   {QDate(2026, 3, 1), QStringLiteral("Πελάτης %1").arg(i),
                    QStringLiteral("+3069%1%2").arg(3 + i % 7).arg(i, 7, 10, QLatin1Char('0')),
                    QString::number(i % 50)});
    }
    work.commit();
}

// The plainest estimate: every row personalised and counted, its operator's price looked up.
double bareEstimate(const QList<costestimate::Recipient> &rows, const QString &text, const costestimate::Prices &prices)
{
    double cost = 0;
    for (const costestimate::Recipient &r : rows) {
        const int sms =
            messagetext::count(messagetext::personalise(text, r.name, r.variable1, r.variable2, r.variable3)).messages;
        cost += sms * prices.of(operatorOf(r.phone));
    }
    return cost;
}

void measureCostEstimate(Database &db)
{
    auto *window = new Form2;
    window->show();
    // Pending show and paint events are handled here so that they do not land in the first timed
    // change.
    QApplication::processEvents();
    // Read before any timing, so the bare loop is charged for no query.
    const QList<costestimate::Recipient> rows = costestimate::queuedRecipients(db);
    const costestimate::Prices prices = costestimate::Prices::current();

    struct Case
    {
        const char *what;
        QString text;
    };
    const Case cases[] = {
        {"cost estimate after a text change, 100000 queued rows, name placeholder",
         QStringLiteral("Γεια σου |ΟΝΟΜΑ|, έκπτωση 20% σε όλα τα είδη ως την Κυριακή")},
        {"cost estimate after a text change, 100000 queued rows, variable placeholder",
         QStringLiteral("Έκπτωση |ΜΕΤΑΒΛΗΤΗ1|% σε όλα τα είδη ως την Κυριακή")},
        {"cost estimate after a text change, 100000 queued rows, no placeholder",
         QStringLiteral("Έκπτωση 20% σε όλα τα είδη ως την Κυριακή")},
    };
    for (const Case &c : cases) {
        // Twice: the first text of a placeholder set groups the queue, later ones reuse it.
        const double first = bench::seconds([&] { window->Text2->setText(c.text); });
        // The added mark makes this a real change while the placeholder set stays the same.
        const double again = bench::seconds([&] { window->Text2->setText(c.text + QStringLiteral("!")); });
        // A volatile store keeps the compiler from dropping the timed loop's result.
        volatile double sink = 0;
        const double baseline = bench::seconds([&] { sink = bareEstimate(rows, c.text, prices); });
        bench::timeFigure(c.what, std::max(first, again), baseline, 0.5);
    }
    delete window;
}

void fillSentLog(Database &db)
{
    db.execute(QStringLiteral("delete * from messages"));
    constexpr int Sends = 200;
    // Delivered stands twice among the five entries and the index s + i walks them evenly, so the
    // 500 rows of a send split into 200 Delivered and 100 of each other status: four groups per
    // send.
    const QStringList statuses = {QStringLiteral("Delivered"), QStringLiteral("Failed"), QStringLiteral("Sent"),
                                  QStringLiteral("Unknown"), QStringLiteral("Delivered")};
    Transaction work(db);
    for (int s = 0; s < Sends; ++s) {
        // Five sends share a day: s = 0 to 4 fall on 21 December, and s = 199 goes back 39 days to
        // 12 November.
        const std::optional<qint64> id =
            sendlog::startSend(db, QDateTime(QDate(2026, 12, 21).addDays(-s / 5), QTime(9, 0)),
                               QStringLiteral("SHOP"), QStringLiteral("Έκπτωση %1% σε όλα τα είδη").arg(s));
        for (int i = 0; i < Rows / Sends; ++i)
            db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, "
                                      "Status, SendID) VALUES (?, ?, ?, 'x', TRUE, ?, ?, ?)"),
                       {QDate(2026, 12, 1), QStringLiteral("Πελάτης"), QStringLiteral("+306971234567"),
                        QString::number(i), statuses.at((s + i) % statuses.size()), *id});
    }
    // The shell reads the same file through its own connection, so the rows must be committed
    // before the baseline runs.
    work.commit();
}

void measureSendsView(Database &db)
{
    fillSentLog(db);
    reports::ReportStore store;
    // The window is local to the timed block, so its construction, a forced paint of the list and
    // its destruction all count.
    const double program = bench::seconds([&] {
        SendsWindow window(store);
        window.show();
        window.sendList->viewport()->repaint();
        QApplication::processEvents();
    });
    const double baseline = bench::sqliteShellSeconds(
        db.path(), "SELECT SendID, Status, COUNT(*) FROM MESSAGES WHERE SENTED=1 AND SendID IS NOT NULL GROUP BY "
                   "SendID, Status;\nSELECT SendID, SendTime, SMSFrom, MESSAGE FROM sends ORDER BY SendID DESC;\n");
    bench::timeFigure("sends view open, sent log of 100000 rows in 200 sends", program, baseline, 1.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    bench::useScratchFolders(home);
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    schema::ensureDefaultDatabase();
    schema::runStartUpUpgrade();
    Database db(folders::defaultDatabase());
    state::PriceCosmote = 0.031f;
    state::PriceWind = 0.035f;
    state::PriceVodafone = 0.04f; // Q and the numbers of no operator at the highest price
    fillQueue(db);
    measureCostEstimate(db);
    measureSendsView(db);
    bench::memoryFigure("bench_send_preview");
    return 0;
}
