#pragma once
// runGuarded: runs one step of an event handler so that no failure leaves it into Qt's event loop (which
// cannot carry an exception). A failure is logged as "<owner>: <what> failed: <reason>" and the step ends.

#include <functional>

namespace velumo::kit {

void runGuarded(const char* owner, const char* what, const std::function<void()>& step);

} // namespace velumo::kit
