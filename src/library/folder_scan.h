#pragma once
// The folders of a library as a walk of its folder sees them: every folder that is not hidden and whose
// name is a valid library name, in listing order (a folder before what lies below it), with whether a page
// file or another file lies directly in it. Symbolic links are neither followed nor counted, and nothing
// below a hidden folder is seen.
//
// The snapshot scan collects it on the way (scan's `folders`), so that opening a library lists its folders
// once; scanFolders walks the folder for it alone.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace velumo {

namespace kit {
struct FsEntry;
}

struct ScannedFolder {
    // Library-relative, "/"-separated.
    QString path;
    // Index of the parent folder in the list, or -1 for a folder in the root.
    qsizetype parent = -1;
    // A page file lies directly in the folder.
    bool pages = false;
    // Another regular file (an attachment or an ignored file) lies directly in the folder.
    bool others = false;

    bool operator==(const ScannedFolder&) const = default;
};

using ScannedFolders = QVector<ScannedFolder>;

// Builds ScannedFolders from the entries of a recursive, depth-first listing of the library root.
class FolderCollector {
public:
    // Takes the next entry of the listing.
    void add(const kit::FsEntry& entry);
    // `entering` runs while the walk goes on, as it reaches each folder below the root: before it lists the
    // folder (`entered`) or passes over what lies below it.
    void onEntering(std::function<void(const kit::FsEntry& folder, bool entered)> entering)
    {
        m_entering = std::move(entering);
    }
    // Called by the walk.
    void entering(const kit::FsEntry& folder, bool entered) const
    {
        if (m_entering)
            m_entering(folder, entered);
    }
    // Forgets everything taken (a listing that failed sees no folders).
    void clear();
    ScannedFolders take();

private:
    std::function<void(const kit::FsEntry& folder, bool entered)> m_entering;
    ScannedFolders m_folders;
    // Listed bytes of each collected folder -> its index.
    QHash<QByteArray, qsizetype> m_index;
};

// Walks the library root (types only, no status of each file). A failure of the walk gives what was seen
// up to it: nothing when the root itself cannot be listed.
ScannedFolders scanFolders(const QString& root);

// What the workspace lists of the scanned folders: a folder is listed when a page lies somewhere below it
// or no other file does (so empty folders are listed and a folder of attachments only is not), and never
// below a folder that is not listed. `listed` is in name order (compareNames on the whole paths); `seen` holds
// every scanned folder.
struct ListedFolders {
    QStringList listed;
    QSet<QString> seen;
};
ListedFolders listedFolders(const ScannedFolders& folders);

} // namespace velumo
