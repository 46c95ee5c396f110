// Copy, cut and paste in the rich-text editor, from the page's Markdown to the Markdown it saves: inside
// the editor blocks, marks, links, wiki links and images survive; pasted Markdown text and HTML (the
// program's own exported HTML among it) arrive as the blocks and marks they describe; plain text stays
// plain.

#include "ui/wysiwyg/rich_clipboard.h"

#include "kit/richtext/view/clipboard.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"
#include "markdown/page_export.h"
#include "markdown/wysiwyg/fidelity_document.h"
#include "ui/theme/apply_theme.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

namespace {

// The rich-text editor over a page's Markdown, shown offscreen with the keyboard focus; its images
// resolve under /library.
struct ShownEditor {
    FidelityDocument fidelity;
    PageEditorState state;
    // Declared after the state and so destroyed before it. The window takes the editor down with
    // it while the state that the editor points to is still alive.
    QWidget window;
    // Created with the window as its parent, so nothing here deletes it.
    WysiwygEditor* editor;

    // The fidelity document reads the Markdown first, then gives up its nodes to the state. That
    // works only because `fidelity` is declared above `state`, as members are initialised in the
    // order of their declaration. The fidelity document stays with the editor afterwards, as
    // `markdown()` needs it again to save.
    explicit ShownEditor(const QString& markdown)
        : fidelity(BlockEditorAdapter({}, resolve), markdown), state(std::make_unique<rt::Document>(fidelity.takeNodes()))
    {
        applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
        WysiwygEditorConfig config;
        config.state = &state;
        // The resolver knows one page, so the `[[Other Page]]` of the test rows names a page that
        // exists.
        config.linkResolver = std::make_shared<LinkResolver>(QStringList{QStringLiteral("Other Page.md")});
        config.resolveImage = resolve;
        editor = new WysiwygEditor(config, &window);
        editor->resize(600, 400);
        window.resize(600, 400);
        window.show();
        view().setFocus();
        // Lets the pending show and focus events arrive before a test sends its first key.
        QApplication::processEvents();
    }

    // Static, so that the member initialiser and the image test below can use it without a
    // finished editor. It refuses nothing: `pics/a.png` becomes `/library/pics/a.png`.
    static std::optional<QString> resolve(const QString& source) { return QStringLiteral("/library/") + source; }

    rt::EditorWidget& view() { return *editor->view(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&view(), key, modifiers); }
    // Saves the blocks as they stand now. The fidelity document gets plain pointers in page order
    // and the state keeps the nodes. Saving through it keeps the written forms of blocks that were
    // not touched: in the row that copies a table, the original keeps its `|---|---|`, while the
    // pasted one is written anew as `| --- | --- |`.
    QString markdown()
    {
        QList<const rt::Node*> nodes;
        for (const rt::NodePtr& node : state.document().blocks())
            nodes.append(node.get());
        return fidelity.save(nodes);
    }

    // The position where `needle` starts (or ends) in the first text node that holds it.
    rt::Position find(const QString& needle, bool end = false)
    {
        // Visits a block before its children, so texts in nested list items and table cells are
        // found too, and the first match in page order wins.
        for (const rt::Node* node = state.document().root().child(0); node; node = rt::nextInPreorder(*node)) {
            // The offset counts characters of the plain text, without the Markdown signs: in `A
            // **bold** word` the text `bol` starts at 2 and ends at 5.
            const int at = int(node->delta().plainText().indexOf(needle));
            if (node->hasDelta() && at >= 0)
                return {node->path(), end ? at + int(needle.size()) : at};
        }
        // Marks the test as failed but does not stop it; the caller goes on with a default
        // position.
        ADD_FAILURE() << "no text " << needle.toStdString();
        return {};
    }
    // Both texts are looked up from the top of the page, independently of each other, so `to` has
    // to be a text whose first occurrence lies at or after `from`.
    void select(const QString& from, const QString& to) { state.setSelection(rt::Selection{find(from), find(to, true)}); }
    void caretAfter(const QString& text) { state.setSelection(rt::Selection::collapsed(find(text, true))); }
};

// Where a paste goes: after a text, on a new line after it, or before it.
enum class Where { after, newLineAfter, before };

// One round trip inside the editor: select, copy or cut, place the caret, paste, and compare the
// whole saved page.
struct Move {
    const char* name;
    const char* page;
    // The selection runs from the start of `from` to the end of `to`.
    const char* from;
    // May be the same text as `from`: `bol` to `bol` selects just these three characters.
    const char* to;
    bool cut;
    // The paste goes at this text (after the cut).
    const char* at;
    Where where;
    // The whole page after the paste, including what the copy or the cut left in place.
    const char* saved;
};

// One paste of content from outside. The clipboard is filled by hand and carries no editor nodes,
// so the paste has only the text and the HTML to go by.
struct Paste {
    const char* name;
    const char* page;
    const char* at;
    Where where;
    // The clipboard's plain text and HTML (nullptr: none).
    const char* text;
    // With nullptr the HTML format is left off the clipboard altogether.
    const char* html;
    const char* saved;
};

// Looks the text up in the page as it is at the time of the call, so after a cut the text must
// still be there.
void placeCaret(ShownEditor& e, const char* at, Where where)
{
    const QString text = QString::fromUtf8(at);
    // For `ab` in `ab cd`, `after` gives offset 2, in front of the space; `before` gives the start
    // of the text.
    e.state.setSelection(rt::Selection::collapsed(e.find(text, where != Where::before)));
    // A real Return key makes the empty paragraph. The pasted blocks take its place, so the saved
    // page shows no empty block between the text and the paste.
    if (where == Where::newLineAfter)
        e.key(Qt::Key_Return);
}

} // namespace

TEST(RichClipboard, CopyCutAndPasteInsideTheEditorKeepBlocksMarksLinksAndImages)
{
    // In the first row the cut leaves an empty paragraph behind, hence the extra blank lines
    // between `First` and `Last`. In the second the selection starts at offset 7 of `Before text`
    // and ends after `After`; the cut joins the rest, `Before ` and ` text`, into `Before  text`
    // with two spaces. The paste then joins its first piece to `Target` as `Targettext`, and the
    // image and `After` follow as blocks of their own.
    const Move moves[] = {
        {"a paragraph with marks, a link and a wiki link, cut and pasted on a new line",
         "First\n\nSome **bold**, a [link](https://e.com) and [[Other Page]].\n\nLast\n", "Some", "Page.", true,
         "Last", Where::newLineAfter,
         "First\n\n\n\nLast\n\nSome **bold**, a [link](https://e.com) and [[Other Page]].\n"},
        {"a range holding an image, cut and pasted at the end of a paragraph",
         "Before text\n\n![pic](pics/a.png)\n\nAfter text\n\nTarget\n", "text", "After", true, "Target",
         Where::after, "Before  text\n\nTargettext\n\n![pic](pics/a.png)\n\nAfter\n"},
        {"a heading and a list copied onto an empty line keep their types", "# Head\n\n- one\n- two\n\nEnd\n",
         "Head", "two", false, "End", Where::newLineAfter, "# Head\n\n- one\n- two\n\nEnd\n\n# Head\n\n- one\n- two\n"},
        {"a nested list keeps its nesting, a task its tick", "- a\n  - b\n- [x] c\n\nEnd\n", "a", "c", false, "End",
         Where::newLineAfter, "- a\n  - b\n- [x] c\n\nEnd\n\n- a\n  - b\n- [x] c\n"},
        {"a bold word pasted inside a sentence stays bold and joins it", "A **bold** word\n\nplain here\n", "bol",
         "bol", false, "plain", Where::after, "A **bold** word\n\nplain**bol** here\n"},
        {"a whole heading pasted inside a paragraph joins its text", "## Sub\n\nab cd\n", "Sub", "Sub", false, "ab",
         Where::after, "## Sub\n\nabSub cd\n"},
        {"blocks pasted inside a paragraph split it: the first joins the text before, the last the text after",
         "one\n\n> two\n\nab cd\n", "one", "two", false, "ab", Where::after, "one\n\n> two\n\nabone\n\n> two cd\n"},
        {"pasted at the start of a paragraph, the first block keeps its type", "# H\n\npara\n\nxyz\n", "H", "para",
         false, "xyz", Where::before, "# H\n\npara\n\n# H\n\nparaxyz\n"},
        {"text with marks pasted into a code block goes in as plain text", "**b** and [l](x)\n\n```\ncode\n```\n",
         "b", "l", false, "code", Where::after, "**b** and [l](x)\n\n```\ncodeb and l\n```\n"},
        {"blocks pasted into a table cell go in as its text", "one\n\n**two**\n\n| x | y |\n|---|---|\n| 1 | 2 |\n",
         "one", "two", false, "1", Where::after, "one\n\n**two**\n\n| x | y |\n|---|---|\n| 1one two | 2 |\n"},
        {"a table copied with the text around it", "a\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\nb\n", "a", "b", false,
         "b", Where::newLineAfter,
         "a\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\nb\n\na\n\n| x | y |\n| --- | --- |\n| 1 | 2 |\n\nb\n"},
        {"a divider cut with its neighbours", "up\n\n---\n\ndown\n\nEnd\n", "up", "down", true, "End",
         Where::newLineAfter, "End\n\nup\n\n---\n\ndown\n"},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        ShownEditor e(QString::fromUtf8(move.page));
        e.select(QString::fromUtf8(move.from), QString::fromUtf8(move.to));
        // Sent as a key to the view, so the editor's own shortcut handling fills the clipboard.
        e.key(move.cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        // The clipboard owns this object; it is read here, before anything else changes the
        // clipboard.
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied);
        // The editor's own node format goes along with text and HTML, which programs that do not
        // know it can read.
        EXPECT_TRUE(copied->hasFormat(rt::kNodesMimeType));
        EXPECT_TRUE(copied->hasText());
        EXPECT_TRUE(copied->hasHtml());
        // Done after the copy, because it replaces the selection: the paste goes in at the caret
        // and does not overwrite the copied range.
        placeCaret(e, move.at, move.where);
        e.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e.markdown().toStdString(), move.saved);
    }
}

TEST(RichClipboard, PastedMarkdownAndHtmlArriveAsBlocksAndMarksAndPlainTextStaysPlain)
{
    // A page as the share menu's "Copy as Rich Text" copies it.
    const char* rich = "# Pasted\n\nSome **bold**, *it*, ~~gone~~, <u>under</u>, `code`, [link](https://e.com) and "
                       "[[Other Page]].\n\n- p1\n  - nested\n- p2\n\nthen\n\n1. one\n2. two\n\nand\n\n- [x] done\n"
                       "- [ ] todo\n\n> quoted\n\n```\nlet a = 1;\n```\n\n---\n\n| A | B |\n| --- | --- |\n| 1 | **2** |\n";
    const ExportedPage exported = exportPage([](const QString&) { return std::nullopt; }, true,
                                             QString::fromUtf8(rich), QStringLiteral("Page"));
    // The two byte arrays have to outlive the table below, whose row for the program's own rich
    // text keeps pointers into them.
    const QByteArray html = exported.bodyHtml.toUtf8();
    const QByteArray plain = exported.plainText.toUtf8();
    // Which format wins depends on what it carries. The web page's HTML has marks and a list, so
    // it is used over its text. The HTML made only of `div` and coloured `span` elements describes
    // nothing, so its text is read as Markdown and `# Pasted` becomes a heading. Text that is not
    // Markdown is kept literally: `2 * 3 = 6, a_b_c` is saved with its signs escaped, so that it
    // reads back as the same characters.
    const Paste pastes[] = {
        {"Markdown on an empty line", "Top\n", "Top", Where::newLineAfter,
         "# Pasted\n\n- p1\n- p2\n\n**pb** and *it* [[Other Page]]\n", nullptr,
         "Top\n\n# Pasted\n\n- p1\n- p2\n\n**pb** and *it* [[Other Page]]\n"},
        {"Markdown lines without blank lines between", "Top\n", "Top", Where::newLineAfter, "# Pasted\n- p1\n- p2",
         nullptr, "Top\n\n# Pasted\n\n- p1\n- p2\n"},
        {"inline Markdown inside a sentence", "ab cd\n", "ab", Where::after, "**pb**", nullptr, "ab**pb** cd\n"},
        {"plain text stays plain, a line a paragraph", "Top\n", "Top", Where::newLineAfter,
         "Just text, not # a heading\nsecond line", nullptr, "Top\n\nJust text, not # a heading\n\nsecond line\n"},
        {"plain text in paragraphs: a blank line makes no empty paragraph", "Top\n", "Top", Where::after,
         "\nPara one.\n\n\nPara two.", nullptr, "Top\n\nPara one.\n\nPara two.\n"},
        {"plain text with characters of the syntax", "ab cd\n", "ab", Where::after, "2 * 3 = 6, a_b_c", nullptr,
         "ab2 \\* 3 = 6, a\\_b\\_c cd\n"},
        {"text in a code block stays as it is", "```\ncode\n```\n", "code", Where::after, "# not\n- x", nullptr,
         "```\ncode# not\n- x\n```\n"},
        {"the program's own rich text", "Top\n", "Top", Where::newLineAfter, plain.constData(), html.constData(),
         "Top\n\n# Pasted\n\nSome **bold**, *it*, ~~gone~~, <u>under</u>, `code`, [link](https://e.com) and "
         "[[Other Page]].\n\n- p1\n  - nested\n- p2\n\nthen\n\n1. one\n2. two\n\nand\n\n- [x] done\n"
         "- [ ] todo\n\n> quoted\n\n```\nlet a = 1;\n```\n\n---\n\n| A | B |\n| --- | --- |\n| 1 | **2** |\n"},
        {"HTML from a web page", "Top\n", "Top", Where::newLineAfter, "Some bold and it\nx",
         "<meta charset=\"utf-8\"><p style=\"color: rgb(31, 35, 40); font-size: 14px\">Some <b>bold</b> and "
         "<i>it</i></p><ul><li>x</li></ul><p><img src=\"https://e.com/p.png\"></p>",
         "Top\n\nSome **bold** and *it*\n\n- x\n\n![](https://e.com/p.png)\n"},
        {"HTML without marks gives way to Markdown text", "Top\n", "Top", Where::newLineAfter, "# Pasted\n- p1",
         "<div><span style=\"color:#569cd6\"># Pasted</span></div><div>- p1</div>", "Top\n\n# Pasted\n\n- p1\n"},
        {"HTML and text both plain", "ab cd\n", "ab", Where::after, "hello", "<p>hello</p>", "abhello cd\n"},
    };
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(paste.name);
        ShownEditor e(QString::fromUtf8(paste.page));
        placeCaret(e, paste.at, paste.where);
        // Allocated without an owner because the clipboard takes it over in `setMimeData`.
        auto* data = new QMimeData;
        data->setText(QString::fromUtf8(paste.text));
        // Setting even an empty HTML string could make the row look as if it offered HTML, so the
        // call is skipped.
        if (paste.html)
            data->setHtml(QString::fromUtf8(paste.html));
        QApplication::clipboard()->setMimeData(data);
        e.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e.markdown().toStdString(), paste.saved);
    }
}

// Images of pasted HTML: web images keep their addresses, local files are taken in through the intake and
// shown from the copy, and one that cannot be taken in becomes a link to its file.
TEST(RichClipboard, PastedImagesArriveAsImagesOrAsLinksToTheirFiles)
{
    // Every file the intake is asked about, in order, whether it is accepted or not.
    QStringList offered;
    // Takes in the cat and refuses all else. The first string of the pair is what the page's
    // Markdown refers to, the second the path the image is shown from.
    const ImageIntake intake = [&](const QString& file) -> std::optional<std::pair<QString, QString>> {
        offered.append(file);
        if (!file.endsWith(QLatin1String("cat.png")))
            return std::nullopt;
        return std::make_pair(QStringLiteral("[[cat.png]]"), QStringLiteral("/library/attachments/cat.png"));
    };
    auto data = std::make_unique<QMimeData>();
    data->setHtml("<p>Look: <img src=\"file:///home/w/cat.png\"></p><p><img src=\"https://e.com/p.png\"></p>"
                  "<p><img src=\"file:///home/w/secret.txt\"><img src=\"data:image/png;base64,AAAA\"></p>");
    // Called directly, with no editor or clipboard, so the test keeps ownership of the data.
    const rt::NodeList nodes = pastedNodes(*data, ShownEditor::resolve, intake);
    // Only `file:` addresses reach the intake, already turned into local paths; the web image and
    // the `data:` image are not offered.
    EXPECT_EQ(offered, QStringList({"/home/w/cat.png", "/home/w/secret.txt"}));
    QList<const rt::Node*> list;
    for (const rt::NodePtr& node : nodes)
        list.append(node.get());
    // The refused file becomes a link named after it, and the `data:` image beside it leaves
    // nothing behind. The image that stood inside the first paragraph comes out as a block of its
    // own.
    EXPECT_EQ(BlockEditorAdapter().toMarkdown(list).toStdString(),
              "Look:\n\n![[cat.png]]\n\n![](https://e.com/p.png)\n\n[secret.txt](file:///home/w/secret.txt)");
    // Stops the test before `nodes[1]` is read if the count is wrong. The four are the text, the
    // two images and the link.
    ASSERT_EQ(nodes.size(), 4u);
    // The node holds the path of the copy to show, while its Markdown above is the wiki form
    // `![[cat.png]]`.
    EXPECT_EQ(nodes[1]->attribute("url").textOrEmpty(), "/library/attachments/cat.png");
}

// A comment that spans a blank line is one block: copied, the clipboard's HTML shows it as the page export
// shows raw HTML (as its text), and the text after it as it is.
TEST(RichClipboard, ACommentAcrossABlankLineIsCopiedAsOneBlock)
{
    ShownEditor e(QStringLiteral("Intro text\n\n<!-- c\n\nmore -->\n\n[TOC]\n\nEnd\n"));
    // The selection ends with `[TOC]`, so `End` must not appear in what is copied.
    e.select(QStringLiteral("Intro"), QStringLiteral("TOC]"));
    e.key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // The comment is escaped and has no paragraph tags around it, unlike its neighbours. In the
    // plain text below, blocks are parted by one newline, while the blank line inside the comment
    // stays.
    EXPECT_EQ(copied->html().toStdString(), "<p>Intro text</p>\n&lt;!-- c\n\nmore --&gt;<p>[TOC]</p>\n");
    EXPECT_EQ(copied->text().toStdString(), "Intro text\n<!-- c\n\nmore -->\n[TOC]");
}
