#pragma once
// A workspace controller over libraries in temporary folders, counting its notifications.

#include "workspace/workspace_controller.h"

#include "kit/async/wait_for.h"
#include "library/session/library_session.h"
#include "support/null_system_trash.h"
#include "support/spin_until.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo::test {

struct ControllerFixture : ::testing::Test {
    QTemporaryDir appData;
    QTemporaryDir libraries;
    std::unique_ptr<WorkspaceController> controller;
    int notifications = 0;

    ControllerFixture() { makeController(); }

    ~ControllerFixture() override
    {
        if (controller && controller->session())
            kit::waitFor(controller->closeLibrary(false));
    }

    void makeController()
    {
        controller = std::make_unique<WorkspaceController>(AppEnv{appData.path(), std::make_shared<NullSystemTrash>()});
        QObject::connect(controller.get(), &WorkspaceController::changed, [this] { ++notifications; });
    }

    // A folder below the temporary folder, created when missing.
    QString folder(const QString& name)
    {
        const QString path = QDir(libraries.path()).filePath(name);
        QDir().mkpath(path);
        return QFileInfo(path).canonicalFilePath();
    }

    QString root() const { return controller->session()->library().store().root(); }
    Library& library() const { return controller->session()->library(); }
    QString file(const QString& relative) const { return QDir(root()).filePath(relative); }
    QString idAt(const QString& path) const { return library().pageByPath(path).value().id(); }

    // Opens a library in `name`, with the given files written first, and waits until the controller has
    // taken in the first synchronisation.
    void openWith(const QString& name, const QList<std::pair<QString, QByteArray>>& files = {})
    {
        const QString dir = folder(name);
        for (const auto& [path, bytes] : files)
            writeFile(QDir(dir).filePath(path), bytes);
        ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir))) << errorText().toStdString();
        settle();
    }

    // Lets the session forward pending events and the controller finish the refreshes they start: runs the
    // event loop until the session's queue is done and no notification came for 250 ms (at most 30 seconds: a
    // loaded machine is slow). The watcher flushes 100 ms after its last hint, and the refreshes wait for index
    // queries.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer quiet;
        quiet.start();
        int seen = notifications;
        while (timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (notifications != seen) {
                seen = notifications;
                quiet.restart();
            }
            const bool queueDone = !controller->session() || controller->session()->queue().isFinished();
            if (queueDone && quiet.elapsed() >= 250)
                break;
        }
    }

    // Runs the event loop until `done` holds (test::spinUntil), then settles; answers whether it holds.
    template <typename Predicate>
    bool waitUntil(Predicate done)
    {
        test::spinUntil(done);
        settle();
        return done();
    }

    // Notifications since the last call.
    int takeNotifications() { return std::exchange(notifications, 0); }

    QString errorText() const
    {
        if (!controller->error())
            return QStringLiteral("(no failure)");
        try {
            std::rethrow_exception(controller->error());
        } catch (const std::exception& error) {
            return kit::describeException(error);
        }
    }
};

} // namespace velumo::test
