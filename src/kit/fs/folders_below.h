#pragma once
// Reaching and making folders below a base folder without following a symbolic link anywhere below it: each
// folder is opened or made relative to its parent's open descriptor, so a link (or a file) where a folder
// should be is refused instead of leading somewhere else.

#include <QByteArray>
#include <QList>
#include <QString>

namespace velumo::kit {

// Opens the folder `sub` ("/"-separated; empty for `base` itself) below `base`, a segment at a time without
// following a link, and gives its descriptor, which the caller closes. Throws FileSystemException naming
// base/sub: ENOENT where a segment is missing, ENOTDIR where one is a link or a file, EINVAL for an empty,
// "." or ".." segment.
int openFolderBelow(const QString& base, const QByteArray& sub);

// Makes folders below `base`, each with one mkdirat relative to its parent's open descriptor. The parent of
// the folder made last stays open, so folders made parents first and depth first (as an import plan lists
// them) cost one mkdirat and one openat each however deep they lie, and nothing resolves a path again.
class FolderMaker {
public:
    // Opens `base` (a link in its last segment is refused). Throws FileSystemException.
    explicit FolderMaker(QString base);
    ~FolderMaker();
    FolderMaker(const FolderMaker&) = delete;
    FolderMaker& operator=(const FolderMaker&) = delete;

    // Makes the folder `relative` ("/"-separated) and those of its ancestors that are missing; a real folder
    // already there is taken as it is. Throws FileSystemException naming the folder concerned: ENOTDIR for a
    // link or a file in the way, EINVAL for an empty, "." or ".." segment, and ENAMETOOLONG when base/relative
    // is longer than a path may be (PATH_MAX), as mkdir refuses it, so that all it makes stays reachable by path.
    void make(const QString& relative);

private:
    // Opens the folder of the first `depth` of `segments` (made where missing) as the open folder.
    void enter(const QList<QByteArray>& segments, qsizetype depth);
    // The path of the folder of the first `count` of `segments`.
    QString pathOf(const QList<QByteArray>& segments, qsizetype count) const;

    QString m_base;
    int m_baseFd = -1;
    // The open folder (the base while m_open is empty) and its segments below the base.
    int m_fd = -1;
    QList<QByteArray> m_open;
};

} // namespace velumo::kit
