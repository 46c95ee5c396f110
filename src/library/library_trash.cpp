/*
 * Moves library items into per-entry folders under the trash and rebuilds the list of entries from
 * disk. Adding writes a description first and then renames the item in beside it; listing reads
 * each description back and keeps the entry only if its item is there too. Both sides work out the
 * item's place from its former library path with the same helper, so that rule must stay the same
 * for writing and reading. No list of entries is cached: a returned item is a snapshot of its
 * description, while its page listing goes to the disk again.
 */
#include "library/library_trash.h"

#include "domain/ids.h"
#include "domain/page_format.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "kit/json/json.h"
#include "kit/text/text.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <exception>

namespace velumo {

namespace {

const QString kEntryFile = QStringLiteral("entry.json");
// Holds an item named like the description file.
const QString kReservedFolder = QStringLiteral("item");

QString lastSegment(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Where the item of an entry with this library path lies inside the entry folder.
QString contentIn(const QString& entryDir, const QString& path)
{
    // Only an item named "entry.json" takes the detour: "notes/entry.json" lies at
    // "item/entry.json" in the entry folder, "notes/a.md" at "a.md". An item that is itself named
    // "item" lies directly in the entry folder and meets no clash, since the sub-folder is made
    // only for the other case.
    const QString name = lastSegment(path);
    if (name == kEntryFile)
        return entryDir + QLatin1Char('/') + kReservedFolder + QLatin1Char('/') + name;
    return entryDir + QLatin1Char('/') + name;
}

// Turns a failed decoding into an empty result, so that _read can drop one bad record and keep the
// entry.
std::optional<PageMeta> _meta(const kit::Json& object)
{
    try {
        return PageMeta::fromJson(object);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw kit::FileSystemException(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    return file.readAll();
}

} // namespace

TrashItem::TrashItem(QString id, QString dir, QString path, bool folder, Timestamp deletedAt, QList<PageMeta> metas)
    : m_id(std::move(id)), m_dir(std::move(dir)), m_path(std::move(path)), m_folder(folder), m_deletedAt(deletedAt),
      m_metas(std::move(metas))
{
}

QString TrashItem::content() const
{
    return contentIn(m_dir, m_path);
}

QString TrashItem::name() const
{
    const QString segment = lastSegment(m_path);
    if (m_folder)
        return segment;
    // A dot at the very start is part of the name, not an extension: ".notes" stays whole, while
    // "plan.md" gives "plan".
    const int dot = segment.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? segment.left(dot) : segment;
}

QString TrashItem::parent() const
{
    const int slash = m_path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : m_path.left(slash);
}

QStringList TrashItem::pages() const
{
    QStringList paths;
    for (const TrashedPage& page : pageFiles())
        paths.append(page.path);
    return paths;
}

QList<TrashedPage> TrashItem::pageFiles() const
{
    // isDir() follows links, so a link to a folder needs the separate test; otherwise pages
    // outside the entry would be listed.
    const QString base = content();
    if (!m_folder || !QFileInfo(base).isDir() || QFileInfo(base).isSymLink())
        return {};
    QList<TrashedPage> found;
    for (const kit::FsEntry& entry : kit::listTree(base, {})) {
        if (entry.type != kit::FsEntry::Type::file)
            continue;
        const QString path = QFile::decodeName(entry.path);
        const QStringList segments = path.split(QLatin1Char('/'));
        // Each segment is tested, not just the file name, so "drafts/.old/a.md" is left out
        // because of its folder.
        if (std::any_of(segments.begin(), segments.end(), [](const QString& s) { return s.startsWith(QLatin1Char('.')); }))
            continue;
        if (formatForFileName(segments.last()))
            found.append({path, Timestamp::fromMicros(entry.modifiedMicros)});
    }
    std::sort(found.begin(), found.end(), [](const TrashedPage& a, const TrashedPage& b) { return a.path < b.path; });
    return found;
}

QString TrashItem::fileOf(const QString& relative) const
{
    if (relative.isEmpty())
        return content();
    if (!isValidRelativePath(relative))
        throw kit::FileSystemException(QStringLiteral("Invalid relative path"), relative);
    return content() + QLatin1Char('/') + relative;
}

LibraryTrash::LibraryTrash(QString root, Clock clock)
    : m_root(std::move(root)), m_clock(clock ? std::move(clock) : Clock(&Timestamp::now))
{
}

QString LibraryTrash::dir() const
{
    return m_root + QStringLiteral("/.velumo/trash");
}

TrashItem LibraryTrash::add(const QString& path, bool folder, const QList<PageMeta>& metas) const
{
    // A new id for each call keeps apart two deletions of the same path.
    const QString id = newUuidV7();
    const QString entryDir = dir() + QLatin1Char('/') + id;
    kit::makeFoldersWithin(m_root, entryDir);

    // The clock is read once, so the description and the returned item come from the same instant.
    const Timestamp now = m_clock();
    kit::Json metaArray = kit::Json::array();
    for (const PageMeta& meta : metas)
        metaArray.push_back(meta.toJson());
    kit::Json entry = kit::Json::object();
    entry["path"] = kit::toStd(path);
    entry["folder"] = folder;
    entry["deletedAt"] = kit::toStd(now.toIso());
    entry["metas"] = std::move(metaArray);
    // Written before the item moves, so an item in the trash has its former path on record. If the
    // process stops between the two steps, the item is still in the library and _read skips the
    // entry for lack of content.
    kit::writeFileAtomicWithin(entryDir, entryDir + QLatin1Char('/') + kEntryFile, kit::encodeJson(entry, kit::FinalNewline::no));

    const QString destination = contentIn(entryDir, path);
    try {
        // The rename does not make missing parent folders, so the sub-folder must exist first.
        if (lastSegment(path) == kEntryFile)
            kit::makeFoldersWithin(entryDir, entryDir + QLatin1Char('/') + kReservedFolder);
        kit::renameNoReplace(m_root + QLatin1Char('/') + path, destination);
    } catch (...) {
        // The rename is the last step of the try block, so the folder removed here holds the
        // description but not the item.
        kit::removeTree(entryDir);
        throw;
    }
    return TrashItem(id, entryDir, path, folder, now, metas);
}

QList<TrashItem> LibraryTrash::items() const
{
    const QString trashDir = dir();
    if (!QFileInfo::exists(trashDir))
        return {};
    QList<TrashItem> found;
    for (const kit::FsEntry& entry : kit::listTree(trashDir, {}, {.recursive = false})) {
        // Stray files beside the entry folders are no entries.
        if (entry.type != kit::FsEntry::Type::folder)
            continue;
        if (auto item = _read(trashDir + QLatin1Char('/') + QFile::decodeName(entry.path)))
            found.append(std::move(*item));
    }
    // Stable, so entries deleted at the same instant keep their listing order.
    std::stable_sort(found.begin(), found.end(),
                     [](const TrashItem& a, const TrashItem& b) { return a.deletedAt() > b.deletedAt(); });
    return found;
}

QByteArray LibraryTrash::mark() const
{
    if (!QFileInfo::exists(dir()))
        return {};
    QByteArray mark;
    // The zero bytes mark where a name and a time end, as a file name cannot contain one. Only the
    // top level is listed, without the type filter of items(), so a stray file counts as well,
    // while a change deep inside a trashed folder need not show.
    for (const kit::FsEntry& entry : kit::listTree(dir(), {}, {.recursive = false}))
        mark += entry.path + '\0' + QByteArray::number(entry.modifiedMicros) + '\0';
    return mark;
}

void LibraryTrash::discard(const TrashItem& item) const
{
    kit::removeTree(item.dir());
}

std::optional<TrashItem> LibraryTrash::_read(const QString& entryDir) const
{
    // Whatever throws below, such as a missing description or broken JSON, makes this one entry
    // unreadable instead of failing the whole list in items().
    try {
        const QString id = lastSegment(entryDir);
        if (!isValidId(id))
            return std::nullopt;
        const auto text = kit::decodeUtf8Strict(readAll(entryDir + QLatin1Char('/') + kEntryFile));
        if (!text)
            return std::nullopt;
        const kit::Json value = kit::parseJson(*text);
        if (!value.is_object())
            return std::nullopt;
        const auto path = value.contains("path") ? kit::jsonString(value["path"]) : std::nullopt;
        // The path must be valid before use, because content() builds a disk path from its last
        // segment.
        if (!path || !isValidRelativePath(*path))
            return std::nullopt;
        const auto deletedText = value.contains("deletedAt") ? kit::jsonString(value["deletedAt"]) : std::nullopt;
        const auto deletedAt = deletedText ? Timestamp::parseIso(*deletedText) : std::nullopt;
        if (!deletedAt)
            return std::nullopt;
        // A missing or non-boolean value reads as false, so the entry counts as a page.
        const bool folder = value.contains("folder") && value["folder"].is_boolean() && value["folder"].get<bool>();
        QList<PageMeta> metas;
        // Missing or null metadata gives an empty list, and another non-array value rejects the
        // entry. Inside the array a bad element is dropped alone: of three records with one
        // invalid, two remain.
        if (value.contains("metas") && !value["metas"].is_null()) {
            if (!value["metas"].is_array())
                return std::nullopt;
            for (const kit::Json& element : value["metas"]) {
                if (!element.is_object())
                    continue;
                if (auto meta = _meta(element))
                    metas.append(std::move(*meta));
            }
        }
        TrashItem item(id, entryDir, *path, folder, *deletedAt, std::move(metas));
        if (!kit::existsNoFollow(item.content()))
            return std::nullopt;
        return item;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velumo
