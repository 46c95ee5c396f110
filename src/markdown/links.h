#pragma once
// Wiki link targets and relative hrefs resolved to library files, and wiki links rewritten after files
// were moved or renamed.
//
// Paths are library-relative and "/"-separated, without a leading "/". Text positions count UTF-16 code
// units. Pure: no files are read. A LinkResolver is immutable and may be shared between threads. Nothing
// here throws.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

// Chooses one file of a library for a wiki link target.
class LinkResolver {
public:
    // `paths`: every file of the library (pages and attachments).
    explicit LinkResolver(QStringList paths);

    const QStringList& paths() const { return m_paths; }

    // The file a target names, or none. The target is trimmed and loses its leading "/"s. With a "/" it is
    // compared case-sensitively with whole paths (pages also without their extension); without one,
    // case-insensitively with base names (pages also without their extension). Of several candidates the
    // one with the fewest "/" wins, then the first by UTF-16 code units.
    std::optional<QString> resolve(const QString& target) const;

    // The library path of a relative Markdown link or image source written in the page at `pagePath`, or
    // none when it is absolute, leaves the library or holds U+0000 once decoded. Percent escapes are
    // decoded where they form UTF-8. The path need not exist. Sources with a URI scheme are the caller's
    // to filter out.
    static std::optional<QString> resolveRelative(const QString& pagePath, const QString& href);

private:
    QStringList m_paths;
};

// Whether the base name of `path` has a page format.
bool isPagePath(const QString& path);

// The URI scheme a text starts with, in lower case (RFC 3986: a letter, then letters, digits, "+", "-" or
// ".", then ":"), or empty when it starts with none.
QString uriScheme(const QString& text);

// Where a clicked Markdown link leads.
struct HrefTarget {
    enum class Kind {
        none,      // nowhere: an empty address, another scheme, a place in this page, a path out of the library
        external,  // an http, https or mailto address, for the desktop's URL handler
        file,      // a file of the library, which need not exist
    };
    Kind kind = Kind::none;
    QString path;   // file: its library path

    bool operator==(const HrefTarget&) const = default;
};

// Where the link `href` written in the page at `pagePath` leads: http, https and mailto addresses outside,
// a relative path (its "#section" part dropped) to the library file resolveRelative gives; anything else
// nowhere.
HrefTarget hrefTarget(const QString& pagePath, const QString& href);

// Rewrites the wiki links and embeds of `text` whose target `before` resolves to a key of `moves` (old
// path → new path) so that they reach the new path under `after`, keeping the written form: name or path,
// with or without extension. The alias part stays as written; links in code spans and fenced code blocks
// are left alone. Returns the number of links rewritten and the new text; returns at once when `moves` is
// empty or the text holds no "[[".
QPair<int, QString> rewriteLinks(const QString& text, const LinkResolver& after, const LinkResolver& before,
                                 const QHash<QString, QString>& moves);

} // namespace velumo
