/*
 * Reads and writes the folder colours of a library as one JSON file in its meta folder. Reading is
 * lenient: an unusable file gives an empty map, and an unusable entry is left out while the others
 * stay. Writing replaces the whole file, so entries that read left out are lost once its result is
 * written back.
 */
#include "library/folder_colors.h"

#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/json/json.h"
#include "kit/text/text.h"

#include <QDir>
#include <QFile>

namespace velumo {

namespace {

// Names are matched exactly, including case; an unknown one gives nullopt, which makes read drop
// the entry.
std::optional<QString> knownColor(const QString& name)
{
    static const QStringList names = {"red", "orange", "yellow", "green", "blue", "purple", "pink"};
    if (name == QLatin1String("gray"))
        return QStringLiteral("pink");
    if (names.contains(name))
        return name;
    return std::nullopt;
}

} // namespace

QString FolderColorStore::file() const
{
    return LibraryStore::metaDir(m_store.root()) + QStringLiteral("/folder-colors.json");
}

FolderColors FolderColorStore::read() const
{
    FolderColors colors;
    QFile input(file());
    if (!input.open(QIODevice::ReadOnly))
        return colors;
    // Invalid UTF-8 rejects the whole file before the parser sees it.
    const auto text = kit::decodeUtf8Strict(input.readAll());
    if (!text)
        return colors;
    kit::Json value;
    try {
        value = kit::parseJson(*text);
    } catch (const kit::JsonSyntaxError&) {
        return colors;
    }
    if (!value.is_object())
        return colors;
    const auto members = value.find("colors");
    if (members == value.end() || !members->is_object())
        return colors;
    for (const auto& [key, name] : members->items()) {
        // A value that is no string gives no name and skips just this entry.
        const auto nameText = kit::jsonString(name);
        const auto color = nameText ? knownColor(*nameText) : std::nullopt;
        if (!key.empty() && color)
            colors.insert(kit::fromStd(key), *color);
    }
    return colors;
}

void FolderColorStore::write(const FolderColors& colors) const
{
    // Checked first, so that a library of a newer format is left untouched.
    if (m_store.info().formatVersion() > 1)
        throw LibraryException(&L::msgLibraryReadOnly);
    // QMap keeps its keys in QString order, which is the UTF-16 code-unit order.
    kit::Json members = kit::Json::object();
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        members[kit::toStd(it.key())] = kit::toStd(it.value());
    kit::Json value = kit::Json::object();
    value["v"] = 1;
    value["colors"] = std::move(members);
    kit::writeFileAtomicWithin(m_store.root(), file(), kit::encodeJson(value, kit::FinalNewline::no));
}

} // namespace velumo
