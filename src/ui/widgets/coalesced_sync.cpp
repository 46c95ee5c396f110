/*
 * Queues one sync at a time, with a flag to drop repeats.
 */
#include "ui/widgets/coalesced_sync.h"

#include <QMetaObject>
#include <QObject>

namespace velumo {

void CoalescedSync::request()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        m_owner,
        [this] {
            // Cleared first, so a request made during the sync queues another.
            m_queued = false;
            m_sync();
        },
        Qt::QueuedConnection);
}

} // namespace velumo
