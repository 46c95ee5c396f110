#pragma once
// FolderPresence: whether folders exist, asked off the UI thread, so that a folder on a dead network
// mount (where the check itself can hang for minutes) never freezes the window. Checks run on a pool of
// their own, so a hung check cannot starve the application's other background work. UI thread only.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace velumo {

class FolderPresence : public QObject {
    Q_OBJECT
public:
    // `exists` answers for one path on a pool thread (a folder check by default; tests give a slow one).
    explicit FolderPresence(QObject* parent = nullptr, std::function<bool(const QString&)> exists = {});
    ~FolderPresence() override;

    // Starts a check of each path not checked or being checked yet; `answered` fires as answers arrive.
    void check(const QStringList& paths);
    // Forgets every answer and checks again on the next check().
    void reset();
    // The answer for a path, or none while it is unknown.
    std::optional<bool> known(const QString& path) const;
    // The answer for a path, waiting for a running (or new) check at most `wait`; none when it did not come.
    QCoro::Task<std::optional<bool>> ask(QString path, std::chrono::milliseconds wait);

Q_SIGNALS:
    // The answer for `path` has arrived.
    void answered(const QString& path);

private:
    std::function<bool(const QString&)> m_exists;
    std::unique_ptr<QThreadPool> m_pool;
    QHash<QString, std::optional<bool>> m_answers;   // present: checked or being checked
    quint64 m_generation = 0;
};

} // namespace velumo
