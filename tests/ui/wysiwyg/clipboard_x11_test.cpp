// Cut and paste in Edit mode with real keys: a paragraph keeps its marks, its link and its wiki link, a cut
// range keeps its image, and Markdown copied in Source mode arrives in Edit mode as blocks; the page file
// holds each as Markdown.

#include "support/real_session.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

QByteArray picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(RealSession, CutAndPasteInEditModeKeepMarksLinksWikiLinksAndImages)
{
    RealSession session;
    const QString root = session.library({
        {QStringLiteral("moved.md"), "First\n\nSome **bold**, a [link](https://e.com) and [[Other Page]].\n\nLast\n"},
        {QStringLiteral("Other Page.md"), "# Other\n"},
        {QStringLiteral("pictured.md"), "Before\n\n![pic](pic.png)\n\nAfter\n\nEnd\n"},
        {QStringLiteral("pic.png"), picture()},
    });
    // The paragraph's text is cut, its emptied line removed, and it is pasted on a new line after the last.
    session.launchOnPage(QStringLiteral("moved.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    for (const char* key : {"ctrl+Home", "Down", "Home", "shift+End", "ctrl+x", "BackSpace", "Down", "End", "Return",
                            "ctrl+v"})
        session.key(QString::fromLatin1(key));
    session.waitForFile(root + QStringLiteral("/moved.md"),
                        "First\n\nLast\n\nSome **bold**, a [link](https://e.com) and [[Other Page]].\n");

    // From the start of the page to the end of the text after the image; the emptied line takes the last
    // one in, and the cut range goes after it.
    session.click(QStringLiteral("page:pictured.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    for (const char* key : {"ctrl+Home", "shift+Down", "shift+End", "ctrl+x", "Delete", "End", "Return", "ctrl+v"})
        session.key(QString::fromLatin1(key));
    session.waitForFile(root + QStringLiteral("/pictured.md"), "End\n\nBefore\n\n![pic](pic.png)\n\nAfter\n");
    session.quit();
}

TEST(RealSession, MarkdownCopiedInSourceModeIsPastedInEditModeAsBlocks)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("notes.md"), "Top\n"}});
    const QString page = root + QStringLiteral("/notes.md");
    session.launchOnPage(QStringLiteral("notes.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    // Source mode: the Markdown is typed below the first line, selected and cut.
    session.key(QStringLiteral("ctrl+e"));
    session.click(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    for (const char* line : {"# Pasted", "- p1", "- p2", "", "**pb** and [[Top]]"}) {
        session.key(QStringLiteral("Return"));
        session.type(QString::fromLatin1(line));
    }
    session.waitForFile(page, "Top\n\n# Pasted\n- p1\n- p2\n\n**pb** and [[Top]]");
    for (const char* key : {"ctrl+shift+Home", "ctrl+x"})
        session.key(QString::fromLatin1(key));
    session.waitForFile(page, QByteArray());
    // Edit mode (the mode switch's left half): the Markdown comes back as a heading, a list and a paragraph with its marks.
    const QRect mode = session.waitForShown(QStringLiteral("mode"));
    session.clickAt(QPoint(mode.left() + mode.width() / 4, mode.center().y()));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+v"));
    session.waitForFile(page, "Top\n\n# Pasted\n\n- p1\n- p2\n\n**pb** and [[Top]]\n");
    session.quit();
}

// A table copied in Edit mode reads row by row as plain text: pasted in Source mode, a line per row with its
// cells joined by tabs.
TEST(RealSession, ATableCopiedInEditModeReadsRowByRow)
{
    RealSession session;
    const QByteArray table = "| A | B |\n|---|---|\n| one | two |\n| three | four |\n";
    const QString root = session.library({{QStringLiteral("table.md"), table}});
    const QString page = root + QStringLiteral("/table.md");
    session.launchOnPage(QStringLiteral("table.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    for (const char* key : {"ctrl+a", "ctrl+c", "ctrl+e"})
        session.key(QString::fromLatin1(key));
    session.click(QStringLiteral("sourceEditor"));
    for (const char* key : {"ctrl+End", "Return", "ctrl+v"})
        session.key(QString::fromLatin1(key));
    // The click into the editor below the table added an empty paragraph there, which the selection holds.
    session.waitForFile(page, table + "\nA\tB\none\ttwo\nthree\tfour\n");
    session.quit();
}

// Lines copied in Source mode and pasted on a new bullet in Edit mode each become an item of the list.
TEST(RealSession, PlainLinesPastedOnABulletBecomeItemsOfTheList)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("lines.md"), "one\ntwo\nthree\n"},
                                          {QStringLiteral("list.md"), "- first\n"}});
    session.launchOnPage(QStringLiteral("lines.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+e"));
    session.click(QStringLiteral("sourceEditor"));
    for (const char* key : {"ctrl+Home", "shift+Down", "shift+Down", "shift+End", "ctrl+c"})
        session.key(QString::fromLatin1(key));
    session.click(QStringLiteral("page:list.md"));
    const QRect mode = session.waitForShown(QStringLiteral("mode"));
    session.clickAt(QPoint(mode.left() + mode.width() / 4, mode.center().y()));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    for (const char* key : {"Return", "ctrl+v"})
        session.key(QString::fromLatin1(key));
    session.waitForFile(root + QStringLiteral("/list.md"), "- first\n- one\n- two\n- three\n");
    session.quit();
}

// A range holding an HTML comment across a blank line, copied and pasted into another page, arrives as it
// was: the comment stays closed and the text after it keeps its marks.
TEST(RealSession, ACommentCopiedAcrossABlankLineIsPastedAsIs)
{
    const QByteArray copied = "Intro text\n\n<!-- c\n\nmore -->\n\nAfter *it*.\n\nEnd\n";
    RealSession session;
    const QString root = session.library({{QStringLiteral("from.md"), copied}, {QStringLiteral("to.md"), "Top\n"}});
    session.launchOnPage(QStringLiteral("from.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+a"));
    session.key(QStringLiteral("ctrl+c"));
    session.click(QStringLiteral("page:to.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    for (const char* key : {"Return", "ctrl+v"})
        session.key(QString::fromLatin1(key));
    session.waitForFile(root + QStringLiteral("/to.md"), "Top\n\n" + copied);
    session.quit();
}
