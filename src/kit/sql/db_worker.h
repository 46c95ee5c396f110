#pragma once
// DbWorker: one thread that owns the only connection to one database file and runs jobs on it one at a
// time, in the order they were posted. A job that holds a Transaction for its whole run is therefore seen by
// every other job either completely or not at all.
//
// The connection is made by the `connect` function on the worker thread before the first job runs; when it
// fails, that job fails with its error and the next job tries again.
//
// A worker made with a `discardDamaged` function treats its file as disposable: when connecting or a job
// fails because the file is damaged (SqlException::isDamagedFile), the connection is closed,
// `discardDamaged` moves the file out of the way, and the job runs once more on a new connection (so from
// its beginning, on a new database). A second failure, or a failure of `discardDamaged`, fails the job.
//
// Results come back as QFuture: a coroutine awaits them with co_await (QCoro), a plain worker thread may
// block on them. A job's exception reaches whoever reads the future unchanged (result() or
// waitForFinished() rethrows it).
//
// Destroying the worker lets the posted jobs finish, closes the connection and joins the thread.

#include "kit/sql/database.h"

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace velumo::kit::sql {

// Carries any exception through a QFuture; raise() rethrows the original.
class CarriedException : public QException {
public:
    explicit CarriedException(std::exception_ptr error) : m_error(std::move(error)) {}
    void raise() const override { std::rethrow_exception(m_error); }
    CarriedException* clone() const override { return new CarriedException(*this); }

private:
    std::exception_ptr m_error;
};

class DbWorker {
public:
    using Connect = std::function<std::unique_ptr<Database>()>;
    // Runs on the worker thread with the connection closed; `damage` is the failure that showed it.
    using DiscardDamaged = std::function<void(const SqlException& damage)>;

    explicit DbWorker(Connect connect, DiscardDamaged discardDamaged = {});
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    // Queues `job(Database&)` and answers the future of its result.
    template<typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job, Database&>>
    {
        using Result = std::invoke_result_t<Job, Database&>;
        auto promise = std::make_shared<QFutureInterface<Result>>();
        promise->reportStarted();
        QFuture<Result> future = promise->future();
        post([this, promise, job = std::move(job)]() mutable {
            try {
                runOnConnection([&](Database& db) {
                    if constexpr (std::is_void_v<Result>) {
                        job(db);
                    } else {
                        const Result result = job(db);
                        promise->reportResult(result);
                    }
                });
            } catch (...) {
                promise->reportException(CarriedException(std::current_exception()));
            }
            promise->reportFinished();
        });
        return future;
    }

    // Closes the connection after the jobs posted before; a later job connects again.
    QFuture<void> close();

    // After the jobs posted before: closes the connection and has `discardDamaged` move the file out of the
    // way, for damage found by another connection to the same file. A worker without `discardDamaged` only
    // closes its connection.
    QFuture<void> discardDamaged(const SqlException& damage);

private:
    void post(std::function<void()> task);
    void loop();
    Database& connection();
    // Runs `body` on the connection, once more on a new database when the file turns out damaged.
    void runOnConnection(const std::function<void(Database&)>& body);

    Connect m_connect;
    DiscardDamaged m_discardDamaged;
    std::unique_ptr<Database> m_db; // touched only on the worker thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace velumo::kit::sql
