/*
 * Sends real key presses and mouse events to an editor on a shown window and checks what they do
 * to the page. ShownEditor builds the editor from Markdown and gives access to its state, view and
 * window, to the Markdown it would save, and to records of the links opened and the undos passed
 * on to the other view. Checks go by the Markdown or the block text where content matters, and by
 * grabbed pixels or text rectangles where drawing does.
 */
#include "ui/wysiwyg/wysiwyg_editor.h"

#include "kit/richtext/view/link_menu.h"
#include "kit/richtext/view/text_navigation.h"
#include "shown_wysiwyg_editor.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

using test::ShownEditor;

TEST(WysiwygEditor, EnterBreaksLinesInsideCodeAndSplitsOtherBlocks)
{
    ShownEditor e(QStringLiteral("para\n\n```\ncode\n```\n"));
    // The caret stands between "co" and "de". Enter puts a line break into the code block, which
    // stays one block, whereas the same key in "para" makes two blocks, so "ra" becomes block 1
    // and the code moves down to 2.
    e.state.setSelection(rt::Selection::collapsed({{1}, 2}));
    QTest::keyClick(&e.view(), Qt::Key_Return);
    EXPECT_EQ(e.text(1), QStringLiteral("co\nde"));
    EXPECT_EQ(e.markdown(), QStringLiteral("para\n\n```\nco\nde\n```\n"));
    e.state.setSelection(rt::Selection::collapsed({{0}, 2}));
    QTest::keyClick(&e.view(), Qt::Key_Return);
    EXPECT_EQ(e.text(0), QStringLiteral("pa"));
    EXPECT_EQ(e.text(1), QStringLiteral("ra"));
}

TEST(WysiwygEditor, UndoCrossesToTheOtherViewOnlyWhenItsOwnHistoryIsEmpty)
{
    ShownEditor e(QStringLiteral("a\n"));
    e.state.setSelection(rt::Selection::collapsed({{0}, 1}));
    QTest::keyClicks(&e.view(), "b");
    QTest::keyClick(&e.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text(0), QStringLiteral("a"));
    EXPECT_EQ(e.undoneAcross, 0);
    // The first undo used up the one step in this history, so the second has nothing to take back
    // here and is passed on, which undoneAcross counts.
    QTest::keyClick(&e.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.undoneAcross, 1);
}

// A page that is not editable takes no undo and no redo (nor the undo across to the other view).
TEST(WysiwygEditor, UndoAndRedoDoNothingWhileNotEditable)
{
    ShownEditor e(QStringLiteral("a‸\n"));
    const auto redo = [&] { QTest::keyClick(&e.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
    e.press(QStringLiteral("bc"));
    e.state.setEditable(false);
    // Pressed twice because the history holds one step: were the keys let through, the first would
    // change the text and the second would cross to the other view.
    e.press(QStringLiteral("{C-z}{C-z}"));
    EXPECT_EQ(e.markdown(), QStringLiteral("abc\n"));
    EXPECT_EQ(e.undoneAcross, 0);
    e.state.setEditable(true);
    // One undo takes back both typed letters, which shows that the refused presses above left the
    // step in the history.
    e.press(QStringLiteral("{C-z}"));
    EXPECT_EQ(e.markdown(), QStringLiteral("a\n"));
    e.state.setEditable(false);
    redo();
    EXPECT_EQ(e.markdown(), QStringLiteral("a\n"));
    e.state.setEditable(true);
    redo();
    EXPECT_EQ(e.markdown(), QStringLiteral("abc\n"));
}

TEST(WysiwygEditor, MarkdownTypedInEditModeIsSavedAsMarkdown)
{
    ShownEditor e(QStringLiteral("x\n"));
    // Selects the x, so that the first key typed replaces it.
    e.state.setSelection(rt::Selection::single({0}, 0, 1));
    // Enter types "\r" through QTest::keyClicks.
    QTest::keyClicks(&e.view(), "# Title\r- item\r\r> said\r1. one\r\r**b**, _i_, ~~s~~ and `c`\r[x] done\r\r"
                                "---\r```js\rlet a");
    EXPECT_EQ(e.markdown().toStdString(), "# Title\n\n- item\n\n> said\n\n1. one\n\n**b**, *i*, ~~s~~ and `c`\n\n"
                                          "- [x] done\n\n---\n\n```js\nlet a\n```\n");
    // The word typed after the fence is kept as the block's language and is not part of its text.
    const rt::Node& code = *e.state.document().blocks().back();
    EXPECT_EQ(code.type(), QStringLiteral("velumo_code"));
    EXPECT_EQ(code.attribute(QStringLiteral("language")).textOrEmpty(), QStringLiteral("js"));
}

// The styles are made anew when the theme is put on the window again: "Match theme", the system's font and a
// downloaded font each reach the open page at once.
TEST(WysiwygEditor, AnotherBodyFontReachesTheOpenPageAtOnce)
{
    ShownEditor e(QStringLiteral("para\n"));
    // Ends with "theme", so going back from another font is covered as well. The editor stays the
    // same throughout; only the theme on its window changes.
    for (const char* setting : {"system", "grotesk", "theme"}) {
        BuildThemeOptions options;
        options.bodyFont = QString::fromLatin1(setting);
        const Theme theme = buildTheme(Palette::byId(QStringLiteral("xuan")), options);
        applyTheme(&e.window, theme);
        EXPECT_EQ(e.view().editorStyle().body.font.families(), theme.bodyFont.apply(QFont()).families()) << setting;
    }
}

TEST(WysiwygEditor, SlashMenuOffersNineBlockKindsInTheWindowsLanguage)
{
    ShownEditor e(QStringLiteral("‸x\n"), "zh");
    QTest::keyClicks(&e.view(), "/");
    ASSERT_TRUE(e.view().slashMenu().isOpen());
    QStringList labels;
    for (const rt::SlashItem& item : e.view().slashMenu().visibleItems())
        labels.append(item.label);
    EXPECT_EQ(labels, (QStringList{"正文", "标题 1", "标题 2", "标题 3", "无序列表", "有序列表", "任务列表", "引用",
                                   "代码块"}));
    // The letters narrow the list to the task list item, "rw" being the initials of the pinyin for
    // 任务, and Enter takes it. The typed "/rw" disappears with the choice, and the x behind the
    // caret stays in the new block.
    QTest::keyClicks(&e.view(), "rw");
    QTest::keyClick(&e.view(), Qt::Key_Return);
    EXPECT_EQ(e.markdown(), QStringLiteral("- [ ] x\n"));
}

TEST(WysiwygEditor, LinkMenuTextsFollowTheWindowsLanguage)
{
    ShownEditor e(QStringLiteral("go [there](https://a.example)\n"));
    struct Case {
        const char* locale;
        QStringList texts;
    };
    for (const Case& c : {Case{"en", {"Open", "Edit", "Remove"}}, Case{"zh", {"打开", "编辑", "移除"}}}) {
        // The language changes while the editor is open, so the menu has to take its texts anew
        // and not keep those from when it was made.
        e.window.setLocale(QLocale(QString::fromLatin1(c.locale)));
        rt::LinkMenu& menu = e.view().linkMenu();
        // The link's text "there" starts at offset 3 of "go there" and is 5 long.
        menu.open({0}, 3, 5, "https://a.example");
        QStringList shown;
        for (const char* name : {"linkMenu:open", "linkMenu:edit", "linkMenu:remove"})
            shown.append(menu.findChild<QPushButton*>(name)->text());
        EXPECT_EQ(shown, c.texts) << c.locale;
        menu.close();
    }
}

TEST(WysiwygEditor, WikiLinksFollowOnControlClickOrWhenNotEditable)
{
    ShownEditor e(QStringLiteral("see [[Known]] and [[Missing]]\n"));
    QTest::mouseClick(e.view().viewport(), Qt::LeftButton, {}, e.pointAt(0, 5));
    EXPECT_TRUE(e.opened.isEmpty());
    QTest::mouseClick(e.view().viewport(), Qt::LeftButton, Qt::ControlModifier, e.pointAt(0, 5));
    QTest::mouseClick(e.view().viewport(), Qt::LeftButton, Qt::ControlModifier, e.pointAt(0, 16));
    // Targets arrive in the order of the clicks, by the name written in the link and not as a file
    // path.
    EXPECT_EQ(e.opened, (QStringList{"Known", "Missing"}));
    e.state.setEditable(false);
    QTest::mouseClick(e.view().viewport(), Qt::LeftButton, {}, e.pointAt(0, 5));
    // The plain click that opened nothing in the editable page now follows the link, so the count
    // goes from 2 to 3.
    EXPECT_EQ(e.opened.size(), 3);
}

// A column drag is layout only: no undo step, no edit for the document to save, the Markdown unchanged.
// A change of the library's files reaches the page only when one of its shown wiki links resolves otherwise:
// the link is then drawn as in an editor opened over the new files.
TEST(WysiwygEditor, WikiLinksFollowTheLibraryAndOtherFilesLeaveThePageAlone)
{
    const QString page = QStringLiteral("see [[Known]] and [[Missing]]\n\nmore text\n");
    ShownEditor e(page);
    // Grabs just the pixels at the second link, so two images differ when that link is drawn
    // differently.
    const auto missing = [](ShownEditor& shown) {
        const QRectF link = shown.view().rangeRects(rt::Selection::single({0}, 18, 25)).first();
        return shown.view().viewport()->grab(link.toAlignedRect()).toImage();
    };
    const QImage unresolved = missing(e);
    ASSERT_TRUE(e.view().isLaidOut(0));

    // The new files share a word with the links, but none is a page called Missing:
    // sub/missing.png has the name with another type. The first block therefore keeps its layout.
    e.editor->setLinkResolver(std::make_shared<LinkResolver>(QStringList{"Known.md", "Other.md", "sub/missing.png"}));
    EXPECT_TRUE(e.view().isLaidOut(0)) << "no link of the page resolves otherwise";
    EXPECT_EQ(missing(e), unresolved);

    const QStringList files{"Known.md", "sub/Missing.md"};
    e.editor->setLinkResolver(std::make_shared<LinkResolver>(files));
    // Checked before the next grab, since drawing lays the block out again. The page in the
    // subfolder is found by its name alone.
    EXPECT_FALSE(e.view().isLaidOut(0));
    ShownEditor opened(page, "en", files);
    EXPECT_EQ(missing(e), missing(opened));
    // Without this, the comparison above would also hold if neither editor had drawn the link as
    // resolved.
    EXPECT_NE(missing(e), unresolved);
}

// In a theme with a drop cap, the links of the first paragraph are drawn as everywhere else: a wiki link that
// resolves in the link colour, one that does not in the muted colour, a web link in the link colour.
TEST(WysiwygEditor, LinksOfADropCapParagraphKeepTheirColours)
{
    const auto pixelsNear = [](const QImage& image, const QColor& colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The three channel differences are added up and compared with 30, and the truth
                // of that comparison adds 0 or 1. The tolerance takes in pixels at the edges of
                // letters, whose colour is slightly mixed with the background: 10, 10 and 9 off
                // still counts, 10, 10 and 10 does not.
                count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue()) < 30;
            }
        return count;
    };
    for (const char* theme : {"typo", "typo-dark"}) {
        const auto shown = [theme](const QString& paragraph) {
            ShownEditor e(QStringLiteral("# Title\n\n") + paragraph + QStringLiteral("\n"));
            applyTheme(&e.window, buildTheme(Palette::byId(QString::fromLatin1(theme))));
            // Puts the caret in the title, away from the paragraph being measured.
            e.state.setSelection(rt::Selection::collapsed({{0}, 0}));
            QApplication::processEvents();
            return e.view().viewport()->grab().toImage();
        };
        // The same words without links give the base count. Subtracting it leaves out pixels of
        // these colours that come from the rest of the page.
        const QImage plain = shown(QStringLiteral("Always a Known page, a Missing one and the web beside the first letter."));
        const QImage linked = shown(QStringLiteral("Always a [[Known]] page, a [[Missing]] one and the [web](https://a.example) "
                                                   "beside the first letter."));
        const PalettePtr palette = Palette::byId(QString::fromLatin1(theme));
        EXPECT_GT(pixelsNear(linked, palette->accent) - pixelsNear(plain, palette->accent), 20) << theme;
        EXPECT_GT(pixelsNear(linked, palette->muted) - pixelsNear(plain, palette->muted), 10) << theme;
    }
}

TEST(WysiwygEditor, DraggingATableColumnIsNeitherAnEditNorAnUndoStep)
{
    const QString page = QStringLiteral("| a | b |\n| --- | --- |\n| c | d |\n");
    ShownEditor e(page);
    const rt::Node& table = *e.state.document().blocks().at(0);
    ASSERT_EQ(table.type(), QStringLiteral("table"));
    const int second = rt::tableCellIndex(table, 1, 0);
    // The second column's text starts 6 right of the first column's right edge.
    const QRectF text = e.view().rangeRects(rt::Selection::single({0, second, 0}, 0, 1)).first();
    // Aims the mouse at the border between the columns, halfway up the text line.
    const QPoint edge(qRound(text.left()) - 6, qRound(text.center().y()));
    QList<bool> layoutOnly;
    QObject::connect(&e.state, &rt::EditorState::transactionEvent,
                     [&](rt::TransactionTime time, const rt::Transaction& transaction) {
                         // The event also comes at other times of a transaction, so counting one
                         // of them gives one entry for each transaction.
                         if (time == rt::TransactionTime::after)
                             layoutOnly.append(isLayoutOnly(transaction));
                     });
    QTest::mousePress(e.view().viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(e.view().viewport(), edge + QPoint(50, 0));
    QTest::mouseRelease(e.view().viewport(), Qt::LeftButton, {}, edge + QPoint(50, 0));
    // One entry for the whole drag: the new width reaches the state as a single transaction that
    // is layout only.
    EXPECT_EQ(layoutOnly, QList<bool>{true});
    EXPECT_FALSE(e.state.undoManager().canUndo());
    EXPECT_EQ(e.markdown(), page);
    // The text moves with the border by the 50 dragged; the tolerance of 1 allows for the rounding
    // to whole pixels.
    EXPECT_NEAR(e.view().rangeRects(rt::Selection::single({0, second, 0}, 0, 1)).first().left(), text.left() + 50, 1);
}
