#include "common/thread_mailbox.h"

namespace orv {

void ThreadMailbox::post(std::function<void()> work)
{
    // The wake-up is posted under the lock too: the delivery that ends a job (and may delete this
    // mailbox) takes the lock after it, so it never overlaps the posting thread's last access.
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(work));
    if (m_wakePending)
        return;
    m_wakePending = true;
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void ThreadMailbox::deliver()
{
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(m_mutex);
        posted.swap(m_posted);
        m_wakePending = false;
    }
    for (const std::function<void()> &work : posted)
        work();
}

} // namespace orv
