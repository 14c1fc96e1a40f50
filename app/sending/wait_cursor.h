#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace orv {

// The hourglass over the program while some work lasts; a message box shown in between gets
// the normal pointer through Pause.
class WaitCursor final
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(WaitCursor)

    // The normal pointer for its lifetime, inside a WaitCursor.
    class Pause final
    {
    public:
        Pause() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
        ~Pause() { QGuiApplication::restoreOverrideCursor(); }
        Q_DISABLE_COPY_MOVE(Pause)
    };
};

} // namespace orv
