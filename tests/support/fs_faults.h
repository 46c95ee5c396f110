#pragma once
// File-system faults for tests, through the seams of kit/fs.

#include "kit/fs/file_ops_p.h"

#include <cerrno>

namespace velumo::test {

// For its lifetime, renameNoReplace meets a file system without RENAME_NOREPLACE (renameat2 answers EINVAL,
// as on NFS, 9p or FUSE).
class WithoutRenameNoReplace {
public:
    WithoutRenameNoReplace() : m_saved(kit::detail::renameAt2)
    {
        kit::detail::renameAt2 = [](int, const char*, int, const char*, unsigned int) {
            errno = EINVAL;
            return -1;
        };
    }
    ~WithoutRenameNoReplace() { kit::detail::renameAt2 = m_saved; }
    WithoutRenameNoReplace(const WithoutRenameNoReplace&) = delete;
    WithoutRenameNoReplace& operator=(const WithoutRenameNoReplace&) = delete;

private:
    kit::detail::RenameAt2 m_saved;
};

} // namespace velumo::test
