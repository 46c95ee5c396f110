#pragma once
// The folder colours of one library, kept in R/.velumo/folder-colors.json as {"v": 1, "colors": {path: name}}
// (two-space JSON, members sorted by path, no final line feed). The colour names are "red", "orange",
// "yellow", "green", "blue", "purple" and "pink"; an older "gray" reads as "pink".

#include "library/library_store.h"

#include <QMap>

namespace velumo {

// Library-relative folder path -> colour name, ordered by path in UTF-16 code units.
using FolderColors = QMap<QString, QString>;

class FolderColorStore {
public:
    explicit FolderColorStore(LibraryStore store) : m_store(std::move(store)) {}

    // The stored colours with valid names; a missing or broken file reads as none. Never fails.
    FolderColors read() const;
    // Replaces the whole file with `colors`, unchanged (callers pass valid names). Throws LibraryException
    // msgLibraryReadOnly for a library of a newer format, or the write's FileSystemException.
    void write(const FolderColors& colors) const;

private:
    QString file() const;

    LibraryStore m_store;
};

} // namespace velumo
