/*
 * Collects the folders of a library from a directory listing and decides which of them to show.
 * FolderCollector takes the entries one by one and relies on a folder coming before its contents;
 * m_index finds the parent of each entry. listedFolders then uses the same order twice: backwards
 * to pass page and file marks up to the parents, forwards to pass the decision down.
 */
#include "library/folder_scan.h"

#include "domain/name_order.h"
#include "domain/page_format.h"
#include "kit/fs/listing.h"
#include "kit/text/text.h"

#include <algorithm>

namespace velumo {

void FolderCollector::add(const kit::FsEntry& entry)
{
    const bool folder = entry.type == kit::FsEntry::Type::folder;
    if (!folder && entry.type != kit::FsEntry::Type::file)
        return;
    const qsizetype slash = entry.path.lastIndexOf('/');
    qsizetype parent = -1;
    if (slash >= 0) {
        // fromRawData borrows the bytes of the path for this lookup alone; the keys kept in
        // m_index are the full paths inserted below.
        const auto found = m_index.constFind(QByteArray::fromRawData(entry.path.constData(), slash));
        // A skipped folder is not in m_index, so everything below it is dropped here as well,
        // level by level.
        if (found == m_index.constEnd())
            return; // below a folder that is not collected
        parent = *found;
    } else if (!folder) {
        return; // a file in the root
    }
    const QByteArray name = entry.path.mid(slash + 1);
    if (name.startsWith('.'))
        return;
    const std::optional<QString> text = kit::decodeUtf8Strict(name);
    if (!text || text->contains(QLatin1Char('\\')))
        return;
    if (!folder) {
        // A file leaves no entry of its own, just a mark on the folder that holds it.
        ScannedFolder& holder = m_folders[parent];
        (classifyFileName(*text) == FileKind::page ? holder.pages : holder.others) = true;
        return;
    }
    // The size before the append is the index of the new folder: after "a" at 0, "a/b" gets index
    // 1 and parent 0.
    m_index.insert(entry.path, m_folders.size());
    m_folders.append({parent < 0 ? *text : m_folders.at(parent).path + QLatin1Char('/') + *text, parent});
}

void FolderCollector::clear()
{
    m_folders.clear();
    m_index.clear();
}

ScannedFolders FolderCollector::take()
{
    // The indexes refer to the list being handed out, so they go with it and the collector starts
    // empty again.
    m_index.clear();
    return std::exchange(m_folders, {});
}

ScannedFolders scanFolders(const QString& root)
{
    FolderCollector collector;
    try {
        // The walk stays out of folders whose names add would refuse, which saves listing contents
        // that would be dropped anyway.
        const QVector<kit::FsEntry> entries = kit::listTree(root, {},
                                                            {.descend = [](const kit::FsEntry& folder) {
                                                                 const QByteArray name = folder.name();
                                                                 return !name.startsWith('.')
                                                                        && kit::decodeUtf8Strict(name).has_value()
                                                                        && !name.contains('\\');
                                                             },
                                                             .status = false});
        for (const kit::FsEntry& entry : entries)
            collector.add(entry);
    } catch (const std::exception&) {
        collector.clear();
    }
    return collector.take();
}

ListedFolders listedFolders(const ScannedFolders& folders)
{
    // What lies below a folder counts for it: children follow their parents, so one backward pass suffices.
    struct Below {
        bool pages = false;
        bool others = false;
    };
    QVector<Below> below(folders.size());
    // With "a" at 0 and "a/b" at 1 holding a page, i = 1 marks "a/b" and passes the mark to "a"
    // before i = 0 is reached.
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        const ScannedFolder& folder = folders.at(i);
        below[i].pages |= folder.pages;
        below[i].others |= folder.others;
        if (folder.parent >= 0) {
            below[folder.parent].pages |= below[i].pages;
            below[folder.parent].others |= below[i].others;
        }
    }
    ListedFolders result;
    result.seen.reserve(folders.size());
    QVector<bool> listed(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const ScannedFolder& folder = folders.at(i);
        result.seen.insert(folder.path);
        // The parent has a smaller index, so its decision is already made. A folder with
        // attachments alone has others but no pages and is left out; an empty one has neither and
        // is listed.
        listed[i] = (folder.parent < 0 || listed.at(folder.parent)) && (below.at(i).pages || !below.at(i).others);
        if (listed.at(i))
            result.listed.append(folder.path);
    }
    std::sort(result.listed.begin(), result.listed.end(), nameLess);
    return result;
}

} // namespace velumo
