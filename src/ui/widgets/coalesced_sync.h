#pragma once
// A screen's sync run once on the next event-loop turn, however often it is asked for before then, so a burst
// of controller notifications costs one pass over the controller. UI thread only.

#include <functional>

class QObject;

namespace velumo {

class CoalescedSync {
public:
    // `owner` is the object whose life bounds the queued call (the screen holding this member).
    CoalescedSync(QObject* owner, std::function<void()> sync) : m_owner(owner), m_sync(std::move(sync)) {}

    void request();

private:
    QObject* m_owner;
    std::function<void()> m_sync;
    bool m_queued = false;
};

} // namespace velumo
