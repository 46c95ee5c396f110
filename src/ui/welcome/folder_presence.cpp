/*
 * Runs folder checks on a small private thread pool and brings each answer back to the UI thread
 * through the event loop. The answer table holds an empty entry while a check runs, which keeps a
 * path from being queued twice. A generation number ties each answer to the table it was asked
 * for.
 */
#include "ui/welcome/folder_presence.h"

#include "kit/async/completer.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace velumo {

FolderPresence::FolderPresence(QObject* parent, std::function<bool(const QString&)> exists)
    : QObject(parent), m_exists(std::move(exists)), m_pool(std::make_unique<QThreadPool>())
{
    if (!m_exists)
        m_exists = [](const QString& path) { return QFileInfo(path).isDir(); };
    m_pool->setMaxThreadCount(2);
    m_pool->setExpiryTimeout(5000);
}

FolderPresence::~FolderPresence()
{
    // A check hung on a dead mount must not hold up closing the window: the pool is left to finish on its
    // own (its threads only touch the copies they were given).
    m_pool->clear();
    // QThreadPool's destructor waits for its running threads, so it is called only when none is
    // active.
    QThreadPool* pool = m_pool.release();
    if (pool->activeThreadCount() == 0)
        delete pool;
}

void FolderPresence::check(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (m_answers.contains(path))
            continue;
        m_answers.insert(path, std::nullopt);
        QPointer<FolderPresence> self = this;
        // An answer asked for in generation 0 is dropped if reset() has made it 1 meanwhile.
        const quint64 generation = m_generation;
        auto exists = m_exists;
        QtConcurrent::run(m_pool.get(), [self, generation, exists, path] {
            const bool present = exists(path);
            // Posted to the application object, since this one may be gone; `self` is looked at
            // only on the UI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, path, present] {
                    if (!self || self->m_generation != generation)
                        return;
                    self->m_answers.insert(path, present);
                    Q_EMIT self->answered(path);
                },
                Qt::QueuedConnection);
        });
    }
}

void FolderPresence::reset()
{
    ++m_generation;
    m_answers.clear();
}

std::optional<bool> FolderPresence::known(const QString& path) const
{
    return m_answers.value(path, std::nullopt);
}

QCoro::Task<std::optional<bool>> FolderPresence::ask(QString path, std::chrono::milliseconds wait)
{
    if (const std::optional<bool> answer = known(path))
        co_return answer;
    check({path});
    QPointer<FolderPresence> self = this;
    kit::Completer<bool> done;
    // Connecting after check() misses nothing, as answers arrive through the event loop.
    const QMetaObject::Connection answered =
        connect(this, &FolderPresence::answered, this, [done, path](const QString& which) mutable {
            if (which == path)
                done.complete(true);
        });
    // QPointers are cleared before destroyed fires, so the resumed coroutine sees a null `self`.
    connect(this, &QObject::destroyed, [done]() mutable { done.complete(false); });
    QTimer::singleShot(wait, this, [done]() mutable { done.complete(false); });
    co_await done;
    if (!self)
        co_return std::nullopt;
    disconnect(answered);
    co_return known(path);
}

} // namespace velumo
