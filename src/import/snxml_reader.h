#pragma once
// The reader of snippet-library exports (.snxml files): an XML object store whose root element is
// `database`, holding `object` elements with `attribute` (a named value) and `relationship` (named lists
// of object ids) children. The reader turns it into SnLibrary, a plain model of folders, snippets, assets
// (the files of a snippet) and tags, and interprets nothing beyond that: mapping it to a library is the
// planner's work (import_planner.h).
//
// Pure and synchronous; meant to run in a background worker, the result crossing back as a value. Every
// problem of the document is an SnxmlException. Only the predefined XML entities
// and character references are expanded: a document that declares entities, or refers to entities that
// an external DTD would declare, is refused as invalid XML, and nothing is ever fetched.

#include "domain/timestamp.h"
#include "kit/ordered_map.h"
#include "l10n/failure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

VELUMO_FAILURE(SnxmlException);

// A folder or a list (nothing tells them apart).
struct SnFolder {
    QString id;
    QString name;
    qint64 sort = 0;
    std::optional<QString> parentId;

    bool operator==(const SnFolder&) const = default;
};

struct SnSnippet {
    QString name;
    std::optional<Timestamp> modified;
    bool locked = false;
    std::optional<QString> folderId;
    QStringList assetIds;
    QStringList tagIds;

    bool operator==(const SnSnippet&) const = default;
};

// One file of a snippet.
struct SnAsset {
    // The file name inside its snippet, possibly with folders.
    std::optional<QString> path;
    // The type identifier.
    std::optional<QString> uti;
    std::optional<QString> notes;
    qint64 sort = 0;
    QByteArray content;

    bool operator==(const SnAsset&) const = default;
};

// The export. Each map is keyed by object id and keeps the document's order; an id that comes again for
// the same kind replaces the earlier record in its place. The kinds have separate maps.
struct SnLibrary {
    kit::OrderedMap<QString, SnFolder> folders;
    kit::OrderedMap<QString, SnSnippet> snippets;
    kit::OrderedMap<QString, SnAsset> assets;
    kit::OrderedMap<QString, QString> tags;
    // Saved searches, which are counted and not imported.
    qint64 skippedSearches = 0;
};

// 2001-01-01T00:00:00Z: the origin of the export's dates, which count seconds from it.
inline constexpr Timestamp kCoreDataEpoch = Timestamp::fromMicros(978307200LL * 1000000);

// Reads the document's text. Throws SnxmlException: msgNotXml with the XML reader's message, msgNotSnipora
// naming the root element, msgAssetNotBase64 naming an asset, (for a date that is a number but no
// representable time: not finite or too far from the epoch; a number too small for a double is 0 seconds)
// msgSnippetTime naming the snippet, or msgFoldersTooDeep (256) for folders nested deeper than that.
SnLibrary parseSnxml(const QString& text);

// Reads the .snxml file at the absolute path and parses it as parseSnxml does. The file must be a regular
// file and valid UTF-8 throughout (checked before parsing starts), else kit::FileSystemException. The text is
// read in pieces, so that memory holds the decoded model and not the document's text.
SnLibrary parseSnxmlFile(const QString& path);

// parseSnxmlFile in a new background worker; completes on the awaiting thread with the model (moved, not
// shared with the worker) or with the same failure.
QCoro::Task<SnLibrary> parseSnxmlFileInBackground(QString path);

} // namespace velumo
