#pragma once
// A scheduler whose time moves only when a test says so.

#include "kit/async/manual_scheduler.h"

namespace velumo::test {

using kit::ManualScheduler;

} // namespace velumo::test
