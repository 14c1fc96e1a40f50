// The program's send run without its window: sends the queue of the data folder's database to
// the gateway host given as the only argument, answering every question with its default.
// The kill test starts it, kills it half-way and starts it again.
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: send_run_driver HOST:PORT\n");
        return 2;
    }
    orv::ScriptedDialogs::install();
    orv::fault::prepareAccount();
    orv::state::GatewayHost = QString::fromLocal8Bit(argv[1]);
    orv::Database db(orv::sendqueue::databasePath());
    if (!db.isOpen())
        return 1;
    orv::SendRun run(db);
    run.run(orv::fault::runInputs());
    std::printf("left %d\n", orv::sendqueue::count(db));
    return 0;
}
