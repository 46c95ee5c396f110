/*
 * Checks the feedback address built from locale, system and version, and the shape of the
 * application's version number.
 */
#include "platform/web_site.h"

#include "platform/app_version.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace velumo {
namespace {

TEST(FeedbackUrl, LanguageSegmentAndQuery)
{
    // Chinese goes to zh-tw for the Hant script or for TW, HK and MO, while zh_CN and plain zh
    // give zh-cn. Other languages drop their region, as de_AT gives de; pt_BR and C have no
    // segment of their own and fall back to en.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "zh-tw"}, {"zh_Hant", "zh-tw"}, {"zh_HK", "zh-tw"}, {"zh_MO", "zh-tw"}, {"zh_CN", "zh-cn"},
        {"zh", "zh-cn"},    {"ja_JP", "ja"},      {"ko", "ko"},       {"de_AT", "de"},    {"fr", "fr"},
        {"es_MX", "es"},    {"pt_BR", "en"},      {"en", "en"},       {"C", "en"},
    };
    for (const auto& [locale, segment] : cases) {
        const QUrl url = feedbackUrl(QLocale(QString::fromLatin1(locale)), QStringLiteral("linux Debian 12"), QStringLiteral("1.2.0"));
        EXPECT_EQ(url.path(), QStringLiteral("/%1/feedback/").arg(QString::fromLatin1(segment))) << locale;
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }
    const QUrl url = feedbackUrl(QLocale(QStringLiteral("en")), QStringLiteral("linux Debian 12"), QStringLiteral("1.2.0"));
    // FullyDecoded turns the encoded blanks of the system name back into spaces.
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("from"), QStringLiteral("app")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("v"), QStringLiteral("1.2.0")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("os"), QStringLiteral("linux Debian 12")));

    // Without a version the v item is left out altogether.
    const QUrl noVersion = feedbackUrl(QLocale(QStringLiteral("en")), QStringLiteral("linux"), std::nullopt);
    EXPECT_FALSE(QUrlQuery(noVersion).hasQueryItem(QStringLiteral("v")));
}

TEST(AppVersion, IsTheBuildsVersion)
{
    // Only the three-part form is checked, so a new version number needs no change here.
    EXPECT_EQ(appVersion().split(QLatin1Char('.')).size(), 3);
}

} // namespace
} // namespace velumo
