#pragma once

class QApplication;
class QWidget;

namespace orv {

// Starts the program: checks the settings and the data folder, upgrades the database and
// opens the first window. Returns the process exit code.
int runProgram(QApplication &app);

namespace startup {

// Makes the default database ready for the program (schema::prepareDefaultDatabase()) and shows
// what it had to tell, one box after the other; the last box of a database that cannot be used
// says that the program ends. The process exit code: not 0 when the program must end.
int prepareDefaultDatabase(QWidget *parent = nullptr);

} // namespace startup

} // namespace orv
