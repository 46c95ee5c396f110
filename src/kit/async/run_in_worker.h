#pragma once
// Runs a function in a short-lived background worker and awaits it on the calling thread. QFuture carries
// no exception: a failure travels back as an exception_ptr and is thrown again in the awaiting coroutine.
//
// runInWorker is a plain function that starts the worker at once; only the waiting is a coroutine, whose
// frame holds nothing but the future. Callers name the task before awaiting it (auto task = …;
// co_await std::move(task)): g++ 12 destroys temporaries of a co_await expression twice.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent>
#include <exception>
#include <optional>
#include <type_traits>

namespace velumo::kit {

template <typename Result>
struct WorkerOutcome {
    std::optional<Result> value;
    std::exception_ptr error;
};

template <typename Result>
QCoro::Task<Result> awaitWorker(QFuture<WorkerOutcome<Result>> future)
{
    WorkerOutcome<Result> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInWorker(Work work)
{
    using Result = std::invoke_result_t<Work>;
    return awaitWorker<Result>(QtConcurrent::run([work = std::move(work)]() {
        WorkerOutcome<Result> outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    }));
}

} // namespace velumo::kit
