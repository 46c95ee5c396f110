#include "ui/reading/reading_context.h"

#include "markdown/wiki_syntax.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

namespace velumo {

namespace {

bool opensExternally(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

QString withoutExtension(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

QString uriScheme(const QString& text)
{
    // RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
    static const QRegularExpression scheme(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = scheme.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

void openExternal(const QUrl& uri)
{
    if (opensExternally(uri.scheme().toLower()))
        QDesktopServices::openUrl(uri);
}

bool ReadingContext::fileExists(const QString& path) const
{
    return !path.isEmpty() && QFileInfo::exists(libraryRoot + QLatin1Char('/') + path);
}

void ReadingContext::tapHref(const QString& href) const
{
    if (href.isEmpty())
        return;
    const QString scheme = uriScheme(href);
    if (!scheme.isEmpty()) {
        if (opensExternally(scheme) && onExternal)
            onExternal(QUrl(href));
        return;
    }
    // A "#section" part names a place inside the page, not a file: the link opens the page itself, and
    // a link to a place in this page has nothing to open.
    const QString file = href.left(href.indexOf(QLatin1Char('#')));
    if (file.isEmpty())
        return;
    const std::optional<QString> path = LinkResolver::resolveRelative(pagePath, file);
    if (!path)
        return;
    if (fileExists(*path)) {
        if (isPagePath(*path) && onOpenPage)
            onOpenPage(*path);
    } else if (onMissing) {
        onMissing(withoutExtension(*path));
    }
}

void ReadingContext::tapWiki(const QString& target) const
{
    const std::optional<QString> path = resolver.resolve(target);
    if (!path) {
        if (onMissing)
            onMissing(target);
    } else if (isPagePath(*path) && onOpenPage) {
        onOpenPage(*path);
    }
}

ImageSource ReadingContext::imageSource(const QString& src) const
{
    const QString scheme = uriScheme(src);
    std::optional<QString> path;
    if (scheme == QLatin1String("velumo-embed")) {
        path = resolver.resolve(embedTarget(src));
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return {ImageSource::Kind::web, {}, QUrl(src)};
    } else if (scheme.isEmpty()) {
        path = LinkResolver::resolveRelative(pagePath, src);
    }
    // A source naming no file of the library counts as not found, also when its path is well formed.
    if (!path || !fileExists(*path))
        return {};
    return {ImageSource::Kind::file, *path, {}};
}

} // namespace velumo
