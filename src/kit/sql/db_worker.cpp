/*
 * Runs queued tasks on one thread that opens the database on first need. Callers add tasks under
 * the mutex and wake loop(), which takes them from the front; closing and discarding are queued
 * too, so they keep their place among the jobs.
 */
#include "kit/sql/db_worker.h"

namespace velumo::kit::sql {

// m_thread is declared last, so the queue, mutex and flag exist before loop() uses them.
DbWorker::DbWorker(Connect connect, DiscardDamaged discardDamaged)
    : m_connect(std::move(connect)), m_discardDamaged(std::move(discardDamaged)), m_thread([this] { loop(); })
{
}

DbWorker::~DbWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QFuture<void> DbWorker::close()
{
    auto promise = std::make_shared<QFutureInterface<void>>();
    promise->reportStarted();
    post([this, promise] {
        m_db.reset();
        promise->reportFinished();
    });
    return promise->future();
}

QFuture<void> DbWorker::discardDamaged(const SqlException& damage)
{
    auto promise = std::make_shared<QFutureInterface<void>>();
    promise->reportStarted();
    post([this, promise, damage] {
        m_db.reset();
        try {
            if (m_discardDamaged)
                m_discardDamaged(damage);
        } catch (...) {
            promise->reportException(CarriedException(std::current_exception()));
        }
        promise->reportFinished();
    });
    return promise->future();
}

void DbWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void DbWorker::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // An empty queue here means stopping; tasks still queued are run first.
            if (m_tasks.empty()) {
                m_db.reset();
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the lock, so other threads, and the task itself, can post meanwhile.
        task();
    }
}

Database& DbWorker::connection()
{
    if (!m_db)
        m_db = m_connect();
    return *m_db;
}

void DbWorker::runOnConnection(const std::function<void(Database&)>& body)
{
    try {
        body(connection());
        return;
    } catch (const SqlException& error) {
        if (!m_discardDamaged || !error.isDamagedFile())
            throw;
        // The job's statements and transaction are gone by now, so the connection can close.
        m_db.reset();
        m_discardDamaged(error);
    }
    // Outside the try, so a second failure reaches the caller. The same `body` runs again, so
    // whatever the first attempt changed in the job's own state is still there.
    body(connection());
}

} // namespace velumo::kit::sql
