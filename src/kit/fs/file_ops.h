#pragma once
// Renaming and deleting inside one volume, without following symbolic links and never replacing what is
// already there. Failures throw FileSystemException with the errno.

#include <QByteArray>
#include <QString>

namespace velumo::kit {

// Renames a file or folder; fails with EEXIST when anything (a link included) is at `to`. Where the file
// system lacks RENAME_NOREPLACE, a file is moved by a hard link and an unlink, and a folder (or a file
// where hard links are refused) by a rename after checking that `to` is free.
void renameNoReplace(const QString& from, const QString& to);

// Writes all of `bytes` to the open file `fd`, going on after interrupted and partial writes. Throws
// FileSystemException ("Cannot write file", naming `path`); the descriptor stays open either way.
void writeAll(int fd, const QByteArray& bytes, const QString& path);

// Deletes a file, a link or a folder with everything below it; links are removed, never followed.
// Nothing at `path` is no failure.
void removeTree(const QString& path);
// The same for the entry `name` of the open folder `folderFd`; `path` names it in failures.
void removeTreeAt(int folderFd, const QByteArray& name, const QString& path);

// True when anything, a broken link included, is at `path` (lstat).
bool existsNoFollow(const QString& path);

// True when both paths name the same directory entry target (same device and inode, links followed).
bool isSameFile(const QString& a, const QString& b);

} // namespace velumo::kit
