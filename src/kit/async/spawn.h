#pragma once
// Starting asynchronous work that nobody awaits. A started task runs to its end even when its Task object
// is gone; spawn makes sure its failure is seen instead of being dropped: it is logged with qWarning and
// handed to `onError` when one is given. No exception leaves spawn into the event loop.

#include <QCoro/QCoroTask>
#include <functional>
#include <exception>

namespace velumo::kit {

using ErrorHandler = std::function<void(const std::exception& error)>;

void spawn(QCoro::Task<> task, ErrorHandler onError = {});

} // namespace velumo::kit
