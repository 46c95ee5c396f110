/*
 * Builds the addresses of the feedback page and the update feed, and opens the former in the
 * browser. Both start from webSiteOrigin, so one override moves them together. feedbackUrl takes
 * the locale, system and version as arguments; openFeedbackPage supplies the real system and
 * version.
 */
#include "platform/web_site.h"

#include "platform/app_version.h"

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrlQuery>

namespace velumo {

QString webSiteOrigin()
{
    QString origin = qEnvironmentVariable("VELUMO_WEB_SITE", QStringLiteral(VELUMO_WEB_SITE_DEFAULT));
    // The paths appended to the origin bring their own slash, so all trailing ones go.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QUrl feedbackUrl(const QLocale& locale, const QString& os, const std::optional<QString>& version)
{
    // QLocale already replaces deprecated language and country codes by their current ones.
    QString segment = QStringLiteral("en");
    switch (locale.language()) {
    case QLocale::Chinese: {
        const QLocale::Country country = locale.country();
        // Script or region alone is enough: zh_Hant_SG gives zh-tw by its script, zh_Hans_HK by
        // its region, and zh_Hans_SG gives zh-cn.
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript || country == QLocale::Taiwan
            || country == QLocale::HongKong || country == QLocale::Macau;
        segment = traditional ? QStringLiteral("zh-tw") : QStringLiteral("zh-cn");
        break;
    }
    case QLocale::Japanese:
        segment = QStringLiteral("ja");
        break;
    case QLocale::Korean:
        segment = QStringLiteral("ko");
        break;
    case QLocale::German:
        segment = QStringLiteral("de");
        break;
    case QLocale::French:
        segment = QStringLiteral("fr");
        break;
    case QLocale::Spanish:
        segment = QStringLiteral("es");
        break;
    default:
        // Other languages keep the "en" set above.
        break;
    }
    QUrl url(webSiteOrigin() + QStringLiteral("/") + segment + QStringLiteral("/feedback/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), QStringLiteral("app"));
    // Without a version the query has no "v" at all, rather than an empty one.
    if (version)
        query.addQueryItem(QStringLiteral("v"), *version);
    query.addQueryItem(QStringLiteral("os"), os);
    url.setQuery(query);
    return url;
}

QString feedbackOs()
{
    return QStringLiteral("linux ") + QSysInfo::prettyProductName();
}

void openFeedbackPage(const QLocale& locale)
{
    QDesktopServices::openUrl(feedbackUrl(locale, feedbackOs(), appVersion()));
}

QUrl updateFeedUrl()
{
    return QUrl(webSiteOrigin() + QStringLiteral("/appcast.xml"));
}

} // namespace velumo
