/*
 * Moves files to the trash through the whole path: SystemTrash sends a call from the application's
 * messenger, and host::NativeChannel answers it at the other end. Where a test needs an answer of
 * its own choosing, it puts its own handler on the same channel name. The fixture has to exist
 * before the host and outlive it, since the host is given a pointer to hostEnd.
 */
#include "platform/system_trash.h"

#include "host/native_channel.h"

#include "kit/async/wait_for.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// The application's end and the host's end of the main engine's messenger, with the trash kept in a
// temporary folder so the test never touches the user's trash.
struct TrashFixture {
    QTemporaryDir home;
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    TrashFixture()
    {
        QDir().mkpath(home.path() + QStringLiteral("/data"));
        // On Linux the trash lies under XDG_DATA_HOME, so this moves it into the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        kit::BinaryMessenger::link(appEnd, hostEnd);
    }
};

QString errorText(const SystemTrash& trash, const QString& path)
{
    try {
        velumo::kit::waitFor(trash.moveToTrash(path));
    } catch (const kit::Exception& error) {
        return error.toString();
    }
    // A text that no expected message matches, so a missing exception shows up in the comparison.
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(SystemTrash, MovesThroughTheHostAndAnswersTheNewPath)
{
    TrashFixture fixture;
    host::NativeChannel host(&fixture.hostEnd, nullptr);
    const QString folder = fixture.home.path() + QStringLiteral("/library/old");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile(folder + QStringLiteral("/a.md")).open(QIODevice::WriteOnly);

    const auto inTrash = velumo::kit::waitFor(SystemTrash(&fixture.appEnd).moveToTrash(folder));
    ASSERT_TRUE(inTrash);
    EXPECT_TRUE(inTrash->startsWith(fixture.home.path() + QStringLiteral("/data/Trash/"))) << inTrash->toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(*inTrash + QStringLiteral("/a.md")));
}

TEST(SystemTrash, HostErrorsBecomeTrashExceptions)
{
    TrashFixture fixture;
    host::NativeChannel host(&fixture.hostEnd, nullptr);
    const SystemTrash trash(&fixture.appEnd);
    EXPECT_TRUE(errorText(trash, fixture.home.path() + QStringLiteral("/missing")).startsWith(QStringLiteral("无法移到系统回收站：")));

    // A host error without a message gives its code.
    fixture.hostEnd.setMessageHandler(QStringLiteral("velumo/platform"), {});
    // The channel object is a temporary; the handler it sets stays with the messenger.
    kit::MethodChannel(QStringLiteral("velumo/platform"), &fixture.hostEnd)
        .setMethodCallHandler([](kit::MethodCall) -> QCoro::Task<QVariant> {
            // The co_return below is never reached but makes the lambda a coroutine, so the throw
            // ends up in the task.
            throw kit::PlatformException(QStringLiteral("trash_failed"));
            co_return {};
        });
    EXPECT_EQ(errorText(trash, QStringLiteral("/x")), QStringLiteral("无法移到系统回收站：trash_failed"));
}

TEST(SystemTrash, HostChecksItsArgumentAndAnswersNoneWhenThereIsNoNewPlace)
{
    TrashFixture fixture;
    host::NativeChannel host(&fixture.hostEnd, nullptr);
    try {
        // Called on the raw channel, because moveToTrash cannot leave the path out.
        velumo::kit::waitFor(kit::MethodChannel(QStringLiteral("velumo/platform"), &fixture.appEnd)
                           .invokeMethod(QStringLiteral("trash"), QVariantMap{}));
        FAIL();
    } catch (const kit::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("bad_args"));
        EXPECT_EQ(error.message(), QStringLiteral("path required"));
    }

    // A null answer becomes nullopt, neither an error nor an empty path.
    kit::MethodChannel(QStringLiteral("velumo/platform"), &fixture.hostEnd)
        .setMethodCallHandler([](kit::MethodCall) -> QCoro::Task<QVariant> { co_return QVariant(); });
    EXPECT_EQ(velumo::kit::waitFor(SystemTrash(&fixture.appEnd).moveToTrash(QStringLiteral("/x"))), std::nullopt);
}
