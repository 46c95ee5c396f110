/*
 * Checks on a real file system that files are written whole or not at all. The free functions come
 * first: replacing, creating without replacing, and writing below a folder that must not be made
 * again. The FolderWriter tests then run each scenario twice, once with the system's unnamed files
 * and once with them refused, because the writer has a separate path for each. UnnamedFiles
 * switches between the two through a process-wide function pointer, so it has to be in place
 * before the writer first writes and must outlive its use. Folder listings that include hidden
 * names reveal leftover temporaries.
 */
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops_p.h"
#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <atomic>
#include <functional>
#include <numeric>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velumo::kit;

namespace {

// A file that cannot be opened reads as "(missing)", which keeps it apart from an empty file in
// comparisons.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Temporary names begin with a dot, so without the Hidden flag the list would be empty even when
// something was left behind. Subfolders are not searched.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Neither "a" nor "b" exists at the first write, so that write has to make both.
TEST(AtomicWrite, CreatesFoldersAndReplacesKeepingPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a/b/page.json");
    writeFileAtomic(path, "one");
    EXPECT_EQ(readAll(path), "one");

    ::chmod(QFile::encodeName(path).constData(), 0600);
    writeFileAtomic(path, "two", false);
    EXPECT_EQ(readAll(path), "two");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask leaves out the file type bits. Mode 0600 differs from what a new file commonly
    // gets, so a replacement that did not carry the old mode over would show here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(temporaries(dir.path() + QStringLiteral("/a/b")).isEmpty());

    // The stamp of the write is the file's own, as a scan of the folder reads it.
    WrittenStamp stamp;
    writeFileAtomic(path, "three!", true, &stamp);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(stamp.size, 6);
    // The division drops the nanoseconds below a whole microsecond, so 1999 gives 1. A stamp that
    // rounded would differ from what a scan computes.
    EXPECT_EQ(stamp.modifiedMicros, qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000);
}

// The data can be written, but the last step, putting it in place of the destination, cannot
// succeed.
TEST(AtomicWrite, FailedRenameLeavesDestinationAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/occupied");
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); // a non-empty folder cannot be replaced
    try {
        writeFileAtomic(path, "data");
        // FAIL leaves the test at once, so the checks after the catch run only when the write did
        // throw.
        FAIL() << "no failure";
    } catch (const FileSystemException& error) {
        // The error names the file the caller asked for, not the temporary the writer was working
        // with.
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot replace file")));
    }
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());
}

// A taken name fails with EEXIST and its content stays as it was, while a free name may have its
// missing folders made.
TEST(AtomicWrite, NewFileNeverReplacesAndLeavesNothingOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/new.md");
    writeNewFileAtomicWithin(dir.path(), path, "first");
    EXPECT_EQ(readAll(path), "first");

    const QString dangling = dir.path() + QStringLiteral("/dangling.md");
    // The link points to nothing, so a test that follows links would call the name free. It still
    // counts as taken, and nothing may be made at the place it points to.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), dangling));
    for (const QString& taken : {path, dangling}) {
        try {
            writeNewFileAtomicWithin(dir.path(), taken, "second");
            FAIL() << "no failure";
        } catch (const FileSystemException& error) {
            EXPECT_EQ(error.osError(), EEXIST);
            EXPECT_EQ(error.path(), taken);
            EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot create file")));
        }
    }
    EXPECT_EQ(readAll(path), "first");
    // Had the write gone through the link, this file would now exist.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/nowhere")));

    // A write that fails half-way (as on a full disk) leaves neither the file nor a temporary.
    const QString big = dir.path() + QStringLiteral("/sub/big.md");
    {
        // The data is seven times the limit, so writing starts and breaks off part of the way. The
        // inner block lifts the limit again before the results are looked at.
        velumo::test::FileSizeLimit limit(16 * 1024);
        EXPECT_THROW(writeNewFileAtomicWithin(dir.path(), big, QByteArray(112 * 1024, 'x')), FileSystemException);
    }
    EXPECT_FALSE(QFileInfo::exists(big));
    EXPECT_EQ(temporaries(dir.path() + QStringLiteral("/sub")), QStringList());
}

// Writes within a folder make folders only below it: once that folder has moved away (its parent renamed),
// nothing is made at its old place and the write fails with ENOENT, whatever the write and wherever the file.
TEST(AtomicWrite, WritesWithinAFolderNeverMakeItAgain)
{
    QTemporaryDir dir;
    const QString library = dir.path() + QStringLiteral("/parent/library");
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/notes")));
    // Neither .meta nor pages exists yet. Both lie below the library folder given as the boundary,
    // so they may be made.
    writeFileAtomicWithin(library, library + QStringLiteral("/.meta/pages/a.json"), "made below");
    EXPECT_EQ(readAll(library + QStringLiteral("/.meta/pages/a.json")), "made below");
    // The boundary may also be the very folder that holds the file, in which case there is no
    // folder to make.
    writeNewFileAtomicWithin(library + QStringLiteral("/notes"), library + QStringLiteral("/notes/new.md"), "new");
    EXPECT_EQ(readAll(library + QStringLiteral("/notes/new.md")), "new");

    // Renaming the parent moves the whole tree in one step. At the old path both the library and
    // the folder above it are now missing, so making either of them again would show.
    ASSERT_EQ(::rename(QFile::encodeName(dir.path() + QStringLiteral("/parent")).constData(),
                       QFile::encodeName(dir.path() + QStringLiteral("/renamed")).constData()),
              0);
    // The entries vary the boundary and how many folders are missing below it: the file's own
    // folder, folders further up, replacing, creating, making folders alone, and a FolderWriter
    // given a boundary.
    const std::function<void()> writes[] = {
        [&] { writeFileAtomicWithin(library + QStringLiteral("/notes"), library + QStringLiteral("/notes/new.md"), "lost"); },
        [&] { writeFileAtomicWithin(library, library + QStringLiteral("/.meta/pages/b.json"), "lost"); },
        [&] { writeNewFileAtomicWithin(library, library + QStringLiteral("/other.md"), "lost"); },
        [&] { makeFoldersWithin(library, library + QStringLiteral("/.meta/trash/entry")); },
        [&] {
            FolderWriter writer(library + QStringLiteral("/.meta/pages"), library);
            writer.write(QStringLiteral("c.json"), "lost");
        },
    };
    for (const auto& write : writes) {
        try {
            write();
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining writes are still
            // tried.
            ADD_FAILURE() << "no failure";
        } catch (const FileSystemException& error) {
            EXPECT_EQ(error.osError(), ENOENT) << qPrintable(error.toString());
        }
    }
    // The moved tree is the sole entry, so no write brought "parent" back.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("renamed")});
    // The first write names this same note by its old path. The moved copy must not have received
    // its data.
    EXPECT_EQ(readAll(dir.path() + QStringLiteral("/renamed/library/notes/new.md")), "new");
}

// A name counts as a temporary if it is a dot, the destination's name, ".tmp-" and a short ending
// of lower-case letters and digits. The recognised destination comes back through the second
// argument.
TEST(AtomicWrite, TemporarySiblingNames)
{
    // A null destination marks a name that must be refused. An ending of seven characters passes
    // but eight, none, a capital or a trailing space do not. In ".a.tmp-b.json.tmp-0" the last
    // ".tmp-" is the one that splits, giving "a.tmp-b.json". "..tmp-1" would leave an empty
    // destination.
    const std::pair<const char*, const char*> names[] = {
        {".a.md.tmp-1x2y", "a.md"}, {".a.tmp-b.json.tmp-0", "a.tmp-b.json"}, {"..a.tmp-zz", ".a"},
        {".x.tmp-1z141z3", "x"},    {".a.md.tmp-", nullptr},                 {".a.md.tmp-12345678", nullptr},
        {".a.md.tmp-A", nullptr},   {"a.md.tmp-1", nullptr},                 {"..tmp-1", nullptr},
        {".tmp-1", nullptr},        {".a.md.tmp-1 ", nullptr},
    };
    for (const auto& [name, destination] : names) {
        QByteArray found;
        EXPECT_EQ(isTemporarySiblingName(name, &found), destination != nullptr) << name;
        // The output is looked at only for accepted names; nothing is expected of it after a
        // refusal.
        if (destination) {
            EXPECT_EQ(found, QByteArray(destination)) << name;
        }
    }
}

namespace {

// For its lifetime, FolderWriter's unnamed files are counted, and refused (EOPNOTSUPP, as on file systems
// without them) when `refuse`.
class UnnamedFiles {
public:
    // The current function is saved before it is replaced, so the destructor can put it back. The
    // counter starts again at zero for each object, so two of them must not be alive at once.
    explicit UnnamedFiles(bool refuse) : m_saved(detail::openUnnamed)
    {
        // The replacement is a plain function pointer and cannot capture this object, so the real
        // function has to be reachable through a static member.
        s_real = m_saved;
        s_opens = 0;
        // The plus sign turns each lambda into a function pointer. Without it the two branches
        // would have different closure types, and the conditional would not compile.
        detail::openUnnamed = refuse ? +[](int) {
            ++s_opens;
            // The caller learns the reason from errno, so it is set right before the return, as a
            // failed system call would leave it.
            errno = EOPNOTSUPP;
            return -1;
        }
                                     : +[](int folderFd) {
                                           ++s_opens;
                                           return s_real(folderFd);
                                       };
    }
    // Restores the function for the tests that follow, also when a failed check leaves the test
    // early.
    ~UnnamedFiles() { detail::openUnnamed = m_saved; }
    // A copy would restore the pointer a second time when destroyed, possibly in the middle of
    // another object's lifetime, so copying is ruled out.
    UnnamedFiles(const UnnamedFiles&) = delete;
    UnnamedFiles& operator=(const UnnamedFiles&) = delete;
    int opens() const { return s_opens; }

private:
    detail::OpenUnnamed m_saved;
    static inline detail::OpenUnnamed s_real = nullptr;
    // Atomic because a writer shared between threads calls the replacement from several of them at
    // once.
    static inline std::atomic<int> s_opens = 0;
};

// Whether the file system of `folder` makes unnamed files (some refuse them; the writer then never tries again).
bool makesUnnamedFiles(const QString& folder)
{
    // Call this before an UnnamedFiles is set up: it goes through the same function pointer, so
    // afterwards it would be counted or refused itself.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = folderFd >= 0 ? detail::openUnnamed(folderFd) : -1;
    if (fd >= 0)
        ::close(fd);
    if (folderFd >= 0)
        ::close(folderFd);
    // The descriptor is closed by now, but its number still tells whether the open succeeded.
    return fd >= 0;
}

// Hidden and System take in dot files and broken links, so a comparison with this list also proves
// that no temporary is left in the folder.
QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a symbolic link reports its own type and not that of the file it points to. A
// name that does not exist gives 0.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

// Both ways a FolderWriter can write (unnamed files linked, or the temporary sibling where they are refused)
// give what writeFileAtomic gives: new files, and whole replacements of what was there under the name.
TEST(FolderWriter, WritesNewFilesAndReplacesTakenNamesAsWriteFileAtomic)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "unnamed files refused" : "unnamed files");
        QTemporaryDir dir;
        // Asked before the replacement below is in place, so the answer is about the file system
        // and not about the test's own refusal.
        const bool unnamedHere = makesUnnamedFiles(dir.path());
        const QString folder = dir.path() + QStringLiteral("/meta/pages");
        const QString outside = dir.path() + QStringLiteral("/outside");
        writeFileAtomic(outside, "outside");
        writeFileAtomic(folder + QStringLiteral("/private.json"), "old");
        ::chmod(QFile::encodeName(folder + QStringLiteral("/private.json")).constData(), 0600);
        ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.json")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/folder.json/inside")));

        // Declared before the writer and so destroyed after it, which keeps the replaced function
        // in force for the writer's whole life.
        const UnnamedFiles unnamed(refused);
        FolderWriter writer(folder);
        writer.write(QStringLiteral("new.json"), "new");
        writer.write(QStringLiteral("名前.json"), QByteArray(70'000, 'x'));
        writer.write(QStringLiteral("private.json"), "replaced");
        // The name is taken by a link to a file outside the folder. The link itself is to be
        // replaced, and the file it points to must keep its content.
        writer.write(QStringLiteral("link.json"), "not through the link");
        try {
            writer.write(QStringLiteral("folder.json"), "data");
            FAIL() << "no failure";
        } catch (const FileSystemException& error) {
            EXPECT_EQ(error.path(), folder + QStringLiteral("/folder.json"));
            EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot replace file")));
        }
        // Comes after the failed write on purpose: the writer must still be usable, and empty
        // content must still make a file.
        writer.write(QStringLiteral("after.json"), "");
        // There are six writes, the failed one included, and each opens one unnamed file. Where
        // they are refused the first attempt is the only one, because the writer then stays with
        // temporary siblings.
        EXPECT_EQ(unnamed.opens(), refused || !unnamedHere ? 1 : 6);

        writeFileAtomic(dir.path() + QStringLiteral("/reference"), "new");
        EXPECT_EQ(readAll(folder + QStringLiteral("/new.json")), "new");
        // Compared with a file written by writeFileAtomic just now, not with a fixed number,
        // because the mode of a new file depends on the umask of the process.
        EXPECT_EQ(modeOf(folder + QStringLiteral("/new.json")), modeOf(dir.path() + QStringLiteral("/reference")));
        EXPECT_EQ(readAll(folder + QStringLiteral("/名前.json")), QByteArray(70'000, 'x'));
        EXPECT_EQ(readAll(folder + QStringLiteral("/private.json")), "replaced");
        EXPECT_EQ(modeOf(folder + QStringLiteral("/private.json")), S_IFREG | 0600);
        EXPECT_EQ(readAll(folder + QStringLiteral("/link.json")), "not through the link");
        // The link has become a regular file in its own right.
        EXPECT_TRUE(S_ISREG(modeOf(folder + QStringLiteral("/link.json"))));
        EXPECT_EQ(readAll(outside), "outside");
        EXPECT_EQ(readAll(folder + QStringLiteral("/after.json")), "");
        EXPECT_EQ(everything(folder), QStringList({QStringLiteral("after.json"), QStringLiteral("folder.json"),
                                                   QStringLiteral("link.json"), QStringLiteral("new.json"),
                                                   QStringLiteral("private.json"), QStringLiteral("名前.json")}));
        // The folder that could not be replaced still has its content.
        EXPECT_EQ(everything(folder + QStringLiteral("/folder.json")), QStringList({QStringLiteral("inside")}));
    }
}

// One writer is shared by all threads, so making the folder, falling back to temporaries and
// replacing a name all happen concurrently.
TEST(FolderWriter, WritesFromManyThreadsAtOnce)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "unnamed files refused" : "unnamed files");
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/pages");
        const UnnamedFiles unnamed(refused);
        FolderWriter writer(folder);
        std::vector<int> files(400);
        std::iota(files.begin(), files.end(), 0);
        // A hundred names are written twice, the second time while the first may still be written.
        QtConcurrent::blockingMap(files, [&](int i) {
            // Indexes 300 to 399 come round to the names 0 to 99. Both writes of a name carry the
            // same bytes, so the result does not depend on which ends last: index 308 writes "88"
            // to 8.json, as index 8 does. A mixed or partial file would differ.
            const int name = i % 300;
            writer.write(QString::number(name) + QStringLiteral(".json"), QByteArray::number(name).repeated(name % 7 + 1));
        });
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            expected << QString::number(i) + QStringLiteral(".json");
            EXPECT_EQ(readAll(folder + QLatin1Char('/') + expected.last()), QByteArray::number(i).repeated(i % 7 + 1)) << i;
        }
        // The list was built in numeric order but the folder is listed by name, where "10.json"
        // comes before "2.json".
        expected.sort();
        EXPECT_EQ(everything(folder), expected);
    }
}

// Covers a writer that never writes, one whose write breaks off, and one whose folder cannot be
// made.
TEST(FolderWriter, FailuresLeaveNothingBehind)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "unnamed files refused" : "unnamed files");
        QTemporaryDir dir;
        const UnnamedFiles unnamed(refused);
        {
            // Writing nothing creates no folder.
            FolderWriter writer(dir.path() + QStringLiteral("/unused"));
        }
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/unused")));

        // A write that fails half-way (as on a full disk) leaves neither the file nor a temporary, and the
        // writer goes on.
        const QString folder = dir.path() + QStringLiteral("/pages");
        // Made outside the block with the size limit, so that the same writer can be used again
        // once the limit is lifted.
        FolderWriter writer(folder);
        {
            velumo::test::FileSizeLimit limit(16 * 1024);
            try {
                writer.write(QStringLiteral("big.json"), QByteArray(112 * 1024, 'x'));
                FAIL() << "no failure";
            } catch (const FileSystemException& error) {
                // The failure is reported as one of writing, unlike a taken name that cannot be
                // replaced, since the data never became complete.
                EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot write file")));
            }
        }
        EXPECT_EQ(everything(folder), QStringList());
        writer.write(QStringLiteral("small.json"), "small");
        EXPECT_EQ(everything(folder), QStringList({QStringLiteral("small.json")}));

        // A folder that cannot be made fails as writeFileAtomic does.
        writeFileAtomic(dir.path() + QStringLiteral("/file"), "a file");
        // The parent of this folder is a regular file. Making the writer does not fail yet,
        // because the folder is made only when something is written.
        FolderWriter blocked(dir.path() + QStringLiteral("/file/pages"));
        try {
            blocked.write(QStringLiteral("a.json"), "a");
            FAIL() << "no failure";
        } catch (const FileSystemException& error) {
            // The path is that of the folder that could not be made, not that of a.json.
            EXPECT_EQ(error.path(), dir.path() + QStringLiteral("/file/pages"));
            EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot create folder")));
        }
        EXPECT_EQ(readAll(dir.path() + QStringLiteral("/file")), "a file");
    }
}
