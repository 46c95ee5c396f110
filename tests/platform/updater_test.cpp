/*
 * Follows an update check from feed to answer: parseAppcast picks the newest item, compareVersions
 * ranks versions, and checkForUpdate fetches the feed and compares the result with the version it
 * is given. The first two are tested on plain text, the last against a local HTTP server that
 * serves the same feed from a temporary folder.
 */
#include "platform/updater.h"

#include "kit/async/wait_for.h"
#include "support/loopback_http_server.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {
namespace {

// The newest item stands in the middle, so neither the first nor the last can win by position.
// Compared as text, 1.9.0 would beat 1.10.0, and so would 190 if it were taken for the version.
// The third item counts by its version 0.5, not by its title.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Velumo</title>
    <link>https://velumo.example/download/</link>
    <item>
      <title>1.9.0</title>
      <enclosure url="https://velumo.example/Velumo-1.9.0.zip" sparkle:version="190" sparkle:shortVersionString="1.9.0" length="1"/>
    </item>
    <item>
      <title>1.10.0</title>
      <link>https://velumo.example/releases/1.10.0</link>
      <sparkle:shortVersionString>1.10.0</sparkle:shortVersionString>
    </item>
    <item>
      <title>2.0 beta</title>
      <link>javascript:alert(1)</link>
      <enclosure url="https://velumo.example/b.zip" sparkle:version="0.5"/>
    </item>
  </channel>
</rss>)";

TEST(Appcast, TheNewestItemWithAnHttpsPage)
{
    const std::optional<UpdateInfo> newest = parseAppcast(kFeed);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("1.10.0"));
    EXPECT_EQ(newest->page, QUrl(QStringLiteral("https://velumo.example/releases/1.10.0")));

    // A feed without items is a valid answer with no update; a page that is no feed and broken XML
    // are errors.
    EXPECT_EQ(parseAppcast("<rss><channel></channel></rss>"), std::nullopt);
    EXPECT_THROW(parseAppcast("<html><body>not a feed</body></html>"), UpdateCheckError);
    EXPECT_THROW(parseAppcast("<rss><channel>"), UpdateCheckError);
}

TEST(Appcast, VersionsCompareAsNumbers)
{
    EXPECT_GT(compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    // A missing part counts as 0, and so does the x further down.
    EXPECT_EQ(compareVersions(QStringLiteral("1.0"), QStringLiteral("1")), 0);
    EXPECT_LT(compareVersions(QStringLiteral("0.1.0"), QStringLiteral("0.1.1")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("2.x"), QStringLiteral("2.0")), 0);
}

TEST(Appcast, TheCheckReadsTheFeedAndAnswersOnlyANewerVersion)
{
    QTemporaryDir served;
    test::writeFile(QDir(served.path()).filePath(QStringLiteral("appcast.xml")), kFeed);
    test::LoopbackHttpServer server(served.path());
    const QUrl feed(server.origin() + QStringLiteral("/appcast.xml"));
    const std::optional<UpdateInfo> newer = kit::waitFor(checkForUpdate(feed, QStringLiteral("1.2.0")));
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->version, QStringLiteral("1.10.0"));
    // An equal version is no update.
    EXPECT_EQ(kit::waitFor(checkForUpdate(feed, QStringLiteral("1.10.0"))), std::nullopt);

    EXPECT_THROW(kit::waitFor(checkForUpdate(QUrl(server.origin() + QStringLiteral("/missing.xml")), QStringLiteral("1"))),
                 UpdateCheckError);
    EXPECT_THROW(kit::waitFor(checkForUpdate(QUrl(QStringLiteral("http://velumo.example/appcast.xml")), QStringLiteral("1"))),
                 UpdateCheckError);
}

} // namespace
} // namespace velumo
