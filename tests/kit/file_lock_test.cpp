/*
 * Checks that a held lock refuses a second taker in the same process and in a forked child, and
 * that releasing it lets both in again.
 */
#include "kit/fs/file_lock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velumo::kit;

namespace {

// Tries the lock from a child process: 0 when it was taken there, 1 when it was refused.
int tryInChild(const QString& path)
{
    const pid_t child = ::fork();
    // _exit ends the child here, so it neither returns into the test nor runs exit handlers
    // inherited from the parent.
    if (child == 0)
        ::_exit(FileLock::tryAcquire(path) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

} // namespace

TEST(FileLock, ExclusiveWithinAndAcrossProcessesUntilReleased)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/nested/index.db.lock");
    auto held = FileLock::tryAcquire(path);
    ASSERT_TRUE(held);
    EXPECT_FALSE(FileLock::tryAcquire(path));
    EXPECT_EQ(tryInChild(path), 1);

    held->release();
    // Releasing twice must do no harm.
    held->release();
    EXPECT_EQ(tryInChild(path), 0);
    EXPECT_TRUE(FileLock::tryAcquire(path));
    // The lock file outlives the release.
    EXPECT_TRUE(QFileInfo::exists(path));
}
