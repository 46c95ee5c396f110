/*
 * Fetches an RSS feed, picks its highest version and reports it only when it exceeds the running
 * one. checkForUpdate vets the address, downloads within a size and time limit and hands the body
 * to parseAppcast, which streams through the items and keeps the best so far. compareVersions
 * decides both which item wins and whether that one is newer than the current version. An empty
 * result means there is nothing newer, while a failed check throws.
 */
#include "platform/updater.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>

namespace velumo {

namespace {

constexpr qint64 kMaxFeedBytes = 1 << 20;
constexpr int kTimeoutMs = 30000;

const QString kSparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Answers an empty QUrl for malformed text or another scheme, which later counts as having no
// page.
QUrl httpsOnly(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? url : QUrl();
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    // The shorter version is filled up with zeros: for 1.2 against 1.2.1 the third round compares
    // 0 with 1 and answers -1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong x = i < left.size() ? left[i].toLongLong() : 0;
        const qlonglong y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateInfo> parseAppcast(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    std::optional<UpdateInfo> newest;
    QUrl channelPage;
    bool sawRss = false;
    // The item being read.
    bool inItem = false;
    QString version;
    QUrl page;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == QLatin1String("rss")) {
                sawRss = true;
            } else if (name == QLatin1String("item")) {
                inItem = true;
                version.clear();
                page.clear();
            } else if (name == QLatin1String("enclosure") && inItem) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString shortVersion = attributes.value(kSparkle, QStringLiteral("shortVersionString")).toString();
                // An enclosure only fills a version that is still empty, and prefers its short
                // form.
                if (version.isEmpty())
                    version = !shortVersion.isEmpty() ? shortVersion
                                                      : attributes.value(kSparkle, QStringLiteral("version")).toString();
            } else if (name == QLatin1String("shortVersionString") && reader.namespaceUri() == kSparkle && inItem) {
                // Unlike the enclosure and the version element, this one replaces a version
                // already found in the item.
                version = reader.readElementText();
            } else if (name == QLatin1String("version") && reader.namespaceUri() == kSparkle && inItem) {
                const QString text = reader.readElementText();
                if (version.isEmpty())
                    version = text;
            } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
                // Links in a namespace, such as Atom's, do not get here. Outside an item the last
                // link read becomes the fallback page.
                const QUrl link = httpsOnly(reader.readElementText());
                (inItem ? page : channelPage) = link;
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item")) {
            inItem = false;
            // The strict comparison keeps the earlier of two items with equal versions.
            if (!version.isEmpty() && (!newest || compareVersions(version, newest->version) > 0))
                newest = UpdateInfo{version.trimmed(), page};
        }
    }
    // A syntax error also ends the loop, so what was collected up to then is discarded here.
    if (reader.hasError() || !sawRss)
        throw UpdateCheckError(QStringLiteral("The update feed cannot be read: ") + reader.errorString());
    // Done after the loop because the channel's link may follow the items.
    if (newest && newest->page.isEmpty())
        newest->page = channelPage;
    return newest;
}

QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(QUrl feed, QString current)
{
    const QString scheme = feed.scheme().toLower();
    if (!feed.isValid() || feed.host().isEmpty()
        || !(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(feed.host()))))
        throw UpdateCheckError(QStringLiteral("The update feed must be an https address: ") + feed.toDisplayString());
    QNetworkAccessManager manager;
    QNetworkRequest request(feed);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Velumo"));
    // A redirect could lead away from the address vetted above. It is not followed, so a 302 fails
    // the status check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = manager.get(request);
    // Stops an oversized download while it is still running.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes)
            reply->abort();
    });
    // Once finished has been emitted, waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Deletion waits for the event loop, so the reply can still be read below, where nothing
    // suspends.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxFeedBytes)
        throw UpdateCheckError(QStringLiteral("The update feed is too large"));
    // Status 0 means that no HTTP response came; the reply's own error below then tells why.
    if (status != 0 && status != 200)
        throw UpdateCheckError(QStringLiteral("HTTP ") + QString::number(status));
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateCheckError(reply->errorString());
    const std::optional<UpdateInfo> newest = parseAppcast(body);
    if (newest && compareVersions(newest->version, current) > 0)
        co_return newest;
    co_return std::nullopt;
}

} // namespace velumo
