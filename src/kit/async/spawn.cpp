/*
 * Wraps the task in a coroutine of its own, whose frame holds the task and the handler until the
 * task has ended.
 */
#include "kit/async/spawn.h"

#include "kit/error.h"

#include <QtDebug>

namespace velumo::kit {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, ErrorHandler onError)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning().noquote() << "background task failed:" << describeException(error);
        if (onError)
            onError(error);
    } catch (...) {
        // The handler takes a std::exception, so anything else thrown reaches the log alone.
        qWarning() << "background task failed with an unknown error";
    }
}

} // namespace

void spawn(QCoro::Task<> task, ErrorHandler onError)
{
    guarded(std::move(task), std::move(onError));
}

} // namespace velumo::kit
