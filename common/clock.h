#pragma once

#include <QDateTime>

namespace orv {

// The program's notion of "now". Tests replace it to put time under their control
// (send-window clock, scheduled moments, name days).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    static const Clock &instance();
    // Takes ownership; nullptr restores the system clock.
    static void install(Clock *clock);

    static QDateTime currentDateTime() { return instance().now(); }
    static QDate currentDate() { return instance().now().date(); }
};

// A clock that stands still until told to move.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &at) : m_at(at) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }
    void advance(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
};

} // namespace orv
