// The program's send run without its window: sends the queue of the data folder's database to
// the gateway host given as the first argument, answering every question with its default. A
// second argument "yes" or "no" declines the test message and answers the question about rows
// left in flight. The kill test starts it, kills it half-way and starts it again; the two-desk test
// starts two at once on one queue on the database server the settings choose.
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/schema.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: send_run_driver HOST:PORT [yes|no]\n");
        return 2;
    }
    orv::ScriptedDialogs *dialogs = orv::ScriptedDialogs::install();
    orv::fault::prepareAccount();
    orv::schema::applyDatabaseChoice();
    orv::state::GatewayHost = QString::fromLocal8Bit(argv[1]);
    orv::Database db(orv::sendqueue::databasePath());
    if (!db.isOpen())
        return 1;
    if (argc == 3) {
        if (orv::sendqueue::count(db) > orv::SendRun::TestMessageThreshold)
            dialogs->answer(orv::Dialogs::Answer::No); // no test message
        dialogs->answer(qstrcmp(argv[2], "yes") == 0 ? orv::Dialogs::Answer::Yes : orv::Dialogs::Answer::No);
    }
    orv::SendRun run(db);
    // As long as the run takes: four desks on 10,000 rows at 50 ms take two minutes and more.
    orv::testing::runToEnd(run, orv::fault::runInputs(), 30 * 60 * 1000);
    std::printf("left %d\n", orv::sendqueue::count(db));
    for (const orv::ScriptedDialogs::Shown &shown : dialogs->shown()) // what a user would have read
        std::printf("shown: %s\n", qPrintable(shown.message.text));
    return 0;
}
