#pragma once
// Qt's record of the user's latest input time on X11, set from input this process reads on a connection of
// its own (the hotkey's). Kept apart from the rest of the library (its own object library) so that only this
// file is compiled with QtX11Extras.

#include <cstdint>

namespace velumo::kit::x11 {

// Makes `time` (an X server timestamp) the time of the user's latest action as Qt knows it, so that windows
// it shows or activates next carry that time. Does nothing where Qt does not run on X11.
void setUserTime(std::uint32_t time);

} // namespace velumo::kit::x11
