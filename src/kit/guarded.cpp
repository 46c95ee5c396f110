/*
 * Runs a step and turns an exception into a logged warning, with its reason when it derives from
 * std::exception.
 */
#include "kit/guarded.h"

#include <QtGlobal>
#include <exception>

namespace velumo::kit {

void runGuarded(const char* owner, const char* what, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        qWarning("%s: %s failed: %s", owner, what, error.what());
    } catch (...) {
        qWarning("%s: %s failed", owner, what);
    }
}

} // namespace velumo::kit
