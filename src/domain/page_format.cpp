/*
 * Maps file names to page formats and file kinds, and formats to and from their id text.
 * Classifying a name asks formatForFileName first, and both it and the attachment test go through
 * fileExtension, whose lower-casing makes every extension match regardless of case. Ids are
 * compared exactly as written.
 */
#include "domain/page_format.h"

#include <QHash>

namespace velumo {

std::optional<PageFormat> PageFormat::fromId(const QString& id)
{
    if (id == QLatin1String("markdown"))
        return markdown();
    if (id == QLatin1String("text"))
        return text();
    if (id == QLatin1String("json"))
        return json();
    if (id == QLatin1String("yaml"))
        return yaml();
    // The prefix is five characters, so "code:rust" gives the language "rust". The language is not
    // checked against the table in formatForFileName.
    if (id.startsWith(QLatin1String("code:")) && id.size() > 5)
        return code(id.mid(5));
    return std::nullopt;
}

QString PageFormat::id() const
{
    switch (m_kind) {
    case Kind::markdown: return QStringLiteral("markdown");
    case Kind::text: return QStringLiteral("text");
    case Kind::json: return QStringLiteral("json");
    case Kind::yaml: return QStringLiteral("yaml");
    // Leaves the switch for the return below, the one id that needs m_language.
    case Kind::code: break;
    }
    return QStringLiteral("code:") + m_language;
}

QString fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::page: return QStringLiteral("page");
    case FileKind::attachment: return QStringLiteral("attachment");
    case FileKind::ignored: break;
    }
    return QStringLiteral("ignored");
}

QString fileExtension(const QString& name)
{
    // lastIndexOf gives -1 without a dot, so the one test covers that and a leading dot. In
    // "notes.tar.GZ" the last dot is at 9, giving "gz".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

std::optional<PageFormat> formatForFileName(const QString& name)
{
    // Keys must be lower case, since the looked-up extension is. Several extensions may share one
    // language: "js", "mjs" and "jsx" all give "javascript".
    static const QHash<QString, QString> codeLanguages = {
        {"dart", "dart"},   {"js", "javascript"}, {"mjs", "javascript"}, {"ts", "typescript"},
        {"tsx", "typescript"}, {"jsx", "javascript"}, {"py", "python"}, {"rb", "ruby"},
        {"swift", "swift"}, {"m", "objectivec"}, {"mm", "objectivec"}, {"c", "c"},
        {"cpp", "cpp"},     {"cc", "cpp"},        {"hpp", "cpp"},        {"cs", "csharp"},
        {"java", "java"},   {"kt", "kotlin"},     {"go", "go"},          {"rs", "rust"},
        {"php", "php"},     {"pl", "perl"},       {"h", "c"},            {"lua", "lua"},
        {"sh", "bash"},     {"zsh", "bash"},      {"sql", "sql"},        {"html", "html"},
        {"xml", "xml"},     {"css", "css"},       {"scss", "scss"},      {"as", "actionscript"},
        {"applescript", "applescript"},           {"toml", "toml"},
    };
    const QString extension = fileExtension(name);
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return PageFormat::markdown();
    if (extension == QLatin1String("txt"))
        return PageFormat::text();
    if (extension == QLatin1String("json"))
        return PageFormat::json();
    if (extension == QLatin1String("yaml") || extension == QLatin1String("yml"))
        return PageFormat::yaml();
    if (const auto it = codeLanguages.constFind(extension); it != codeLanguages.constEnd())
        return PageFormat::code(*it);
    return std::nullopt;
}

FileKind classifyFileName(const QString& name)
{
    static const QStringList attachmentExtensions = {"png", "jpg", "jpeg", "gif", "webp", "svg", "pdf"};
    // Must come before the format test: ".notes.md" has the extension "md" and would otherwise
    // count as a page.
    if (name.startsWith(QLatin1Char('.')))
        return FileKind::ignored;
    // An extension known to both this lookup and the attachment list would count as a page.
    if (formatForFileName(name))
        return FileKind::page;
    if (attachmentExtensions.contains(fileExtension(name)))
        return FileKind::attachment;
    return FileKind::ignored;
}

} // namespace velumo
