/*
 * Checks the texts and files behind the trash screens without opening a window. The first tests
 * work on files in a temporary folder and cover how much of a file a preview reads and how long an
 * excerpt is kept. The last one deletes from a library through the controller and follows the
 * entries to card texts, dialog messages and the file to preview. There the order counts:
 * deletions finish before the trash is read, and an entry is selected before a page inside it.
 */
#include "ui/trash/trash_texts.h"

#include "l10n/l.h"
#include "support/test_files.h"
#include "workspace/controller_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace velumo {
namespace {

TEST(TrashTexts, PreviewReadsABoundedPrefixOfRegularFilesOnly)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.md"));
    // C3 A9 is é in UTF-8, while FF can occur nowhere in it and so becomes the replacement
    // character U+FFFD.
    test::writeFile(small, "h\xC3\xA9llo \xFF!");
    const PreviewText whole = readPreviewText(small, 64);
    EXPECT_EQ(whole.text, QStringLiteral("héllo \uFFFD!"));
    EXPECT_FALSE(whole.cut);

    // A longer file: the prefix, a character cut in two shown as one replacement character, and the notice.
    const QString longer = dir.filePath(QStringLiteral("long.md"));
    // Three letters, one character of three bytes and three more letters make 9 bytes. A limit of
    // 5 keeps abc and two bytes of the character.
    test::writeFile(longer, "abc\xE4\xB8\xADxyz");
    const PreviewText cut = readPreviewText(longer, 5);
    EXPECT_EQ(cut.text, QStringLiteral("abc\uFFFD"));
    EXPECT_TRUE(cut.cut);
    EXPECT_FALSE(readPreviewText(longer, 9).cut) << "exactly the limit is the whole file";

    // A byte-order mark is not shown, so that a first heading stays a heading, in a whole or a cut file.
    const QString marked = dir.filePath(QStringLiteral("marked.md"));
    // The mark takes 3 bytes and counts towards the limit: with 9, the 6 bytes of "# Plan" remain
    // after it.
    test::writeFile(marked, "\xEF\xBB\xBF# Plan\nsteps");
    EXPECT_EQ(readPreviewText(marked, 64).text, QStringLiteral("# Plan\nsteps"));
    EXPECT_EQ(readPreviewText(marked, 9).text, QStringLiteral("# Plan"));

    // Links, FIFOs, folders and missing files show nothing.
    const QString link = dir.filePath(QStringLiteral("link.md"));
    // The link points to a file that was read without trouble above, so an empty result can come
    // only from its being a link.
    ASSERT_TRUE(QFile::link(small, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo.md"));
    // An ordinary blocking open of a FIFO for reading waits for a writer, and there is none here,
    // so such an open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {link, fifo, dir.path(), dir.filePath(QStringLiteral("gone.md"))}) {
        const PreviewText none = readPreviewText(path);
        // cut must stay false as well, or the notice for a shortened file would appear over
        // nothing.
        EXPECT_TRUE(none.text.isEmpty() && !none.cut) << path.toStdString();
    }
    EXPECT_EQ(kPreviewBytes, 2 * 1024 * 1024);
}

TEST(TrashTexts, ExcerptsAreReadOnceForTheRun)
{
    // Excerpts outlast the call that read them, so the test needs paths that were not asked for
    // before; a new temporary folder provides them.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.md"));
    test::writeFile(file, "# Title\nfirst words\n");
    // The heading line is left out of the excerpt.
    EXPECT_EQ(trashExcerpt(file), QStringLiteral("first words"));
    // The file changes on disk, yet the same path keeps giving the first answer.
    test::writeFile(file, "other words\n");
    EXPECT_EQ(trashExcerpt(file), QStringLiteral("first words"));
    // An unreadable file has an empty excerpt, kept as well.
    const QString missing = dir.filePath(QStringLiteral("missing.md"));
    EXPECT_EQ(trashExcerpt(missing), QString());
    test::writeFile(missing, "now here\n");
    EXPECT_EQ(trashExcerpt(missing), QString());
}

struct TrashCardsTextTest : test::ControllerFixture {};

TEST_F(TrashCardsTextTest, CardsOriginsAndDialogTexts)
{
    // The folder "empty" holds just .keep, which does not count as a page, so its card later says
    // 0 pages.
    openWith(QStringLiteral("Lib"), {{QStringLiteral("top.md"), "top"},
                                     {QStringLiteral("notes/n.json"), "{}"},
                                     {QStringLiteral("old/sub/a.md"), "# A\n[[x]]\n"},
                                     {QStringLiteral("empty/.keep"), ""}});
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("top.md")))));
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("notes/n.json")))));
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("old"))));
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("empty"))));
    settle();
    const L& en = L::forLanguage(QStringLiteral("en"));
    const L& zh = L::forLanguage(QStringLiteral("zh"));
    ASSERT_EQ(controller->trashItems().size(), 4);
    // Finds an entry by its old library path and returns a copy, which does not depend on the
    // controller's list. A path that is not in the trash throws, which ends the test instead of
    // letting it go on without an entry.
    const auto item = [&](const char* path) {
        for (const TrashItem& each : controller->trashItems())
            if (each.path() == QLatin1String(path))
                return each;
        throw std::logic_error(path);
    };

    const TrashCardText top = trashItemCard(item("top.md"), *controller, en);
    EXPECT_EQ(top.key, QStringLiteral("trashItem:top.md"));
    EXPECT_EQ(top.folder, QStringLiteral("From: Lib")) << "an entry of the root comes from the library";
    EXPECT_EQ(top.restoreKey, QStringLiteral("trash:restore:top.md"));
    EXPECT_EQ(top.format, PageFormat::markdown());
    const TrashCardText json = trashItemCard(item("notes/n.json"), *controller, zh);
    EXPECT_EQ(json.folder, QStringLiteral("原位置：notes"));
    // The title drops the extension; the format is carried separately.
    EXPECT_EQ(json.title, QStringLiteral("n"));
    EXPECT_EQ(json.format, PageFormat::json());

    const TrashItem old = item("old");
    const TrashCardText folder = trashItemCard(old, *controller, en);
    // On a folder's card the excerpt holds the number of pages. English tells 1 page from 0 pages,
    // while Chinese has one form.
    EXPECT_EQ(folder.excerpt, QStringLiteral("1 page"));
    // A folder has an icon in place of a page format.
    EXPECT_TRUE(folder.folderIcon && !folder.format);
    EXPECT_EQ(trashItemCard(item("empty"), *controller, en).excerpt, QStringLiteral("0 pages"));
    EXPECT_EQ(trashItemCard(old, *controller, zh).excerpt, QStringLiteral("1 页"));

    // The folder's pages as the controller listed them, with their files' times.
    const QList<TrashedPage> listed = controller->trashFolderPages().value(old.id());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].path, QStringLiteral("sub/a.md"));
    // fileOf turns a path inside the entry into that of the file in the trash, whose time must
    // match to the millisecond.
    EXPECT_EQ(listed[0].modified.millis(), QFileInfo(old.fileOf(QStringLiteral("sub/a.md"))).lastModified().toMSecsSinceEpoch());
    const TrashCardText inner = trashPageCard(old, listed[0]);
    EXPECT_EQ(inner.key, QStringLiteral("trashPage:sub/a.md"));
    EXPECT_EQ(inner.title, QStringLiteral("a"));
    // The origin of an inner page is relative to the deleted folder, so it is sub and not old/sub;
    // a page directly in the folder has none, as checked below.
    EXPECT_EQ(inner.folder, QStringLiteral("sub"));
    EXPECT_EQ(inner.time, listed[0].modified);
    // The page consists of a heading and [[x]]: the heading is dropped and the link appears as the
    // plain text x.
    EXPECT_EQ(trashExcerpt(inner.excerptFile), QStringLiteral("x"));
    EXPECT_TRUE(trashPageCard(old, {QStringLiteral("a.md"), Timestamp()}).folder.isEmpty());

    EXPECT_EQ(emptyTrashMessage(1, en), QStringLiteral("1 item will be moved to the system Trash, where you can still recover them."));
    EXPECT_EQ(emptyTrashMessage(4, en), QStringLiteral("4 items will be moved to the system Trash, where you can still recover them."));
    EXPECT_EQ(emptyTrashMessage(4, zh), QStringLiteral("本库回收站里的 4 项将移到系统回收站，需要时可在那里找回。"));
    // The folder old lay at the root, so the library is named as its destination, whereas n.json
    // goes back to its folder notes.
    EXPECT_EQ(putBackMessage(old, *controller, en), QStringLiteral("“old” will be put back in “Lib”."));
    EXPECT_EQ(putBackMessage(item("notes/n.json"), *controller, zh),
              QStringLiteral("“n”将放回到“notes”。"));

    // The preview's file: the page entry itself; for a folder the chosen page, its library path below the
    // folder's old place.
    controller->selectTrash();
    controller->selectTrashItem(old.id());
    // A folder entry alone gives no file; a page inside it has to be chosen first.
    EXPECT_TRUE(trashPreviewFile(*controller).file.isEmpty());
    controller->selectTrashPage(QStringLiteral("sub/a.md"));
    const TrashPreviewFile shown = trashPreviewFile(*controller);
    // The library path joins the folder's old place, old, and the path inside it, sub/a.md, while
    // the file itself is read from the trash.
    EXPECT_EQ(shown.libraryPath, QStringLiteral("old/sub/a.md"));
    EXPECT_EQ(shown.file, old.fileOf(QStringLiteral("sub/a.md")));
    EXPECT_EQ(shown.format, PageFormat::markdown());
    controller->selectTrashPage(QStringLiteral("../../escape.md"));
    EXPECT_TRUE(trashPreviewFile(*controller).file.isEmpty()) << "a path leaving the entry shows nothing";
    EXPECT_FALSE(trashReadOnly(*controller));
}

} // namespace
} // namespace velumo
