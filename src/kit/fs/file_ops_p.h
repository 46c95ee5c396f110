#pragma once
// Test seam of file_ops.cpp.

namespace velumo::kit::detail {

// The renameat2 call behind renameNoReplace. Tests replace it with one that answers EINVAL, as file systems
// without RENAME_NOREPLACE do (NFS, 9p, FUSE), to run the fallback.
using RenameAt2 = int (*)(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath, unsigned int flags);
extern RenameAt2 renameAt2;

// Opens a new unnamed file for writing in the open folder `folderFd` (O_TMPFILE), as FolderWriter does.
// Tests replace it with one that answers EOPNOTSUPP, as file systems without unnamed files do.
using OpenUnnamed = int (*)(int folderFd);
extern OpenUnnamed openUnnamed;

} // namespace velumo::kit::detail
