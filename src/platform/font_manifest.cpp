/*
 * Turns the text of the font catalogue into `FontInfo` values. `parseFontManifest` walks the
 * "fonts" array and gives each entry to `FontInfo::parse`, which in turn uses `FontFile::parse`
 * for the files and the preview. A broken entry is left out without a message, while a wrong outer
 * shape throws. Ids and paths later become parts of local paths and addresses, so the patterns
 * here decide where files can be written and which folder a removal deletes.
 */
#include "platform/font_manifest.h"

#include "domain/library_model.h"

#include <QRegularExpression>

namespace velumo {

namespace {

// A match anywhere in the text is enough here; the whole text is covered only because each pattern
// starts with "^" and ends with "\z".
bool matchesWhole(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

bool isValidId(const QString& text)
{
    // "\z" rather than "$", which would also accept a line break after the last character.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9-]{1,48}\\z"));
    return matchesWhole(pattern, text);
}

bool isValidVersion(const QString& text)
{
    // This pattern alone would let ".." through. Such a version still fails, because the file
    // paths must start with it and `isValidFilePath` refuses "..".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}\\z"));
    return matchesWhole(pattern, text);
}

// The file path joins the id, the version and the file name. A "." or ".." segment would place the file
// beside or above its font's folder, so it is refused along with any "..".
bool isValidFilePath(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-z0-9-]{1,48}/[A-Za-z0-9._-]{1,64}/[A-Za-z0-9._-]{1,128}\\z"));
    if (!matchesWhole(pattern, text) || text.contains(QLatin1String("..")))
        return false;
    // ".." is already ruled out, so a lone "." is the one remaining special segment:
    // "sans/./a.ttf" fits the pattern but would land directly in "sans".
    const QStringList segments = text.split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral("."));
}

// Lower case only: the hash is later compared as plain text, so upper-case digits would never
// match a lower-case hash.
bool isValidSha256(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\z"));
    return matchesWhole(pattern, text);
}

// The pointer leads into `object` and is valid only while that document lives unchanged. Callers
// make sure first that it is an object.
const kit::Json* member(const kit::Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> textMember(const kit::Json& object, const char* key)
{
    const kit::Json* value = member(object, key);
    return value ? kit::jsonString(*value) : std::nullopt;
}

} // namespace

std::optional<FontFile> FontFile::parse(const kit::Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto path = textMember(value, "path");
    const auto sha256 = textMember(value, "sha256");
    const kit::Json* size = member(value, "size");
    if (!path || !isValidFilePath(*path) || !sha256 || !isValidSha256(*sha256) || !size)
        return std::nullopt;
    // A number written with a fraction, such as 12.0, is not an integer to the JSON library and is
    // refused.
    if (!size->is_number_integer())
        return std::nullopt;
    // Unsigned JSON integers may exceed the signed range; they are compared as such.
    const bool inRange = size->is_number_unsigned()
                             ? size->get<std::uint64_t>() >= 1 && size->get<std::uint64_t>() <= std::uint64_t(kMaxFontFileSize)
                             : size->get<std::int64_t>() >= 1 && size->get<std::int64_t>() <= kMaxFontFileSize;
    if (!inRange)
        return std::nullopt;
    // The range check makes this conversion exact. Its lower bound of 1 also matters to
    // `FontLibrary`, which divides by the total size and takes size 0 for a missing file.
    const qint64 bytes = size->get<std::int64_t>();
    return FontFile{*path, bytes, *sha256};
}

std::optional<FontInfo> FontInfo::parse(const kit::Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = textMember(value, "id");
    const auto version = textMember(value, "version");
    if (!id || !isValidId(*id) || !version || !isValidVersion(*version))
        return std::nullopt;

    FontInfo info;
    info.id = *id;
    if (const kit::Json* files = member(value, "files")) {
        if (!files->is_array())
            return std::nullopt;
        for (const kit::Json& entry : *files) {
            // A bad file entry is skipped, not fatal: with one bad entry out of four the font is
            // kept with three files. Only a font left with none is dropped.
            if (auto file = FontFile::parse(entry))
                info.files << *file;
        }
    }
    if (info.files.isEmpty())
        return std::nullopt;

    const kit::Json* preview = member(value, "preview");
    const auto previewFile = preview ? FontFile::parse(*preview) : std::nullopt;
    if (!previewFile)
        return std::nullopt;
    info.preview = *previewFile;

    const kit::Json* names = member(value, "names");
    const kit::Json* languages = member(value, "languages");
    if (!names || !names->is_object() || !languages || !languages->is_array())
        return std::nullopt;

    // The closing slash matters: for "sans" and "1.2" the prefix is "sans/1.2/", which
    // "sans/1.20/a.ttf" does not match. Since the preview and the files must all share it,
    // deleting the folder named by the id catches the whole font.
    const QString prefix = *id + QLatin1Char('/') + *version + QLatin1Char('/');
    if (!info.preview.path.startsWith(prefix))
        return std::nullopt;
    for (const FontFile& file : std::as_const(info.files)) {
        if (!file.path.startsWith(prefix))
            return std::nullopt;
    }

    for (auto it = names->begin(); it != names->end(); ++it) {
        if (const auto name = kit::jsonString(it.value()))
            info.names.insert(kit::fromStd(it.key()), *name);
    }
    // Entries that are not text are skipped, and the list may end up empty; the font is then still
    // found by id but not by language.
    for (const kit::Json& language : *languages) {
        if (const auto code = kit::jsonString(language))
            info.languages << *code;
    }
    return info;
}

// Falls back in two steps: the name in the asked language, then the English one, then the id, so a
// font without names still has something to show.
QString FontInfo::name(const QString& language) const
{
    if (const auto it = names.constFind(language); it != names.constEnd())
        return *it;
    return names.value(QStringLiteral("en"), id);
}

// Leaves out the preview, which is not part of an install.
qint64 FontInfo::totalSize() const
{
    qint64 total = 0;
    for (const FontFile& file : files)
        total += file.size;
    return total;
}

QList<FontInfo> parseFontManifest(const QString& text)
{
    const kit::Json document = kit::parseJson(text);
    const kit::Json* fonts = document.is_object() ? member(document, "fonts") : nullptr;
    if (!fonts || !fonts->is_array())
        throw FormatError(&L::msgFontListMalformed);
    QList<FontInfo> result;
    // An empty result is valid, even when each entry was refused. Entries with the same id are all
    // kept, and `FontLibrary::byId` takes the first.
    for (const kit::Json& entry : *fonts) {
        if (auto info = FontInfo::parse(entry))
            result << *info;
    }
    return result;
}

} // namespace velumo
