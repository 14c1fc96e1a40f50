// Started by bench_startup: the program's own start (runProgram, as main.cpp does) or, with
// --empty, a bare Qt application showing an empty window. Prints "shown <peak RSS in MB>" once
// the first window of its kind has been shown and painted, then ends at once.
#include "app/shell/startup.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

class ShownWatcher final : public QObject
{
public:
    explicit ShownWatcher(const char *className) : m_className(className) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType() && object->inherits(m_className) &&
            static_cast<QWidget *>(object)->isWindow()) {
            // One more turn of the event loop paints the window.
            QTimer::singleShot(0, [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("shown %.1f\n", double(usage.ru_maxrss) / 1024.0);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    const char *m_className;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication app(argc, argv);
    ShownWatcher watcher(empty ? "QWidget" : "orv::frmTaskPanel");
    app.installEventFilter(&watcher);
    if (empty) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        return app.exec();
    }
    // Nothing may wait for an answer: a box would stop the start it is measuring.
    orv::ScriptedDialogs *dialogs = orv::ScriptedDialogs::install();
    const int code = orv::runProgram(app);
    std::fprintf(stderr, "startup_probe: the program ended before its main window was shown; boxes: %s\n",
                 qPrintable(dialogs->messageTexts().join(QStringLiteral(" | "))));
    return code == 0 ? 1 : code;
}
