#pragma once
// What an open library keeps up to date change by change (its snapshot, the pages by folder and by path),
// compared with the same built afresh: from a whole scan of its root, and from its records and orphans.

#include "library/library.h"

#include <QMap>
#include <gtest/gtest.h>

namespace velumo::test {

// The library's snapshot holds the entries a whole scan of its root finds (in any order).
inline void expectFilesAsScanned(const Library& library)
{
    QMap<QString, FileEntry> kept, scanned;
    for (const auto& [path, entry] : library.files())
        kept.insert(path, entry);
    for (const auto& [path, entry] : scan(library.store().root(), {}))
        scanned.insert(path, entry);
    EXPECT_EQ(kept.keys(), scanned.keys());
    EXPECT_TRUE(kept == scanned);
}

// pagesByFolder, pagesBelow and pageByPath give what the live pages in metas() order give.
inline void expectPageViewsAsBuiltAfresh(const Library& library)
{
    QHash<QString, QStringList> byFolder;
    for (const PageMeta& page : library.pages())
        byFolder[parentDir(page.path())].append(page.id());
    EXPECT_EQ(library.pagesByFolder(), byFolder);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        QStringList below, found;
        for (const PageMeta& page : library.pages()) {
            if (page.path().startsWith(it.key() + QLatin1Char('/')))
                below << page.id();
        }
        for (const PageMeta& page : library.pagesBelow(it.key()))
            found << page.id();
        EXPECT_EQ(found, below) << qPrintable(it.key());
    }
    for (const auto& [path, entry] : library.files()) {
        QString first;
        for (const PageMeta& page : library.pages()) {
            if (entry.kind == FileKind::page && page.path() == path) {
                first = page.id();
                break;
            }
        }
        const std::optional<PageMeta> found = library.pageByPath(path);
        EXPECT_EQ(found ? found->id() : QString(), first) << qPrintable(path);
    }
}

} // namespace velumo::test
