#pragma once
// The application's web pages: the feedback page and the update feed. The site is a build setting (CMake
// cache variable VELUMO_WEB_SITE, an https origin); the environment variable of the same name overrides it
// at run time, which is how tests point the updater at a loopback server.

#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

namespace velumo {

// The site's origin without a final "/" (for example "https://velumo.example").
QString webSiteOrigin();

// The feedback page for a locale: "/<segment>/feedback/" on the site, where the segment is "zh-tw" for
// Chinese in traditional script or of Taiwan, Hong Kong or Macao, "zh-cn" for other Chinese, "ja", "ko",
// "de", "fr" or "es" for those languages and "en" for every other; the query holds "from" = "app", "v" =
// `version` when there is one, and "os" = `os`, in that order.
QUrl feedbackUrl(const QLocale& locale, const QString& os, const std::optional<QString>& version);

// The operating system as the feedback page reads it: "linux" and the distribution's name and version.
QString feedbackOs();

// Opens the feedback page for the locale in the web browser (a https URL; never through a shell).
void openFeedbackPage(const QLocale& locale);

// The update feed: "/appcast.xml" on the site.
QUrl updateFeedUrl();

} // namespace velumo
