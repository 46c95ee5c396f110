/*
 * Runs LibraryTrash on a temporary library folder and checks both the items it returns and the
 * files it leaves on disk. add() moves a page or folder out of the library into an entry folder of
 * its own and writes the description entry.json beside it. items() rebuilds its list from those
 * folders, so entries written by hand are read the same way as added ones. The fixture owns the
 * folder, the trash and the clock, and a test changes the clock between calls to tell entries
 * apart.
 */
#include "library/library_trash.h"

#include "domain/ids.h"
#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// The hash is a fixed text that belongs to none of the files written here; the tests only need the
// record to come back equal to what was passed in.
PageMeta meta(const QString& id, const QString& path)
{
    return PageMeta(id, path, PageFormat::markdown(), false, {QStringLiteral("t")}, QStringLiteral("sha256:ab"),
                    Timestamp::fromMillis(1714558272345), Timestamp::fromMillis(1714558272345));
}

const QString kPageId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab");

// The order of the fields matters: root is taken from dir, and trash is built from root. The
// temporary folder is deleted with the fixture.
struct TrashFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path();
    Timestamp time = Timestamp::fromMillis(1714558272000);
    // The lambda reads the field at each call, so assigning time in a test changes the deletion
    // time of later entries.
    LibraryTrash trash{root, [this] { return time; }};

    QString entryDir(const QString& name) const { return root + "/.velumo/trash/" + name; }
};

} // namespace

TEST_F(TrashFixture, AddWritesEntryAndMovesThePageInside)
{
    EXPECT_TRUE(trash.items().isEmpty());
    writeFile(root + "/Notes/Plan.md", "plan");
    const TrashItem item = trash.add(QStringLiteral("Notes/Plan.md"), false, {meta(kPageId, "Notes/Plan.md")});

    EXPECT_TRUE(isValidId(item.id()));
    EXPECT_EQ(item.dir(), entryDir(item.id()));
    EXPECT_FALSE(QFileInfo::exists(root + "/Notes/Plan.md"));
    EXPECT_EQ(readFile(item.content()), "plan");
    EXPECT_EQ(item.content(), item.dir() + "/Plan.md");
    EXPECT_EQ(item.name(), "Plan");
    EXPECT_EQ(item.parent(), "Notes");
    // pages() lists the pages inside a deleted folder, so a single deleted page has none.
    EXPECT_TRUE(item.pages().isEmpty());
    const QByteArray json = readFile(item.dir() + "/entry.json");
    // Pins the key order and the two-space indent of the description. The comparison stops where
    // the first record begins, because its encoding is not the subject here.
    EXPECT_TRUE(json.startsWith("{\n  \"path\": \"Notes/Plan.md\",\n  \"folder\": false,\n  \"deletedAt\": "
                                "\"2024-05-01T10:11:12.000Z\",\n  \"metas\": [\n    {\n"));
    EXPECT_TRUE(json.endsWith("}"));

    const QList<TrashItem> items = trash.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id(), item.id());
    EXPECT_EQ(items[0].path(), "Notes/Plan.md");
    EXPECT_EQ(items[0].deletedAt(), time);
    ASSERT_EQ(items[0].metas().size(), 1);
    // The record went through entry.json and back, so this checks writing and reading together.
    EXPECT_EQ(items[0].metas()[0], meta(kPageId, "Notes/Plan.md"));

    // Discarding takes the item read back from disk and removes the whole entry folder,
    // description included.
    trash.discard(items[0]);
    EXPECT_FALSE(QFileInfo::exists(item.dir()));
    EXPECT_TRUE(trash.items().isEmpty());
}

TEST_F(TrashFixture, ListsNewestFirstAndFolderPages)
{
    writeFile(root + "/a.md", "a");
    writeFile(root + "/Projects/2024/a.md", "");
    writeFile(root + "/Projects/2024/sub/b.txt", "");
    writeFile(root + "/Projects/2024/img.png", "");
    writeFile(root + "/Projects/2024/.git/x.md", "");
    writeFile(root + "/Projects/2024/sub/.notes.md", "");
    trash.add(QStringLiteral("a.md"), false, {});
    // One second later than the first entry, so that newest first has exactly one right answer.
    time = Timestamp::fromMillis(1714558273000);
    const TrashItem folder = trash.add(QStringLiteral("Projects/2024"), true, {});
    EXPECT_EQ(folder.name(), "2024");
    // The paths are relative to the deleted folder. The image is no page, and whatever is hidden
    // or lies in a hidden folder is left out.
    EXPECT_EQ(folder.pages(), QStringList({"a.md", "sub/b.txt"}));
    EXPECT_EQ(folder.fileOf(QStringLiteral("sub/b.txt")), folder.content() + "/sub/b.txt");
    EXPECT_EQ(folder.fileOf(), folder.content());
    // A relative path that climbs out of the deleted folder is refused with an exception instead
    // of being resolved.
    EXPECT_THROW(folder.fileOf(QStringLiteral("../../../x")), kit::FileSystemException);

    const QList<TrashItem> items = trash.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].path(), "Projects/2024");
    EXPECT_TRUE(items[0].folder());
    EXPECT_EQ(items[1].path(), "a.md");
    EXPECT_EQ(items[1].parent(), "");
    EXPECT_NE(items[0].id(), items[1].id());
}

TEST_F(TrashFixture, AnItemNamedEntryJsonKeepsTheDescriptionApart)
{
    writeFile(root + "/data/entry.json", "{\"mine\": 1}");
    const TrashItem item = trash.add(QStringLiteral("data/entry.json"), false, {});
    // The description already occupies the name entry.json in the entry folder, so content with
    // that name goes one level down, into item. Otherwise one of the two would overwrite the
    // other.
    EXPECT_EQ(item.content(), item.dir() + "/item/entry.json");
    EXPECT_EQ(readFile(item.content()), "{\"mine\": 1}");
    const QList<TrashItem> items = trash.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path(), "data/entry.json");
    EXPECT_EQ(items[0].name(), "entry");
}

TEST_F(TrashFixture, FailedMoveDeletesTheNewEntry)
{
    // The source does not exist, so the move fails; the entry folder started for it must not stay
    // behind as an item without content.
    EXPECT_THROW(trash.add(QStringLiteral("missing.md"), false, {}), kit::FileSystemException);
    EXPECT_TRUE(QDir(root + "/.velumo/trash").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(TrashFixture, UnreadableEntriesAreLeftOutAndStay)
{
    // The closing brace is left off so that each case can append its own metas. The folder value
    // is a string on purpose: it is read as false, and the entry still counts.
    const QString good = "{\"path\": \"x.md\", \"folder\": \"true\", \"deletedAt\": \"2024-05-01T10:00:00Z\"";
    const QString validMeta = QString::fromUtf8(meta(kPageId, "x.md").toJson().dump().c_str());
    const struct {
        const char* name;
        QString id;
        QString json;
        bool listed;
    } cases[] = {
        {"not an id", "entry", good + "}", false},
        {"not JSON", "018f2a4e-1c2b-7a3d-8e4f-000000000001", "{", false},
        {"bad time", "018f2a4e-1c2b-7a3d-8e4f-000000000002",
         "{\"path\": \"x.md\", \"folder\": false, \"deletedAt\": \"yesterday\"}", false},
        {"metas an object", "018f2a4e-1c2b-7a3d-8e4f-000000000003", good + ", \"metas\": {}}", false},
        {"invalid path", "018f2a4e-1c2b-7a3d-8e4f-000000000004",
         "{\"path\": \"../x.md\", \"folder\": false, \"deletedAt\": \"2024-05-01T10:00:00Z\"}", false},
        {"metas null, folder a string", "018f2a4e-1c2b-7a3d-8e4f-000000000005", good + ", \"metas\": null}", true},
    };
    for (const auto& c : cases) {
        writeFile(entryDir(c.id) + "/entry.json", c.json.toUtf8());
        // Each entry gets its content, so a case that is left out is left out because of its id or
        // its description.
        writeFile(entryDir(c.id) + "/x.md", "x");
    }
    // One element without contentHash is dropped, the other stays.
    const QString mixedId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-000000000006");
    writeFile(entryDir(mixedId) + "/entry.json",
              (good + ", \"metas\": [{\"id\": \"" + kPageId + "\"}, 3, " + validMeta + "]}").toUtf8());
    writeFile(entryDir(mixedId) + "/x.md", "x");
    // Content removed by hand.
    const QString goneId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-000000000007");
    // No x.md is written here: a valid description without content is not listed either.
    writeFile(entryDir(goneId) + "/entry.json", (good + "}").toUtf8());

    QStringList listed;
    for (const TrashItem& item : trash.items()) {
        listed.append(item.id());
        EXPECT_FALSE(item.folder());
        if (item.id() == mixedId)
            EXPECT_EQ(item.metas(), QList<PageMeta>({meta(kPageId, "x.md")}));
        else
            EXPECT_TRUE(item.metas().isEmpty());
    }
    // The listed entries share one deletion time, so their order is not relied on.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"018f2a4e-1c2b-7a3d-8e4f-000000000005", mixedId}));
    // Listing deletes nothing, even where an entry cannot be understood.
    for (const auto& c : cases)
        EXPECT_TRUE(QFileInfo::exists(entryDir(c.id) + "/entry.json")) << c.name;
}
