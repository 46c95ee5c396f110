#pragma once
// Runs a nested event loop until a task has finished, and gives its result or rethrows its failure.
// For tests, tools and the few synchronous edges of the program; never call it from inside a coroutine.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws; this one does.)

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

namespace velumo::kit {

template <typename T>
T waitFor(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [](QCoro::Task<T> task, QEventLoop& loop, bool& finished, std::exception_ptr& error,
                  auto& result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    run(std::move(task), loop, finished, error, result);
    if (!finished)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace velumo::kit
