/*
 * Checks how an image becomes a link in a page. The result is a pair of link text and file path,
 * or none. An image already in the library is linked where it lies; one from outside is first
 * copied to an attachments folder beside the page. The link is the bare file name unless another
 * file has that name, in which case it carries the path. pick() goes through the file dialog,
 * while a pasted file is passed in directly and its content is checked too.
 */
#include "ui/actions/actions.h"

#include "actions_fixture.h"
#include "l10n/l.h"
#include "library/session/library_session.h"

#include <QImage>

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

struct ImagePickFixture : test::ActionsFixture {
    // Lies apart from the library's root, so files in it count as coming from outside.
    QTemporaryDir outside;

    // Starts the action, waits for its file dialog, answers it and then waits for the result. The
    // dialog must be answered before wait(), since the action is suspended on it.
    std::optional<std::pair<QString, QString>> pick(const QString& pagePath, const QString& chosen)
    {
        test::Started<std::optional<std::pair<QString, QString>>> picking(pickImageForPage(page, *controller, pagePath));
        const QuestionInfo info = test::waitForQuestion(dialogs());
        EXPECT_EQ(info.kind, QuestionKind::openFile);
        dialogs().pick(chosen);
        return picking.wait();
    }

    QString outsideFile(const QString& name)
    {
        const QString path = QDir(outside.path()).filePath(name);
        // These bytes do not decode as an image. The dialog route copies them all the same, and
        // the paste test relies on them being refused.
        writeFile(path, "image bytes");
        return path;
    }
};

TEST_F(ImagePickFixture, AnImageInsideTheLibraryIsLinkedInPlace)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/p.md"), "p"}, {QStringLiteral("img/cat.png"), "png"}});
    const auto picked = pick(QStringLiteral("notes/p.md"), file(QStringLiteral("img/cat.png")));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->first, QStringLiteral("[[cat.png]]"));
    EXPECT_EQ(picked->second, file(QStringLiteral("img/cat.png")));
    // Linking in place must not even create the folder for copies.
    EXPECT_FALSE(exists(QStringLiteral("notes/attachments")));
}

TEST_F(ImagePickFixture, AnImageFromOutsideIsCopiedUnderAFreeName)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/p.md"), "p"}, {QStringLiteral("notes/attachments/photo.png"), "old"}});
    // photo.png is already taken in notes/attachments, so the copy becomes "photo 2.png" and the
    // old file keeps its bytes.
    const auto picked = pick(QStringLiteral("notes/p.md"), outsideFile(QStringLiteral("photo.png")));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->second, file(QStringLiteral("notes/attachments/photo 2.png")));
    EXPECT_EQ(readFile(picked->second), QByteArray("image bytes"));
    EXPECT_EQ(readFile(file(QStringLiteral("notes/attachments/photo.png"))), QByteArray("old"));
    EXPECT_EQ(picked->first, QStringLiteral("[[photo 2.png]]"));

    // A page at the root gets its attachments folder at the root.
    const auto rootPick = pick(QStringLiteral("top.md"), outsideFile(QStringLiteral("map.svg")));
    // No top.md is ever written: the destination follows from the folder part of the page's path,
    // which is empty here.
    EXPECT_EQ(rootPick->second, file(QStringLiteral("attachments/map.svg")));
}

TEST_F(ImagePickFixture, ANameUsedElsewhereLinksByPathAndHiddenFoldersCountAsOutside)
{
    // old/Photo.PNG differs from photo.png only in case. That is enough to make the bare name
    // ambiguous, so the link below carries the path.
    openWith(QStringLiteral("Lib"), {{QStringLiteral("p.md"), "p"}, {QStringLiteral("old/Photo.PNG"), "x"},
                                     {QStringLiteral(".hidden/photo.png"), "h"}});
    const auto picked = pick(QStringLiteral("p.md"), file(QStringLiteral(".hidden/photo.png")));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->second, file(QStringLiteral("attachments/photo.png")));
    EXPECT_EQ(picked->first, QStringLiteral("[[attachments/photo.png]]"));
}

TEST_F(ImagePickFixture, ChineseTablesUseTheirFolderNameAndCancellingAnswersNone)
{
    // The folder name follows the window's locale, not the controller's language, which stays
    // untouched here.
    window.get()->setLocale(QLocale(QStringLiteral("zh")));
    openWith(QStringLiteral("Lib"), {{QStringLiteral("p.md"), "p"}});
    const auto picked = pick(QStringLiteral("p.md"), outsideFile(QStringLiteral("a.gif")));
    EXPECT_EQ(picked->second, file(QStringLiteral("附件/a.gif")));

    // Started by hand because pick() takes a file name and so cannot cancel the dialog.
    test::Started<std::optional<std::pair<QString, QString>>> cancelled(pickImageForPage(page, *controller, QStringLiteral("p.md")));
    test::waitForQuestion(dialogs());
    dialogs().pick(std::nullopt);
    EXPECT_EQ(cancelled.wait(), std::nullopt);
}

// Pasted data may name any file: only a picture by its extension and its content is copied in.
TEST_F(ImagePickFixture, APastedImageFileIsTakenInOnlyWhenItIsAPicture)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/p.md"), "p"}});
    // A real picture, written by QImage, so that its content decodes. A new QImage has undefined
    // pixels, hence the fill.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = QDir(outside.path()).filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(image.save(picture));
    const L& texts = L::of(*page);
    LibrarySession& session = *controller->session();
    const auto taken = takePastedImageIntoLibrary(texts, session, QStringLiteral("notes/p.md"), picture);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, QStringLiteral("[[shot.png]]"));
    EXPECT_EQ(taken->second, file(QStringLiteral("notes/attachments/shot.png")));
    EXPECT_EQ(readFile(taken->second), readFile(picture));

    // key.png has a picture's extension but not its content; notes.txt has neither. Both must be
    // refused without leaving a copy behind.
    for (const QString& name : {QStringLiteral("key.png"), QStringLiteral("notes.txt")}) {
        EXPECT_EQ(takePastedImageIntoLibrary(texts, session, QStringLiteral("notes/p.md"), outsideFile(name)), std::nullopt)
            << name.toStdString();
        EXPECT_FALSE(exists(QStringLiteral("notes/attachments/") + name)) << name.toStdString();
    }
    // "shot.png.gone.png" still ends like a picture, so here it is the absent file that leads to
    // none.
    EXPECT_EQ(takePastedImageIntoLibrary(texts, session, QStringLiteral("notes/p.md"), picture + QStringLiteral(".gone.png")),
              std::nullopt);
}

} // namespace
} // namespace velumo
