/*
 * Drives ShareExport and the share folder without a platform dialog. Host links two messengers in
 * memory: ShareExport calls from one end, and the other end records the call, then answers with
 * nothing or with the error a test has set. The folder tests work on real temporary directories
 * and read the mode bits with lstat, which does not follow links.
 */
#include "platform/share_export.h"

#include "kit/async/wait_for.h"
#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velumo {
namespace {

// A host end that records the calls of "velumo/platform" and answers them as told.
struct Host {
    // Both ends come before the channel, which is given a pointer to hostEnd: members are built in
    // this order and destroyed in reverse.
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::MethodChannel channel{QStringLiteral("velumo/platform"), &hostEnd};
    QList<kit::MethodCall> calls;
    std::optional<kit::PlatformException> failure;

    Host()
    {
        kit::BinaryMessenger::link(appEnd, hostEnd);
        // The handler captures this, so a Host must stay where it was built.
        channel.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            calls.append(call);
            // Thrown inside a coroutine, the error is kept in the task and reaches the caller when
            // the task is awaited.
            if (failure)
                throw *failure;
            co_return QVariant();
        });
    }
    ShareExport share() { return ShareExport(kit::MethodChannel(QStringLiteral("velumo/platform"), &appEnd)); }
};

TEST(ShareExport, ShareFilesSendsTheAnchorAsLeftTopWidthHeight)
{
    Host host;
    // The rectangle is given by two corners, so the width is 110 - 10 = 100 and the height 60 - 20
    // = 40.
    kit::waitFor(host.share().shareFiles({QStringLiteral("/tmp/a.md")}, QRectF(QPointF(10, 20), QPointF(110, 60))));
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].method, QStringLiteral("shareFiles"));
    const QVariantMap arguments = host.calls[0].arguments.toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("paths")).toStringList(), QStringList{QStringLiteral("/tmp/a.md")});
    for (const auto& [key, value] : {std::pair{"x", 10.0}, {"y", 20.0}, {"w", 100.0}, {"h", 40.0}}) {
        const QVariant number = arguments.value(QString::fromLatin1(key));
        EXPECT_EQ(number.userType(), QMetaType::Double) << key;
        EXPECT_EQ(number.toDouble(), value) << key;
    }
}

TEST(ShareExport, HostErrorsBecomeShareExportExceptions)
{
    Host host;
    ShareExport share = host.share();
    // Without a message the error code takes its place.
    const std::pair<kit::PlatformException, QString> cases[] = {
        {kit::PlatformException(QStringLiteral("print_failed"), QStringLiteral("PDF not written")), QStringLiteral("PDF not written")},
        {kit::PlatformException(QStringLiteral("bad_args")), QStringLiteral("bad_args")},
    };
    for (const auto& [error, message] : cases) {
        host.failure = error;
        try {
            kit::waitFor(share.exportPdf(QStringLiteral("<html></html>"), QStringLiteral("/tmp/x.pdf")));
            ADD_FAILURE() << "no failure";
        } catch (const ShareExportException& failure) {
            EXPECT_EQ(failure.message(), message);
            EXPECT_EQ(failure.toString(), message);
        }
    }
    // The host records a call before it throws, so the arguments of the failed call can be
    // checked.
    EXPECT_EQ(host.calls.last().arguments.toMap().value(QStringLiteral("path")).toString(), QStringLiteral("/tmp/x.pdf"));
}

TEST(ShareFolder, IsPrivateAndEmptiedWithoutFollowingLinks)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    const QString kept = QDir(elsewhere.path()).filePath(QStringLiteral("kept.txt"));
    test::writeFile(kept, "keep me");

    const QString folder = prepareShareFolder(base.path());
    EXPECT_EQ(folder, QDir(base.path()).filePath(QStringLiteral("velumo-share")));
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Leftovers for the second run: a file, a link to a folder elsewhere, and a mode opened up to
    // 0755. The run has to remove the link itself and leave its target alone.
    test::writeFile(QDir(folder).filePath(QStringLiteral("old.pdf")), "old");
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(folder).filePath(QStringLiteral("link"))));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(prepareShareFolder(base.path()), folder);
    // Hidden and System make dot files and dangling links count too.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(kept));
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ShareFolder, ALinkInItsPlaceIsRefused)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    test::writeFile(QDir(elsewhere.path()).filePath(QStringLiteral("victim.txt")), "x");
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(base.path()).filePath(QStringLiteral("velumo-share"))));
    // Emptying the folder here would mean emptying the link's target, so the call throws and
    // victim.txt stays.
    EXPECT_THROW(prepareShareFolder(base.path()), kit::FileSystemException);
    EXPECT_TRUE(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("victim.txt"))));
}

} // namespace
} // namespace velumo
