#pragma once

class QApplication;

namespace orv {

// Starts the program: checks the settings and the data folder, upgrades the database and
// opens the first window. Returns the process exit code.
int runProgram(QApplication &app);

} // namespace orv
