#pragma once
// Runs a task to its end in a nested event loop and gives its result, rethrowing its failure.

#include <QCoroTask>
#include <exception>

namespace velumo::test {

template<typename T>
T waitTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    auto guarded = [&]() -> QCoro::Task<T> {
        try {
            co_return co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        co_return T();
    };
    T result = QCoro::waitFor(guarded());
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

inline void waitTask(QCoro::Task<void> task)
{
    std::exception_ptr failure;
    auto guarded = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace velumo::test
