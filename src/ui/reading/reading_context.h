#pragma once
// What the reading view needs to know of the library its page lives in, and what a click on a link does.
//
// Links follow hrefTarget (markdown/links.h): http, https and mailto open externally, through the desktop's
// URL handler (never a shell); other schemes do nothing. Relative links resolve against the page; one that
// is absolute or leaves the library does nothing. UI thread (the callbacks run the caller's code).

#include "markdown/links.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace velumo {

// Where an image of a page comes from.
struct ImageSource {
    enum class Kind { file, web, notFound };
    Kind kind = Kind::notFound;
    QString path;   // file: library-relative path of an existing file
    QUrl url;       // web: the address (never fetched)
    bool operator==(const ImageSource&) const = default;
};

struct ReadingContext {
    // Absolute path of the library's root folder.
    QString libraryRoot;
    // Library-relative path of the page shown; relative links resolve against it.
    QString pagePath;
    // Over every file of the library.
    LinkResolver resolver{QStringList{}};
    // A link to an existing page was clicked (library-relative path).
    std::function<void(const QString& pagePath)> onOpenPage;
    // A link to something that does not exist was clicked (the target as written, or the path without
    // its extension).
    std::function<void(const QString& target)> onMissing;
    // Opens an address outside the library (openExternal unless a test gives its own).
    std::function<void(const QUrl& uri)> onExternal;

    // A Markdown link's address was clicked.
    void tapHref(const QString& href) const;
    // A wiki link's target was clicked.
    void tapWiki(const QString& target) const;
    // Where the image of a Markdown image or wiki embed comes from.
    ImageSource imageSource(const QString& src) const;
    // Whether the library-relative path names an existing file under libraryRoot.
    bool fileExists(const QString& path) const;
};

} // namespace velumo
