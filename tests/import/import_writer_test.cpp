#include "import/import_writer.h"

#include "kit/async/wait_for.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "library/library.h"
#include "library/session/library_session.h"
#include "platform/system_trash.h"
#include "support/qt_print.h"
#include "support/spin_until.h"
#include "support/test_files.h"
#include "support/utf8.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>
#include <map>

using namespace velumo;
using namespace velumo::test;

namespace {

const Timestamp kNow = Timestamp::fromMicros(1700000000000000);
const Timestamp kSnippetTime = kCoreDataEpoch;

PlannedFile planned(const QString& path, const QByteArray& bytes, QStringList tags = {}, bool readOnly = false,
                    std::optional<Timestamp> modified = {})
{
    return PlannedFile{path, bytes, readOnly, tags, modified, false};
}

// Folders, pages of several formats, an attachment and a file that is neither.
ImportPlan samplePlan()
{
    ImportPlan plan;
    plan.folders = QStringList{"Work", "Work/Project"};
    plan.files = {
        planned("Work/Hello.py", "print(1)\n", {"code"}, true, kSnippetTime),
        planned("Work/Project/a.md", "---\ntags: [x]\n---\n# A\n"),
        planned("Work/Project/logo.png", QByteArray("\x89PNG", 4)),
        planned("Note.txt", ""),
        planned("blob", QByteArray("\xC0\xAF", 2)),
    };
    plan.notes = {ImportNote{ImportNoteKind::savedRaw, "blob", ""}};
    return plan;
}

// Every file and folder below `root`, relative, sorted; the metadata folder's pages only as a count.
QStringList tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        if (!path.startsWith(".velumo/pages/"))
            entries.append(path);
    }
    entries.sort();
    return entries;
}

QList<PageMeta> metasOf(const QString& root)
{
    MetaErrors errors;
    const QList<PageMeta> metas = LibraryStore::open(root).readAllPageMetas(errors);
    EXPECT_TRUE(errors.isEmpty());
    return metas;
}

struct ImportWriterTest : ::testing::Test {
    QTemporaryDir dir;
    QString base = canonicalPath(dir);
    std::shared_ptr<ImportToken> token = std::make_shared<ImportToken>();
    QList<std::pair<qsizetype, qsizetype>> progress;
    ImportProgress onProgress = [this](qsizetype done, qsizetype total) { progress.append({done, total}); };

    ImportReport asNew(const ImportPlan& plan, const QString& target, ImportWriterOptions options = {})
    {
        if (!options.clock)
            options.clock = [] { return kNow; };
        return kit::waitFor(importAsNewLibrary(plan, target, onProgress, token, options));
    }

    // A library at base/lib with the given files.
    QString makeLibrary(const QStringList& files)
    {
        const QString root = base + "/lib";
        QDir().mkpath(root);
        for (const QString& file : files)
            writeFile(root + '/' + file, "x");
        LibraryStore::create(root, "lib");
        return root;
    }
};

TEST_F(ImportWriterTest, NewLibrary)
{
    const ImportPlan plan = samplePlan();
    const QString target = base + "/new/Snippets";
    const ImportReport report = asNew(plan, target);

    EXPECT_EQ(report.location, target);
    EXPECT_EQ(report.notes, plan.notes);
    EXPECT_EQ(progress, (QList<std::pair<qsizetype, qsizetype>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(tree(target), QStringList({".velumo", ".velumo/library.json", ".velumo/pages", ".velumo/views", "Note.txt",
                                         "Work", "Work/Hello.py", "Work/Project", "Work/Project/a.md",
                                         "Work/Project/logo.png", "blob"}));
    for (const PlannedFile& file : plan.files)
        EXPECT_EQ(readFile(target + '/' + file.path), file.bytes) << qPrintable(file.path);
    EXPECT_EQ(QFileInfo(target + "/Work/Hello.py").lastModified().toUTC().toString(Qt::ISODate),
              QStringLiteral("2001-01-01T00:00:00Z"));

    const LibraryStore store = LibraryStore::open(target);
    EXPECT_EQ(store.info().name(), QStringLiteral("Snippets"));
    std::map<QString, PageMeta> byPath;
    for (const PageMeta& meta : metasOf(target))
        byPath.emplace(meta.path(), meta);
    ASSERT_EQ(byPath.size(), 3);
    ASSERT_TRUE(byPath.count("Work/Hello.py") && byPath.count("Note.txt") && byPath.count("Work/Project/a.md"));
    const PageMeta& hello = byPath.at("Work/Hello.py");
    EXPECT_EQ(hello.format(), PageFormat::code("python"));
    EXPECT_TRUE(hello.readOnly());
    EXPECT_EQ(hello.tags(), QStringList({"code"}));
    EXPECT_EQ(hello.contentHash(), hashBytes("print(1)\n"));
    EXPECT_EQ(hello.createdAt(), kSnippetTime);
    EXPECT_EQ(hello.modifiedAt(), kSnippetTime);
    EXPECT_EQ(byPath.at("Note.txt").modifiedAt(), kNow);
    EXPECT_EQ(byPath.at("Note.txt").extra(), kit::Json::object());

    // Opening it finds every page already known: nothing new is made.
    const Library library = Library::open(target);
    EXPECT_EQ(library.metas().size(), 3);
    EXPECT_EQ(metasOf(target).size(), 3);
}

TEST_F(ImportWriterTest, NewLibraryTargets)
{
    QDir().mkpath(base + "/hidden-only/.git");
    writeFile(base + "/hidden-only/.DS_Store", "x");
    QDir().mkpath(base + "/empty");
    writeFile(base + "/full/a.txt", "x");
    writeFile(base + "/file", "x");
    QDir().mkpath(base + "/library");
    LibraryStore::create(base + "/library", "l");
    const struct {
        QString path;
        bool empty;
    } cases[] = {
        {base + "/missing/deeper", true}, {base + "/empty", true},  {base + "/hidden-only", true},
        {base + "/full", false},          {base + "/library", false}, {base + "/file", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmptyFolderForImport(c.path), c.empty) << qPrintable(c.path);

    // A folder holding only hidden entries takes the import; the others are refused before anything is written.
    asNew(samplePlan(), base + "/hidden-only");
    EXPECT_TRUE(QFileInfo::exists(base + "/hidden-only/.git"));
    EXPECT_TRUE(QFileInfo::exists(base + "/hidden-only/Work/Hello.py"));
    for (const QString name : {"full", "library"}) {
        const QStringList before = tree(base + '/' + name);
        EXPECT_EQ(failureOf([&] { asNew(samplePlan(), base + '/' + name); }),
                  q("LibraryException: 请选择一个空文件夹：") + base + '/' + name);
        EXPECT_EQ(tree(base + '/' + name), before);
    }

    // A plan whose paths could leave the root or hide is refused before anything is written.
    for (const QString bad : {"../escape.txt", "a//b.txt", ".hidden/x.txt", "a/./b.txt"}) {
        ImportPlan plan = samplePlan();
        plan.files.append(planned(bad, "x"));
        EXPECT_EQ(failureOf([&] { asNew(plan, base + "/bad"); }), q("LibraryException: 导入计划中有无效的路径：") + bad);
        EXPECT_FALSE(QFileInfo::exists(base + "/bad"));
    }
}

// Nothing is written through a link or a file where the metadata folder, its "local" or a library's folder
// must be: the import is refused before anything is written, and what the link leads to stays as it was.
TEST_F(ImportWriterTest, NeverWritesThroughALinkInTheMetadataFolder)
{
    const QString other = base + "/other";
    QDir().mkpath(other);
    // New libraries: a target holding only a linked ".velumo", or a ".velumo" file.
    QDir().mkpath(base + "/linked");
    ASSERT_TRUE(QFile::link(other, base + "/linked/.velumo"));
    writeFile(base + "/file/.velumo", "not a folder");
    for (const QString name : {"linked", "file"}) {
        const QString target = base + '/' + name;
        EXPECT_TRUE(isEmptyFolderForImport(target));
        EXPECT_EQ(failureOf([&] { asNew(samplePlan(), target); }),
                  q("LibraryException: 不是文件夹（是链接或文件）：") + target + "/.velumo");
        EXPECT_EQ(tree(target), QStringList({".velumo"})) << qPrintable(name);
    }

    // Into a library whose ".velumo/local" is a link or a file.
    const QString root = makeLibrary({"keep.md"});
    Library library = Library::open(root);
    const QString local = root + "/.velumo/local";
    for (const bool linked : {true, false}) {
        if (linked)
            ASSERT_TRUE(QFile::link(other, local));
        else
            writeFile(local, "not a folder");
        const QStringList before = tree(root);
        EXPECT_EQ(failureOf([&] { kit::waitFor(importIntoLibrary(samplePlan(), library, "Export", onProgress, token)); }),
                  q("LibraryException: 不是文件夹（是链接或文件）：") + local);
        EXPECT_EQ(tree(root), before);
        ASSERT_TRUE(QFile::remove(local));
    }
    EXPECT_EQ(tree(other), QStringList());

    // A library made where ".velumo/pages" is a link: refused before its description is written.
    QDir().mkpath(base + "/pages-linked/.velumo");
    ASSERT_TRUE(QFile::link(other, base + "/pages-linked/.velumo/pages"));
    EXPECT_EQ(failureOf([&] { LibraryStore::create(base + "/pages-linked", "l"); }),
              q("LibraryException: 不是文件夹（是链接或文件）：") + base + "/pages-linked/.velumo/pages");
    EXPECT_FALSE(LibraryStore::isLibrary(base + "/pages-linked"));
    EXPECT_EQ(tree(other), QStringList());
}

// The plan's folders are made once each, relative to their parent, and the token is looked at before each.
// A folder too deep for a path ends the writing as mkdir would; a cancel ends it before the next folder.
TEST_F(ImportWriterTest, FolderStepStopsAtAFolderTooDeepAndAtACancel)
{
    ImportPlan plan;
    const QString name(200, QLatin1Char('x'));
    for (QString folder = name; folder.size() < 6000; folder += '/' + name)
        plan.folders.append(folder);
    plan.files = {planned(plan.folders.at(2) + "/deep.md", "x")};

    EXPECT_EQ(failureOf([&] { asNew(plan, base + "/deep"); }),
              QStringLiteral("FileSystemException: Cannot create folder: File name too long"));
    EXPECT_EQ(tree(base + "/deep"), QStringList());

    token->cancel();
    EXPECT_EQ(failureOf([&] { asNew(plan, base + "/cancelled"); }), QStringLiteral("ImportCancelled"));
    EXPECT_EQ(tree(base + "/cancelled"), QStringList());
}

TEST_F(ImportWriterTest, CancelledImportLeavesNothing)
{
    // Cancelled while the second file is being written: the writer stops before the third.
    ImportWriterOptions options;
    options.writeFile = [this](const QString& path, const QByteArray& bytes) {
        if (path.endsWith("a.md"))
            token->cancel();
        writeFile(path, bytes);
    };
    const QString target = base + "/new";
    EXPECT_EQ(failureOf([&] { asNew(samplePlan(), target, options); }), QStringLiteral("ImportCancelled"));
    EXPECT_EQ(tree(target), QStringList());
    EXPECT_EQ(progress.size(), 2);

    // Into a library: no folder appears and the staging folder is gone.
    const QString root = makeLibrary({"keep.md"});
    const QStringList before = tree(root);
    token = std::make_shared<ImportToken>();
    Library library = Library::open(root);
    EXPECT_EQ(failureOf([&] { kit::waitFor(importIntoLibrary(samplePlan(), library, "Export", onProgress, token, options)); }),
              QStringLiteral("ImportCancelled"));
    const QStringList after = tree(root);
    EXPECT_EQ(QStringList(after).filter(QRegularExpression("^(?!\\.velumo/local)")), before);
    EXPECT_EQ(QDir(root + "/.velumo/local").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Cancelled before the first file: nothing at all is written.
    token = std::make_shared<ImportToken>();
    token->cancel();
    progress.clear();
    EXPECT_EQ(failureOf([&] { asNew(samplePlan(), base + "/never"); }), QStringLiteral("ImportCancelled"));
    EXPECT_EQ(tree(base + "/never"), QStringList());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(ImportWriterTest, FailedFileIsReportedAndTheRestGoOn)
{
    ImportWriterOptions options;
    options.writeFile = [](const QString& path, const QByteArray& bytes) {
        if (path.endsWith("/a.md"))
            throw kit::FileSystemException(QStringLiteral("Cannot write file: No space left on device"), path, ENOSPC);
        writeFile(path, bytes);
    };
    const QString target = base + "/new";
    const ImportReport report = asNew(samplePlan(), target, options);
    const ImportNote failed{ImportNoteKind::writeFailed, "Work/Project/a.md", "Cannot write file: No space left on device"};
    EXPECT_EQ(report.notes.last(), failed);
    EXPECT_EQ(report.failures(), QList<ImportNote>({failed}));
    EXPECT_EQ(progress.last(), (std::pair<qsizetype, qsizetype>(5, 5)));
    EXPECT_FALSE(QFileInfo::exists(target + "/Work/Project/a.md"));
    EXPECT_TRUE(QFileInfo::exists(target + "/Work/Project/logo.png"));
    EXPECT_EQ(metasOf(target).size(), 2);
    EXPECT_EQ(report.pagesWritten(), 2);
}

TEST_F(ImportWriterTest, NamesCutToFitAreWrittenAndCanBeSavedAgain)
{
    SnLibrary library;
    const QString name(100, QChar(0x540D)); // 300 bytes of UTF-8
    library.snippets.insert("s", SnSnippet{name, {}, false, {}, {"a"}, {}});
    library.assets.insert("a", SnAsset{"plan.md", {}, {}, 0, "# Plan\n"});
    const ImportPlan plan = planImport(library, {});
    const QString target = base + "/new";
    const ImportReport report = asNew(plan, target);

    EXPECT_TRUE(report.failures().isEmpty());
    EXPECT_EQ(report.pagesWritten(), 1);
    const QString page = target + '/' + plan.files.first().path;
    EXPECT_EQ(readFile(page), QByteArray("# Plan\n"));
    // An edit saves through a temporary sibling with a longer name.
    kit::writeFileAtomic(page, "# Plan, edited\n");
    EXPECT_EQ(readFile(page), QByteArray("# Plan, edited\n"));
}

TEST_F(ImportWriterTest, NewLibraryRefusesToReplaceWhatAppearedMeanwhile)
{
    // Another program makes "Work" in the target while the import writes into its staging folder.
    const QString target = base + "/new";
    ImportWriterOptions options;
    options.writeFile = [&](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(target + "/Work");
        writeFile(target + "/Work/theirs.txt", "theirs");
        writeFile(path, bytes);
    };
    EXPECT_EQ(failureOf([&] { asNew(samplePlan(), target, options); }),
              q("LibraryException: 目标文件夹中已有同名的项：") + target + "/Work");
    EXPECT_EQ(readFile(target + "/Work/theirs.txt"), QByteArray("theirs"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter(".velumo-import"),
              QStringList());
}

TEST_F(ImportWriterTest, IntoLibrary)
{
    // Taken names: folders whole, files without their extension, in any case.
    const QString root = makeLibrary({"EXPORT/old.md", "export 2.md", "keep.md"});
    Library library = Library::open(root);
    const ImportReport report =
        kit::waitFor(importIntoLibrary(samplePlan(), library, " Export ", onProgress, token));
    EXPECT_EQ(report.location, root + "/Export 3");
    EXPECT_EQ(progress.last(), (std::pair<qsizetype, qsizetype>(5, 5)));
    EXPECT_EQ(readFile(root + "/Export 3/Work/Hello.py"), QByteArray("print(1)\n"));
    EXPECT_EQ(QDir(root + "/.velumo/local").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The library has taken the pages up with the metadata the writer made; each page has one record.
    const auto hello = library.pageByPath("Export 3/Work/Hello.py");
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->readOnly());
    EXPECT_EQ(hello->tags(), QStringList({"code"}));
    EXPECT_TRUE(library.pageByPath("Export 3/Note.txt"));
    EXPECT_TRUE(library.files().contains("Export 3/Work/Project/logo.png"));
    QStringList paths;
    for (const PageMeta& meta : metasOf(root))
        paths.append(meta.path());
    paths.sort();
    EXPECT_EQ(paths, QStringList({"EXPORT/old.md", "Export 3/Note.txt", "Export 3/Work/Hello.py",
                                  "Export 3/Work/Project/a.md", "export 2.md", "keep.md"}));

    // A library of a newer format takes nothing.
    const QString newer = base + "/newer";
    QDir().mkpath(newer + "/.velumo/pages");
    writeFile(newer + "/.velumo/library.json",
              "{\"formatVersion\": 2, \"libraryId\": \"01890000-0000-7000-8000-000000000000\", \"name\": \"n\", "
              "\"createdAt\": \"2024-01-01T00:00:00.000Z\"}\n");
    Library readOnly = Library::open(newer);
    EXPECT_EQ(failureOf([&] { kit::waitFor(importIntoLibrary(samplePlan(), readOnly, "X", onProgress, token)); }),
              q("LibraryException: 库是只读的"));
    EXPECT_FALSE(QFileInfo::exists(newer + "/X"));
}

// A process ended (kill -9) after an import wrote its pages' records and before its folder moved into place: the
// next opening removes those records with the staging folder, so that no page of a file that never arrived
// lingers in the metadata folder. Once the folder is in place, the records are the pages' and stay.
TEST_F(ImportWriterTest, RecordsOfAnInterruptedImportGoWithItsStagingFolder)
{
    const QString root = makeLibrary({"keep.md"});
    const QString copy = base + "/killed";
    ImportWriterOptions options;
    options.clock = [] { return kNow; };
    // What the process leaves when it ends right here: a copy of the whole library at this moment.
    options.beforeMove = [&] {
        std::filesystem::copy(root.toStdString(), copy.toStdString(), std::filesystem::copy_options::recursive);
    };
    Library library = Library::open(root);
    kit::waitFor(importIntoLibrary(samplePlan(), library, "Export", onProgress, token, options));
    ASSERT_EQ(metasOf(copy).size(), 4) << "the copy holds the import's records";

    // Within a minute of the import's last write its staging folder may belong to an import still running
    // (elsewhere, on a shared folder): it stays, with the records.
    Library::open(copy);
    EXPECT_EQ(metasOf(copy).size(), 4);

    const Clock later = [] { return Timestamp::fromMicros(Timestamp::now().micros() + 120'000'000); };
    const Library reopened = Library::open(copy, {}, {}, later);
    QStringList paths;
    for (const PageMeta& meta : metasOf(copy))
        paths << meta.path();
    EXPECT_EQ(paths, QStringList{"keep.md"});
    EXPECT_TRUE(reopened.orphans().isEmpty());
    EXPECT_EQ(QDir(copy + "/.velumo/local").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The import itself went on: its folder is in place with its records, and nothing of it is left in "local".
    EXPECT_EQ(metasOf(root).size(), 4);
    EXPECT_EQ(QDir(root + "/.velumo/local").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_TRUE(Library::open(root, {}, {}, later).pageByPath("Export/Work/Hello.py"));
}

// With the library open in a session, its watcher sees the imported folder only after the library has taken
// it up: it never makes a second metadata record for an imported page.
TEST_F(ImportWriterTest, OpenSessionKeepsOneRecordPerPage)
{
    const QString root = makeLibrary({"keep.md"});
    SystemTrash systemTrash{nullptr};
    auto session = kit::waitFor(LibrarySession::open(root, base + "/appdata", systemTrash));
    QStringList seen;
    QObject::connect(session.get(), &LibrarySession::changes,
                     [&](const LibraryEvent& event) { seen.append(event.paths); });

    kit::waitFor(importIntoLibrary(samplePlan(), session->library(), "Export", onProgress, token));
    // A later outside change is flushed after the watcher's hints of the import.
    writeFile(root + "/later.md", "later");
    ASSERT_TRUE(test::spinUntil([&] { return seen.contains("later.md"); }));

    QMap<QString, int> records;
    for (const PageMeta& meta : metasOf(root))
        ++records[meta.path()];
    EXPECT_EQ(records, (QMap<QString, int>{{"Export/Note.txt", 1}, {"Export/Work/Hello.py", 1},
                                           {"Export/Work/Project/a.md", 1}, {"keep.md", 1}, {"later.md", 1}}));
    kit::waitFor(session->close());
}

} // namespace
