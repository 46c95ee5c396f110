/*
 * Runs a directory watcher on a real temporary folder and checks which paths it reports and how
 * many folders it watches. A helper builds the tree, connects to the hints and starts the watcher.
 * The tests then change files on disk and spin until the expected hint, folder count or end signal
 * turns up, since reports arrive asynchronously.
 */
#include "kit/fs/directory_watcher.h"

#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo::kit;
using velumo::test::spinUntil;

namespace {

struct WatchedFolder {
    // Comes before root, whose initialiser already needs the path of the temporary folder.
    QTemporaryDir dir;
    // The watched root is a subfolder, so a test can delete it while the temporary folder around
    // it remains.
    QString root = dir.path() + QStringLiteral("/lib");
    std::unique_ptr<DirectoryWatcher> watcher;
    QStringList hints;

    WatchedFolder()
    {
        QDir().mkpath(root + QStringLiteral("/.velumo/pages"));
        // The file exists before the watcher starts, so a later write to it is a change and not a
        // creation.
        writeFile(QStringLiteral("page.md"), "old");
        watcher = std::make_unique<DirectoryWatcher>(root);
        // Hints are stored relative to the root: with root "/t/lib", "/t/lib/a/b" becomes "a/b".
        // Connecting before start() keeps early hints from being missed.
        QObject::connect(watcher.get(), &DirectoryWatcher::hint,
                         [this](const QString& path) { hints << path.mid(root.size() + 1); });
        watcher->start();
    }

    // The default mode empties an existing file, while Append keeps its contents. The file is
    // closed on return, so the bytes are written by then.
    void writeFile(const QString& rel, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(root + QLatin1Char('/') + rel);
        ASSERT_TRUE(file.open(mode));
        file.write(bytes);
    }
};

} // namespace

TEST(DirectoryWatcher, FollowsNestedCreationAndInPlaceWrites)
{
    WatchedFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.root + QStringLiteral("/a/b")));
    ASSERT_TRUE(spinUntil([&] { return folder.hints.contains(QStringLiteral("a")); }));
    // The new subtree is watched before its hint arrives, so a file written into it now is reported.
    folder.writeFile(QStringLiteral("a/b/new.md"), "x");
    EXPECT_TRUE(spinUntil([&] { return folder.hints.contains(QStringLiteral("a/b/new.md")); }));

    // Only hints that follow the append may satisfy the wait below.
    folder.hints.clear();
    folder.writeFile(QStringLiteral("page.md"), "more", QIODevice::Append);
    EXPECT_TRUE(spinUntil([&] { return folder.hints.contains(QStringLiteral("page.md")); }));
}

TEST(DirectoryWatcher, IgnoresHiddenFoldersAndDropsRemovedSubtrees)
{
    WatchedFolder folder;
    const int watchedAtStart = folder.watcher->watchedFolders();
    EXPECT_EQ(watchedAtStart, 1) << "only the root; .velumo is never watched";
    folder.writeFile(QStringLiteral(".velumo/pages/x.json"), "{}");
    QDir().mkpath(folder.root + QStringLiteral("/gone/deep"));
    // The root, "gone" and "gone/deep" make three; after the removal the root alone is left.
    ASSERT_TRUE(spinUntil([&] { return folder.watcher->watchedFolders() == 3; }));
    ASSERT_TRUE(QDir(folder.root + QStringLiteral("/gone")).removeRecursively());
    EXPECT_TRUE(spinUntil([&] { return folder.watcher->watchedFolders() == 1; }));
    // The trailing slash limits the check to paths inside the hidden folder.
    for (const QString& hint : folder.hints)
        EXPECT_FALSE(hint.startsWith(QStringLiteral(".velumo/"))) << hint.toStdString();
}

TEST(DirectoryWatcher, EndsWhenTheRootGoesAway)
{
    WatchedFolder folder;
    // Created before the removal so that the signal cannot be missed.
    QSignalSpy ended(folder.watcher.get(), &DirectoryWatcher::ended);
    ASSERT_TRUE(QDir(folder.root).removeRecursively());
    EXPECT_TRUE(spinUntil([&] { return ended.count() == 1; }));
    EXPECT_FALSE(folder.watcher->isRunning());
}
