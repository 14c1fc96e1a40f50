#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace orv {

// The hourglass over the program while some work lasts, restored whichever way the work ends;
// a message box shown in between gets the normal pointer through Pause. Does nothing where no
// GUI runs (command-line tools, benchmarks).
class WaitCursor final
{
public:
    WaitCursor() { set(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    Q_DISABLE_COPY_MOVE(WaitCursor)

    // The normal pointer for its lifetime, inside a WaitCursor.
    class Pause final
    {
    public:
        Pause() { set(Qt::ArrowCursor); }
        ~Pause() { restore(); }
        Q_DISABLE_COPY_MOVE(Pause)
    };

private:
    static bool hasGui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }
    static void set(Qt::CursorShape shape)
    {
        if (hasGui())
            QGuiApplication::setOverrideCursor(shape);
    }
    static void restore()
    {
        if (hasGui())
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace orv
