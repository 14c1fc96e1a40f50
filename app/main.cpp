/*
 * Calls prepare() before QApplication exists; runProgram's result is the exit code.
 */
#include "app/shell/browser_engine.h"
#include "app/shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    orv::browser_engine::prepare();
    QApplication app(argc, argv);
    return orv::runProgram(app);
}
