/*
 * Checks the copy buttons that appear over code in the rich text editor. The first test covers the
 * lookup that turns an offset into a range of inline code. The others show an editor with an
 * inline code run and a code block, move the pointer over them and click the button that appears.
 * The clipboard, the button's label and its position tell whether the copy worked.
 */
#include "ui/wysiwyg/code_copy.h"

#include "kit/richtext/view/editor_widget.h"
#include "support/qt_print.h"
#include "../widgets/widget_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

TEST(InlineCodeRange, JoinsNeighbouringCodeRunsAroundAnOffset)
{
    const rt::Attributes code{{QStringLiteral("code"), true}};
    const rt::Attributes boldCode{{QStringLiteral("code"), true}, {QStringLiteral("bold"), true}};
    // Offsets: "a " is 0 and 1, "xy" is 2 and 3, "z" is 4, " b" is 5 and 6. The code is split into
    // two runs because "z" is also bold.
    const rt::Delta text(std::vector<rt::TextInsert>{{QStringLiteral("a "), {}},
                                                     {QStringLiteral("xy"), code},
                                                     {QStringLiteral("z"), boldCode},
                                                     {QStringLiteral(" b"), {}}});
    struct Case {
        int offset;
        std::optional<InlineCodeRange> range;
    };
    // The end is exclusive: the range covers 2, 3 and 4, so offset 5 is already outside it.
    const InlineCodeRange xyz{2, 5, QStringLiteral("xyz")};
    // Offsets 2 and 4 lie in different runs but must give the same joined range. 7 is the end of
    // the text and -1 lies before it; both give no range instead of an error.
    for (const Case& c : {Case{1, std::nullopt}, Case{2, xyz}, Case{4, xyz}, Case{5, std::nullopt},
                          Case{7, std::nullopt}, Case{-1, std::nullopt}})
        EXPECT_EQ(inlineCodeRangeAt(text, c.offset), c.range) << c.offset;
}

TEST(CodeCopyLayer, HoverShowsTheButtonsAndCopyingPutsThePlainTextOnTheClipboard)
{
    rt::NodeList nodes;
    nodes.push_back(rt::Node::create(
        QStringLiteral("paragraph"),
        {{QStringLiteral("delta"), rt::Delta(std::vector<rt::TextInsert>{{QStringLiteral("run "), {}},
                                                                        {QStringLiteral("make all"),
                                                                         {{QStringLiteral("code"), true}}}})
                                       .toValue()}}));
    nodes.push_back(rt::Node::create(QStringLiteral("velumo_code"),
                                     {{QStringLiteral("delta"), rt::Delta(QStringLiteral("int x;")).toValue()}}));
    // The state takes the document over. The editor gets a pointer to the state, so the state is
    // declared first and destroyed last.
    rt::EditorState state(std::make_unique<rt::Document>(std::move(nodes)));
    rt::EditorWidget editor(&state);
    editor.resize(500, 300);
    auto* layer = new CodeCopyLayer(&editor);
    editor.show();
    // The rectangles and the hover below need a window that is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));

    // "run " takes offsets 0 to 3, so 6 is the k of "make". Pointing at one letter must offer the
    // whole code run, which the clipboard check confirms.
    const QPoint inlineCode = editor.rangeRects(rt::Selection::single({0}, 6, 7)).first().center().toPoint();
    QTest::mouseMove(editor.viewport(), inlineCode);
    ASSERT_TRUE(layer->inlineButton()->isVisible());
    EXPECT_EQ(layer->inlineButton()->text(), QStringLiteral("Copy"));
    layer->inlineButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("make all"));
    EXPECT_EQ(layer->inlineButton()->text(), QStringLiteral("Copied"));

    // Path {1} is the code block, and offset 1 is the n of "int".
    const QPoint code = editor.rangeRects(rt::Selection::single({1}, 1, 2)).first().center().toPoint();
    QTest::mouseMove(editor.viewport(), code);
    ASSERT_TRUE(layer->blockButton()->isVisible());
    layer->blockButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("int x;"));
    EXPECT_EQ(layer->blockButton()->text(), QStringLiteral("Copied"));
}

TEST(CodeCopyLayer, CopiedStaysAtTheRightEdgeAndTheBlockButtonStaysWhileThePointerIsOverTheBlock)
{
    rt::NodeList nodes;
    nodes.push_back(rt::Node::create(
        QStringLiteral("paragraph"),
        {{QStringLiteral("delta"),
          rt::Delta(std::vector<rt::TextInsert>{{QStringLiteral("x"), {{QStringLiteral("code"), true}}}}).toValue()}}));
    nodes.push_back(rt::Node::create(QStringLiteral("velumo_code"),
                                     {{QStringLiteral("delta"), rt::Delta(QStringLiteral("int x;")).toValue()}}));
    rt::EditorState state(std::make_unique<rt::Document>(std::move(nodes)));
    rt::EditorWidget editor(&state);
    editor.resize(500, 300);
    auto* layer = new CodeCopyLayer(&editor);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));

    const QPoint inlineCode = editor.rangeRects(rt::Selection::single({0}, 0, 1)).first().center().toPoint();
    const QPoint code = editor.rangeRects(rt::Selection::single({1}, 1, 2)).first().center().toPoint();
    for (const auto& [point, button] : {std::pair{inlineCode, layer->inlineButton()}, std::pair{code, layer->blockButton()}}) {
        QTest::mouseMove(editor.viewport(), point);
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        // Taken before the click, because "Copied" is longer than "Copy" and changes the button's
        // width. With the right edge fixed, the button has to grow to the left.
        const int right = button->geometry().right();
        button->click();
        EXPECT_EQ(button->text(), QStringLiteral("Copied"));
        EXPECT_EQ(button->geometry().right(), right) << button->objectName().toStdString();
    }
    // "Copied" ends while the pointer still rests on the code block: its button stays.
    ASSERT_TRUE(test::spinUntil([&] { return layer->blockButton()->text() == QStringLiteral("Copy"); }));
    EXPECT_TRUE(layer->blockButton()->isVisible());
}
