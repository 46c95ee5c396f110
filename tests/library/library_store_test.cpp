/*
 * Runs the library's on-disk store against real temporary folders and compares file bytes,
 * listings and failure texts with exact expectations. The helpers build library files and page
 * records with fixed ids and times, so that a record can be written, read back and compared as a
 * whole. Failures are compared as text, the exception's type followed by its message, so rewording
 * a message in the store breaks these tests. Bad input is put on disk directly, past the store,
 * since the store's own writers would not produce it.
 */
#include "library/folder_colors.h"
#include "library/library_store.h"

#include "domain/ids.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// Used both as a library id and as a page id; it has to pass the id check, or opening a library
// with it would fail before the part under test.
const QString kId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab");

// The version is spliced in without quotes, so the caller decides the JSON number literally: "2"
// gives a library of format 2.
QByteArray libraryJson(const QByteArray& version, const QByteArray& id = kId.toUtf8())
{
    return "{\n  \"formatVersion\": " + version + ",\n  \"libraryId\": \"" + id
           + "\",\n  \"name\": \"库\",\n  \"createdAt\": \"2024-05-01T10:11:12.345Z\"\n}\n";
}

// The two times name the same moment at different precision, so the written texts differ:
// createdAt ends in .345Z and modifiedAt in .345678Z. That shows microseconds survive and are left
// out when they are zero.
PageMeta meta(const QString& id, const QString& path, const QStringList& tags = {QStringLiteral("标签")})
{
    return PageMeta(id, path, PageFormat::markdown(), false, tags, QStringLiteral("sha256:ab"),
                    Timestamp::fromMillis(1714558272345), Timestamp::fromMicros(1714558272345678));
}

// Pads n with zeros to the twelve digits of the last id group: 5001 gives an id ending in
// 000000005001. The digits are decimal, so a test can turn the end of an id back into n.
QString numberedId(int n)
{
    return QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-%1").arg(n, 12, 10, QLatin1Char('0'));
}

} // namespace

TEST(LibraryStore, CreateWritesLibraryJsonAndFoldersThenOpens)
{
    QTemporaryDir dir;
    const LibraryStore created = LibraryStore::create(dir.path(), QStringLiteral("笔记"));
    // The store reports the canonical path, which can differ from dir.path() when the temporary
    // folder is reached through a link.
    EXPECT_EQ(created.root(), canonicalPath(dir));
    EXPECT_EQ(created.info().formatVersion(), 1);
    EXPECT_TRUE(isValidId(created.info().libraryId()));
    // The id and creation time are made during creation, so the expected text takes them from the
    // returned info; everything else, including key order, indentation and the final newline, is
    // fixed.
    EXPECT_EQ(readFile(dir.path() + "/.velumo/library.json"),
              "{\n  \"formatVersion\": 1,\n  \"libraryId\": \"" + created.info().libraryId().toUtf8()
                  + "\",\n  \"name\": \"笔记\",\n  \"createdAt\": \"" + created.info().createdAt().toIso().toUtf8()
                  + "\"\n}\n");
    EXPECT_TRUE(QFileInfo(dir.path() + "/.velumo/pages").isDir());
    EXPECT_TRUE(QFileInfo(dir.path() + "/.velumo/views").isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/.velumo/trash"));
    EXPECT_TRUE(LibraryStore::isLibrary(dir.path()));

    const LibraryStore opened = LibraryStore::open(dir.path());
    EXPECT_EQ(opened.info().libraryId(), created.info().libraryId());
    EXPECT_EQ(opened.info().createdAt(), created.info().createdAt());

    // A second creation in the same folder is refused, and so is one in a folder that does not
    // exist: the folder itself is not made on demand. Both messages name the path as it was passed
    // in.
    EXPECT_EQ(failureOf([&] { LibraryStore::create(dir.path(), QStringLiteral("x")); }),
              "LibraryException: 已经是一个库：" + dir.path());
    EXPECT_EQ(failureOf([&] { LibraryStore::create(dir.path() + "/none", QStringLiteral("x")); }),
              "LibraryException: 文件夹不存在：" + dir.path() + "/none");
}

TEST(LibraryStore, OpenFailures)
{
    // In the expected texts %1 stands for the folder, which is known once the loop has made one.
    // Two cases are easy to misread: 1.0 is refused as a format version although its value is
    // whole, and undecodable bytes surface as a FileSystemException, not as a LibraryException.
    const struct {
        const char* content; // nullptr: no library.json
        QString failure;
    } cases[] = {
        {nullptr, "LibraryException: 不是 Velumo 库（缺少 .velumo/library.json）：%1"},
        {"[1]", "LibraryException: library.json 顶层不是对象"},
        {"{\"formatVersion\": 1, \"libraryId\": \"ABC\", \"name\": \"n\", \"createdAt\": \"2024-01-01\"}",
         "LibraryException: library.json 格式错误：libraryId 不是合法 ID：ABC"},
        {"{\"formatVersion\": 1.0, \"libraryId\": \"018f2a4e-1c2b-7a3d-8e4f-0123456789ab\", \"name\": \"n\", "
         "\"createdAt\": \"2024-01-01\"}",
         "LibraryException: library.json 格式错误：字段 formatVersion 缺失或类型错误：1.0"},
        {"\xff{}", "FileSystemException: Cannot decode file as UTF-8"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        if (c.content)
            writeFile(dir.path() + "/.velumo/library.json", c.content);
        EXPECT_EQ(failureOf([&] { LibraryStore::open(dir.path()); }), QString(c.failure).replace("%1", dir.path()))
            << c.content;
    }
    QTemporaryDir dir;
    // JSON that breaks off in the middle. The text after the prefix comes from the parser, so the
    // test leaves it open.
    writeFile(dir.path() + "/.velumo/library.json", "{\"a\": ");
    EXPECT_TRUE(failureOf([&] { LibraryStore::open(dir.path()); })
                    .startsWith(QStringLiteral("LibraryException: library.json 不是合法 JSON：")));
}

TEST(LibraryStore, PageMetasAreWrittenExactlyAndReadBack)
{
    QTemporaryDir dir;
    const LibraryStore store = LibraryStore::create(dir.path(), QStringLiteral("n"));
    const PageMeta page = meta(kId, QStringLiteral("a/b.md"));
    store.writePageMeta(page);
    EXPECT_EQ(store.pageFile(kId), store.root() + "/.velumo/pages/" + kId + ".json");
    // Compares bytes, not parsed values, so a change in key order, indentation or escaping of
    // non-ASCII tags shows up here.
    EXPECT_EQ(readFile(store.pageFile(kId)),
              "{\n  \"id\": \"" + kId.toUtf8()
                  + "\",\n  \"path\": \"a/b.md\",\n  \"format\": \"markdown\",\n  \"readOnly\": false,\n"
                    "  \"tags\": [\n    \"标签\"\n  ],\n  \"contentHash\": \"sha256:ab\",\n"
                    "  \"createdAt\": \"2024-05-01T10:11:12.345Z\",\n  \"modifiedAt\": \"2024-05-01T10:11:12.345678Z\"\n}\n");

    // Passed over silently: hidden files, other extensions, folders. Reported: everything unreadable.
    const QString pages = store.root() + "/.velumo/pages/";
    // A valid id, but the file named after it will hold the record of kId. Such a mismatch has to
    // be reported, or two files could claim the same page.
    const QString otherId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0000000000ff");
    writeFile(pages + ".hidden.json", "x");
    writeFile(pages + "notes.txt", "x");
    QDir().mkpath(pages + "sub.json");
    writeFile(pages + otherId + ".json", LibraryStore::encode(meta(kId, QStringLiteral("c.md")).toJson()));
    writeFile(pages + "list.json", "[]");
    writeFile(pages + "broken.json", "{");
    MetaErrors errors;
    const QList<PageMeta> metas = store.readAllPageMetas(errors);
    // One bad file does not stop the reading: the good record still comes back while the three
    // others end up in errors.
    ASSERT_EQ(metas.size(), 1);
    EXPECT_EQ(metas.first(), page);
    // The keys are bare file names in sorted order, digits before letters, and not in the order
    // the files were written.
    EXPECT_EQ(errors.keys(), QStringList({"018f2a4e-1c2b-7a3d-8e4f-0000000000ff.json", "broken.json", "list.json"}));
    EXPECT_EQ(errors.value(otherId + ".json"), "FormatError: 文件名与 id 不一致");
    EXPECT_EQ(errors.value("list.json"), "FormatError: 顶层不是对象");
    EXPECT_TRUE(errors.value("broken.json").startsWith("JsonSyntaxError: "));

    store.deletePageMeta(kId);
    store.deletePageMeta(kId); // a missing file is no failure
    EXPECT_FALSE(QFileInfo::exists(store.pageFile(kId)));
}

// Fills one folder with thousands of ordinary records plus the odd cases, then checks that each
// record comes back intact and in listing order. A mix-up between reused buffers would show as a
// wrong or misplaced record.
TEST(LibraryStore, EveryKindOfEntryInThePagesFolderIsReadReportedOrPassedOver)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const LibraryStore store = LibraryStore::create(dir.path(), QStringLiteral("n"));
    // Kept as bytes because one of the names below is not valid UTF-8 and is joined to the folder
    // before being decoded for the file system call.
    const QByteArray pages = QFile::encodeName(store.root() + "/.velumo/pages/");
    const auto write = [&](const QByteArray& name, const QByteArray& bytes) {
        writeFile(QFile::decodeName(pages + name), bytes);
    };
    // Enough ordinary files for several rounds of every buffer and place the reading reuses.
    for (int n = 0; n < 3000; ++n)
        write(numberedId(n).toUtf8() + ".json",
              LibraryStore::encode(meta(numberedId(n), QStringLiteral("p%1.md").arg(n)).toJson()));
    // A record far larger than the room kept for a read.
    QStringList manyTags;
    // Forty thousand tags make this one file hundreds of kilobytes long, while the ordinary
    // records stay at a few hundred bytes.
    for (int n = 0; n < 40000; ++n)
        manyTags << QStringLiteral("标签%1").arg(n);
    const PageMeta large = meta(numberedId(5000), QStringLiteral("large.md"), manyTags);
    write(numberedId(5000).toUtf8() + ".json", LibraryStore::encode(large.toJson()));
    // Links are followed: to a metadata file elsewhere (read), to a folder or nowhere (passed over).
    const PageMeta linked = meta(numberedId(5001), QStringLiteral("linked.md"));
    writeFile(outside.path() + "/m.json", LibraryStore::encode(linked.toJson()));
    ASSERT_TRUE(QFile::link(outside.path() + "/m.json", QFile::decodeName(pages) + numberedId(5001) + ".json"));
    ASSERT_TRUE(QFile::link(outside.path(), QFile::decodeName(pages + "folder.json")));
    ASSERT_TRUE(QFile::link(outside.path() + "/none", QFile::decodeName(pages + "dangling.json")));
    // Reported: a name that is not UTF-8, bytes that are not UTF-8, an empty file.
    write("bad\xff.json", LibraryStore::encode(meta(numberedId(5002), QStringLiteral("x.md")).toJson()));
    write("latin.json", "{\"id\": \"caf\xe9\"}");
    write("empty.json", "");

    MetaErrors errors;
    const QList<PageMeta> metas = store.readAllPageMetas(errors);
    // The invalid byte in the name appears as U+FFFD in the key, so the failure can still be shown
    // as text. The skipped links to a folder and to nowhere have no entry here.
    EXPECT_EQ(errors.keys(), QStringList({"bad\uFFFD.json", "empty.json", "latin.json"}));
    // The content of this file is a valid record; it is refused because its name cannot match the
    // id inside.
    EXPECT_EQ(errors.value("bad\uFFFD.json"), "FormatError: 文件名与 id 不一致");
    EXPECT_EQ(errors.value("latin.json"), "FileSystemException: Cannot decode file as UTF-8");
    EXPECT_TRUE(errors.value("empty.json").startsWith("JsonSyntaxError: "));
    // Every record, exactly, in the order of the folder's listing.
    QStringList listed;
    // Lists the folder independently to learn the expected order. The 018f prefix picks the files
    // named by an id, and chopping five characters removes ".json".
    for (const kit::FsEntry& entry : kit::listTree(QFile::decodeName(pages), {}, {.recursive = false})) {
        const QString name = QFile::decodeName(entry.path);
        if (name.startsWith(QStringLiteral("018f")))
            listed << name.chopped(5);
    }
    QStringList ids;
    for (const PageMeta& page : metas)
        ids << page.id();
    EXPECT_EQ(ids, listed);
    // 3000 numbered records, the large one and the linked one.
    ASSERT_EQ(metas.size(), 3002);
    for (const PageMeta& page : metas) {
        // Recovers the number from the last twelve digits of the id to choose the expected record:
        // 5000 is the large one, 5001 the linked one, and 17 would be the page p17.md.
        const int n = page.id().right(12).toInt();
        EXPECT_EQ(page, n == 5000 ? large : n == 5001 ? linked : meta(page.id(), QStringLiteral("p%1.md").arg(n))) << n;
    }
}

// Separates listing from reading to play out a race with another program. A file that vanished or
// was replaced since the listing becomes an error under its name, and the remaining files are
// still read.
TEST(LibraryStore, FilesThatChangeAfterTheListingAreReadAsTheyAreThen)
{
    QTemporaryDir dir;
    const LibraryStore store = LibraryStore::create(dir.path(), QStringLiteral("n"));
    const QString pages = store.root() + "/.velumo/pages/";
    for (int n = 0; n < 4; ++n)
        store.writePageMeta(meta(numberedId(n), QStringLiteral("p%1.md").arg(n)));
    // The listing has to be taken before the changes below; taken later, it would see the new
    // state and test nothing.
    const kit::ListedFolder folder(pages, {.status = false});
    // After the listing: one file is gone, one is a folder now, one has other content, one is new.
    QFile::remove(pages + numberedId(0) + ".json");
    QFile::remove(pages + numberedId(1) + ".json");
    QDir().mkpath(pages + numberedId(1) + ".json");
    writeFile(pages + numberedId(2) + ".json", "[]");
    store.writePageMeta(meta(numberedId(4), QStringLiteral("new.md")));
    MetaErrors errors;
    QList<PageMeta> metas;
    readListedPageMetas(folder, errors, nullptr, [](qsizetype) {}, [&](PageMeta&& page) { metas << page; });
    // Page 4 is missing although its file is there now, because reading follows the listing and
    // does not look for newer files.
    EXPECT_EQ(metas, QList<PageMeta>({meta(numberedId(3), QStringLiteral("p3.md"))}));
    EXPECT_EQ(errors, MetaErrors({
                          {numberedId(0) + ".json", "FileSystemException: Cannot open file: No such file or directory"},
                          {numberedId(1) + ".json", "FileSystemException: Cannot read file: Is a directory"},
                          {numberedId(2) + ".json", "FormatError: 顶层不是对象"},
                      }));
}

TEST(LibraryStore, NewerFormatOpensReadOnly)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/.velumo/library.json", libraryJson("2"));
    // Written straight to disk, since a library of this format refuses the store's own writes. It
    // also gives the refused deletion something to leave in place.
    writeFile(dir.path() + "/.velumo/pages/" + kId + ".json", LibraryStore::encode(meta(kId, "a.md").toJson()));
    const LibraryStore store = LibraryStore::open(dir.path());
    const QString readOnly = QStringLiteral("LibraryException: 库的格式版本 2 高于本客户端支持的 1，只能只读打开");
    EXPECT_EQ(failureOf([&] { store.writePageMeta(meta(QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-000000000001"), "b.md")); }),
              readOnly);
    EXPECT_EQ(failureOf([&] { store.deletePageMeta(kId); }), readOnly);
    // The color store refuses the write as well, with a shorter message of its own.
    EXPECT_EQ(failureOf([&] { FolderColorStore(store).write({{"a", "red"}}); }), "LibraryException: 库是只读的");
    // Hidden files are listed too, so a leftover file with a leading dot would also fail this
    // check.
    EXPECT_EQ(QDir(dir.path() + "/.velumo/pages").entryList(QDir::Files | QDir::Hidden), QStringList(kId + ".json"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/.velumo/folder-colors.json"));
}

TEST(FolderColorStore, ReadsValidColorsAndWritesSorted)
{
    QTemporaryDir dir;
    const LibraryStore store = LibraryStore::create(dir.path(), QStringLiteral("n"));
    const FolderColorStore colors(store);
    EXPECT_TRUE(colors.read().isEmpty());

    const QString file = dir.path() + "/.velumo/folder-colors.json";
    // One entry of each kind: "gray" is read as "pink", while an unknown color, an empty folder
    // path and a value that is not a string are dropped without affecting the rest.
    writeFile(file, R"({"v": 1, "colors": {"old": "gray", "odd": "teal", "": "red", "n": 3}})");
    EXPECT_EQ(colors.read(), FolderColors({{"old", "pink"}}));
    // Damaged files read as no colors instead of throwing, unlike library.json, whose damage stops
    // the opening.
    for (const QByteArray broken : {"{", "[]", "{\"colors\": []}", "\xff"}) {
        writeFile(file, broken);
        EXPECT_TRUE(colors.read().isEmpty()) << broken.constData();
    }

    // Given out of order to show that the keys are sorted when written. Unlike library.json, this
    // file ends without a newline.
    colors.write({{"b", "blue"}, {"a/文", "red"}});
    EXPECT_EQ(readFile(file), "{\n  \"v\": 1,\n  \"colors\": {\n    \"a/文\": \"red\",\n    \"b\": \"blue\"\n  }\n}");
    EXPECT_EQ(colors.read(), FolderColors({{"a/文", "red"}, {"b", "blue"}}));
}
