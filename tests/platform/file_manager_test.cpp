#include "platform/file_manager.h"

#include "support/spin_until.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

namespace velumo {
namespace {

// Receives the URLs QDesktopServices would hand to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

TEST(FileManager, PathsGoOutAsFileUrlsOnly)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    openFolderInFileManager(QStringLiteral("/home/u/-rf notes"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QStringLiteral("/home/u/-rf notes")));
    EXPECT_EQ(recorder.urls[0].scheme(), QStringLiteral("file"));

    // Without a file manager on the session bus (as here), revealing opens the parent folder.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    revealInFileManager(QStringLiteral("/home/u/--help.md"));
    test::spinUntil([&] { return recorder.urls.size() >= 2; });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(QStringLiteral("/home/u")));
}

} // namespace
} // namespace velumo

#include "file_manager_test.moc"
