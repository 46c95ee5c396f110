/*
 * Decides what a click on a link or wiki link does and where an image comes from. A target is
 * first resolved to a library-relative path, which is then checked on disk or against the page
 * test before a callback runs. Nothing is returned to the caller, and an unset callback makes the
 * click do nothing.
 */
#include "ui/reading/reading_context.h"

#include "markdown/wiki_syntax.h"

#include <QFileInfo>

namespace velumo {

namespace {

QString withoutExtension(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A leading dot belongs to the name: for "a/.x" slash is 1 and dot is 2, so 2 > 2 fails and
    // the path stays whole.
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

bool ReadingContext::fileExists(const QString& path) const
{
    return !path.isEmpty() && QFileInfo::exists(libraryRoot + QLatin1Char('/') + path);
}

void ReadingContext::tapHref(const QString& href) const
{
    const HrefTarget target = hrefTarget(pagePath, href);
    switch (target.kind) {
    case HrefTarget::Kind::none:
        return;
    case HrefTarget::Kind::external:
        if (onExternal)
            onExternal(QUrl(href));
        return;
    case HrefTarget::Kind::file:
        if (fileExists(target.path)) {
            // An existing file that is no page does nothing here; it must not reach onMissing.
            if (isPagePath(target.path) && onOpenPage)
                onOpenPage(target.path);
        } else if (onMissing) {
            onMissing(withoutExtension(target.path));
        }
        return;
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
        // A source with any other scheme leaves path empty and ends as notFound.
        path = LinkResolver::resolveRelative(pagePath, src);
    }
    // A source naming no file of the library counts as not found, also when its path is well formed.
    if (!path || !fileExists(*path))
        return {};
    return {ImageSource::Kind::file, *path, {}};
}

} // namespace velumo
