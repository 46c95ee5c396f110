#pragma once
// The font server's catalogue: the downloadable fonts, their files and the rules an entry must meet.
// Entries that break a rule are left out without a message; only a document without a "fonts" list
// fails as a whole. Pure functions, any thread.

#include "kit/json/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

// The largest font file (and HTTP body) accepted: 64 MiB.
inline constexpr qint64 kMaxFontFileSize = 67108864;

// One file of a font. `path` is its place both below the server's files path and below the fonts folder:
// three "/"-separated segments (id, version, file name), none of them "." or "..".
struct FontFile {
    QString path;
    qint64 size = 0;
    QString sha256; // 64 lower-case hex digits

    // The file of a manifest entry, or std::nullopt when it breaks a rule.
    static std::optional<FontFile> parse(const kit::Json& value);
};

// One downloadable font of the manifest.
struct FontInfo {
    QString id;
    QMap<QString, QString> names; // display name by language code
    QStringList languages;        // "zh-Hans", "en", "code", …
    QList<FontFile> files;        // registered together as one family
    FontFile preview;             // a small file used to draw the font's name

    // The font of a manifest entry, or std::nullopt when it breaks a rule.
    static std::optional<FontInfo> parse(const kit::Json& value);

    // The name for the language code, else the English name, else the id.
    QString name(const QString& language) const;
    // The sum of the sizes of `files` (the preview not counted).
    qint64 totalSize() const;
};

// The valid fonts of a manifest document, in order. Throws kit::JsonSyntaxError for text that is not JSON
// and FormatError msgFontListMalformed when it is not an object with a "fonts" list.
QList<FontInfo> parseFontManifest(const QString& text);

} // namespace velumo
