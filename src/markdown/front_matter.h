#pragma once
// A page's YAML front matter: reading its tags, rewriting only its `tags` key, and cleaning tag lists.
//
// The front matter is a block at the very top of the page: a line "---" (trailing blanks allowed), the
// YAML text, and a closing line "---" or "...". Without a complete block a page has no front matter.
// Pure functions on text; any thread. None of them throws.

#include <QString>
#include <QStringList>

namespace velumo {

// The result of splitFrontmatter.
struct Frontmatter {
    // The page text after the front matter block (its closing line and line break excluded), or the whole
    // text when the page has none.
    QString body;
    // The front matter's tags in the order written; may hold duplicates, not normalised.
    QStringList tags;
};

// Reads the front matter. A block that is not valid YAML, or whose YAML is not a mapping, gives no tags.
Frontmatter splitFrontmatter(const QString& text);

// The page text with its front matter's `tags` key set to normalizeTags(tags): rewritten in its own
// style (flow list or block list), added, or removed (the whole block goes when nothing else is left).
// Without front matter and with tags, a new block is put first. Everything else keeps its text; new lines
// use CRLF when the text holds one, else LF.
QString setFrontmatterTags(const QString& text, const QStringList& tags);

// Each tag trimmed, its leading "#" removed, trimmed again (and so on while a "#" leads); empty tags and
// repeats (exact comparison) are dropped, the first occurrence keeping its place.
QStringList normalizeTags(const QStringList& tags);

} // namespace velumo
