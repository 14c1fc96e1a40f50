#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace orv {

// Work that a worker thread hands to the thread of its job: post() from any thread, and the
// closures run there, in the order posted. The hand-over goes through a std::mutex rather than
// through the closures of Qt's event queue alone, so that ThreadSanitizer sees it (Qt is not built
// with it and its own locks are invisible to it).
class ThreadMailbox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadMailbox)

public:
    explicit ThreadMailbox(QObject *parent) : QObject(parent) {}

    void post(std::function<void()> work);

private:
    Q_INVOKABLE void deliver();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
    bool m_wakePending = false;
};

} // namespace orv
