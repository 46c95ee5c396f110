#include "host/single_instance.h"

#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velumo::host::SingleInstance;

namespace {

// Lets the event loop run until the spy has `count` signals (velumo::test::spinUntil).
void runUntil(QSignalSpy& spy, int count)
{
    velumo::test::spinUntil([&] { return spy.count() >= count; });
}

} // namespace

TEST(SingleInstance, ASecondLaunchActivatesTheRunningOneAndOtherMessagesAreDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    EXPECT_FALSE(SingleInstance::activateRunning(path)) << "nobody listens yet";
    SingleInstance running;
    ASSERT_TRUE(running.listen(path));
    QSignalSpy activations(&running, &SingleInstance::activateRequested);

    QLocalSocket other;
    other.connectToServer(path);
    ASSERT_TRUE(other.waitForConnected(1000));
    other.write("open /etc/passwd");
    other.flush();
    // The running instance drops the connection as soon as it has read a message that is not "activate".
    QSignalSpy dropped(&other, &QLocalSocket::disconnected);
    runUntil(dropped, 1);
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(activations.count(), 0);

    // The second launch blocks while it talks; the running instance answers on its own event loop.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = SingleInstance::activateRunning(path); });
    runUntil(activations, 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, TakesOverASocketLeftBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    {
        SingleInstance crashed;
        ASSERT_TRUE(crashed.listen(path));
    }
    SingleInstance next;
    EXPECT_TRUE(next.listen(path));
}

TEST(SingleInstance, TheSocketLivesInAPrivateFolder)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString path = SingleInstance::socketPath();
    EXPECT_EQ(path, runtime.filePath(QStringLiteral("velumo/instance")));
    EXPECT_EQ(int(QFileInfo(runtime.filePath(QStringLiteral("velumo"))).permissions() & 0x0077), 0);

    QTemporaryDir other;
    QDir(runtime.path()).rmdir(QStringLiteral("velumo"));
    QFile::link(other.path(), runtime.filePath(QStringLiteral("velumo")));
    EXPECT_TRUE(SingleInstance::socketPath().isEmpty()) << "a link is not a private folder";
    qputenv("XDG_RUNTIME_DIR", saved);
}
