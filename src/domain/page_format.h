#pragma once
// Page formats and file kinds, chosen from a file name.
//
// A format is a small value identified by its id: "markdown", "text", "json", "yaml" (the shared
// MarkdownFormat, TextFormat, JsonFormat and YamlFormat constants) or "code:" followed by a language
// (a CodeFormat). Two formats are equal when their ids are equal.

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace velumo {

class PageFormat {
public:
    enum class Kind { markdown, text, json, yaml, code };

    static PageFormat markdown() { return PageFormat(Kind::markdown, {}); }
    static PageFormat text() { return PageFormat(Kind::text, {}); }
    static PageFormat json() { return PageFormat(Kind::json, {}); }
    static PageFormat yaml() { return PageFormat(Kind::yaml, {}); }
    static PageFormat code(const QString& language) { return PageFormat(Kind::code, language); }

    // The format of a stored id, or none ("code:" alone is none; any language after it is accepted).
    static std::optional<PageFormat> fromId(const QString& id);

    Kind kind() const { return m_kind; }
    bool isMarkdown() const { return m_kind == Kind::markdown; }
    // The language of a code format; empty for the others.
    const QString& language() const { return m_language; }
    QString id() const;

    bool operator==(const PageFormat& other) const { return m_kind == other.m_kind && m_language == other.m_language; }

private:
    PageFormat(Kind kind, QString language) : m_kind(kind), m_language(std::move(language)) {}
    Kind m_kind;
    QString m_language;
};

inline size_t qHash(const PageFormat& format, size_t seed = 0) { return qHash(format.id(), seed); }

// The kind of a file in a library; the index stores the ordinals 0, 1, 2.
enum class FileKind { page, attachment, ignored };

// "page", "attachment", "ignored".
QString fileKindName(FileKind kind);

// The lower-cased text after the last "." of a name; empty without a dot, when the only dot is the first
// character (".env") or when the name ends with the dot.
QString fileExtension(const QString& name);

// The page format of a file name, or none.
std::optional<PageFormat> formatForFileName(const QString& name);

// Page, attachment or ignored: hidden names are ignored; then page formats, then attachment extensions.
FileKind classifyFileName(const QString& name);

} // namespace velumo
