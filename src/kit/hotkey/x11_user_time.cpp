/*
 * Records the timestamp as both Qt's app time and its app user time, on X11 only.
 */
#include "kit/hotkey/x11_user_time_p.h"

#include <QX11Info>

namespace velumo::kit::x11 {

void setUserTime(std::uint32_t time)
{
    if (!QX11Info::isPlatformX11())
        return;
    QX11Info::setAppTime(time);
    QX11Info::setAppUserTime(time);
}

} // namespace velumo::kit::x11
