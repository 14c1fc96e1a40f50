// Started by bench_startup: the program's own start (runProgram, as main.cpp does) or, with
// --browser URL, a bare Qt window holding a QWebEngineView that opens URL, the way the main
// window holds its browser. Prints "shown" once the first window of its kind has been shown and
// painted, then "loaded <MB> <processes>" once its browser has loaded the page: the peak
// resident sets of this process and of every process under it (the browser's helpers) added
// up. Then it ends at once.
#include "app/shell/startup.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Peak resident set of every process in the tree under this one, this one included, in MB.
void printTreeMemoryAndEnd()
{
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
    }
    double totalMb = 0;
    int processes = 0;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 ancestor = it.key();
        while (ancestor > 1 && ancestor != getpid())
            ancestor = parents.value(ancestor, 0);
        if (ancestor != getpid())
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(it.key()));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &statusLine : status.readAll().split('\n')) {
            if (statusLine.startsWith("VmHWM:")) {
                totalMb += statusLine.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
                ++processes;
            }
        }
    }
    std::printf("loaded %.1f %d\n", totalMb, processes);
    std::fflush(stdout);
    std::_Exit(0);
}

class ShownWatcher final : public QObject
{
public:
    explicit ShownWatcher(const char *className) : m_className(className) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!m_shown && event->type() == QEvent::Show && object->isWidgetType() && object->inherits(m_className) &&
            static_cast<QWidget *>(object)->isWindow()) {
            m_shown = true;
            auto *browser = object->findChild<QWebEngineView *>();
            if (!browser) {
                std::fprintf(stderr, "startup_probe: the window holds no browser\n");
                std::_Exit(1);
            }
            connect(browser, &QWebEngineView::loadFinished, this, [] { printTreeMemoryAndEnd(); });
            // One more turn of the event loop paints the window.
            QTimer::singleShot(0, [] {
                std::printf("shown\n");
                std::fflush(stdout);
            });
            QTimer::singleShot(60000, [] {
                std::fprintf(stderr, "startup_probe: the page did not load\n");
                std::_Exit(1);
            });
        }
        return false;
    }

private:
    const char *m_className;
    bool m_shown = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool bare = argc > 2 && std::strcmp(argv[1], "--browser") == 0;
    QApplication app(argc, argv);
    ShownWatcher watcher(bare ? "QWidget" : "orv::frmTaskPanel");
    app.installEventFilter(&watcher);
    if (bare) {
        // As the main window does: the browser's sandbox cannot run for the superuser.
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
        QWidget window;
        window.resize(944, 674);
        QWebEngineProfile profile; // off the record, like the main window's
        auto *view = new QWebEngineView(&window);
        view->setPage(new QWebEnginePage(&profile, view));
        view->setGeometry(203, 220, 739, 424);
        view->setUrl(QUrl(QString::fromUtf8(argv[2])));
        window.show();
        const int code = app.exec();
        delete view; // the page must go before its profile
        return code;
    }
    // Nothing may wait for an answer: a box would stop the start it is measuring.
    orv::ScriptedDialogs *dialogs = orv::ScriptedDialogs::install();
    const int code = orv::runProgram(app);
    std::fprintf(stderr, "startup_probe: the program ended before its main window was shown; boxes: %s\n",
                 qPrintable(dialogs->messageTexts().join(QStringLiteral(" | "))));
    return code == 0 ? 1 : code;
}
