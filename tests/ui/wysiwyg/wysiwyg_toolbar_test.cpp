/*
 * Drives the toolbar inside a real window and checks what its controls do to the document, the
 * selection and their own labels. ShownToolbar builds the window, the page state, the editor and
 * the toolbar; a test sets a selection on the state, presses a button or picks from a drop-down,
 * lets the event loop run, and reads the blocks back. Menus and dialogs take their answer from
 * DialogService, so an answer has to be queued before the control that asks is pressed. Button
 * state is read after settle(), once pending events have run.
 */
#include "ui/wysiwyg/wysiwyg_toolbar.h"

#include "kit/fs/fs_error.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "support/qt_print.h"
#include "ui/editor/color_panel.h"
#include "ui/editor/toolbar_button.h"
#include "ui/theme/apply_theme.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/hover_row.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

namespace {

rt::NodePtr paragraph(const QString& text)
{
    return rt::Node::create(QStringLiteral("paragraph"), {{QStringLiteral("delta"), rt::Delta(text).toValue()}});
}

// A themed window with the rich-text editor over a few paragraphs and its toolbar above it.
struct ShownToolbar {
    QWidget window;
    std::unique_ptr<PageEditorState> state;
    // Both widgets belong to window once its layout takes them, so these are plain pointers that
    // must not be deleted here.
    WysiwygEditor* editor;
    WysiwygToolbar* toolbar;
    int undoneAcross = 0;

    explicit ShownToolbar(const QStringList& texts, const char* locale = "en", bool across = false,
                          PickRichImage pickImage = {})
    {
        rt::NodeList nodes;
        for (const QString& text : texts)
            nodes.push_back(paragraph(text));
        state = std::make_unique<PageEditorState>(std::make_unique<rt::Document>(std::move(nodes)));
        // Set on the window before the toolbar joins it: child widgets inherit the locale, and
        // with zh the size label reads 标准 instead of Normal.
        window.setLocale(QLocale(QString::fromLatin1(locale)));
        applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
        auto* layout = new QVBoxLayout(&window);
        WysiwygEditorConfig config;
        config.state = state.get();
        editor = new WysiwygEditor(config);
        WysiwygToolbarArgs args;
        args.editor = editor;
        // The callback holds this, so the struct must stay where it was built while the toolbar
        // lives.
        if (across)
            args.undoAcross = UndoAcross{[this] { ++undoneAcross; }, [] { return QStringLiteral("Undo in Source"); }};
        args.pickImage = std::move(pickImage);
        toolbar = new WysiwygToolbar(args);
        layout->addWidget(toolbar);
        layout->addWidget(editor, 1);
        window.resize(1000, 400);
        window.show();
        editor->view()->setFocus();
        settle();
    }
    // Runs the loop twice so that work queued during the first pass gets its turn as well.
    void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QString tooltipOf(const char* id)
    {
        ToolbarButton* button = toolbar->button(QString::fromLatin1(id));
        button->refreshLabel();
        return button->toolTipText();
    }
    const rt::Node& block(int index) { return *state->document().blocks().at(size_t(index)); }
    // Answers the next menu with `value` and opens a drop-down.
    void choose(HoverRow* menu, const DialogAnswer& value)
    {
        // The answer has to wait in the queue before the click, because the opening menu takes it;
        // std::nullopt stands for a dismissed menu. The ten passes give the asynchronous steps
        // after the answer time to reach the document.
        DialogService::of(&window).answer(value);
        QTest::mouseClick(menu, Qt::LeftButton);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST(WysiwygToolbar, TheStyleDropDownTurnsBlocksAndLinesKeepingTheSelection)
{
    ShownToolbar shown({"alpha beta", "A\nB\nC"});
    EXPECT_EQ(shown.toolbar->styleLabel(), "Body");
    // Offsets 6 to 10 cover “beta”. Turning the block into a heading keeps its text, so the same
    // offsets must still be selected afterwards.
    const rt::Selection word = rt::Selection::single({0}, 6, 10);
    shown.state->setSelection(word);
    shown.choose(shown.toolbar->styleMenu(), QStringLiteral("2"));
    EXPECT_EQ(shown.block(0).type(), "heading");
    EXPECT_EQ(shown.block(0).attribute(QStringLiteral("level")).number(), 2.0);
    EXPECT_EQ(*shown.state->selection(), word);
    EXPECT_EQ(shown.window.focusWidget(), shown.editor->view());
    EXPECT_EQ(shown.editor->view()->keepFocusCount(), 0);
    EXPECT_EQ(shown.toolbar->styleLabel(), "Heading 2");

    // The soft-line variant: only the line holding the caret becomes a heading.
    shown.state->setSelection(rt::Selection::collapsed({{1}, 3}));
    // Offset 3 is the end of line B, as A, the break and B take 0 to 2. The paragraph splits into
    // three blocks, so the caret goes from offset 3 of block 1 to offset 1 of block 2.
    shown.choose(shown.toolbar->styleMenu(), QStringLiteral("1"));
    QStringList types;
    for (const rt::NodePtr& node : shown.state->document().blocks())
        types.append(node->type() + QLatin1Char(':') + node->delta().plainText());
    EXPECT_EQ(types, (QStringList{"heading:alpha beta", "paragraph:A", "heading:B", "paragraph:C"}));
    EXPECT_EQ(*shown.state->selection(), rt::Selection::collapsed({{2}, 1}));

    // Dismissed: nothing changes.
    shown.choose(shown.toolbar->styleMenu(), std::nullopt);
    EXPECT_EQ(shown.block(2).type(), "heading");
}

TEST(WysiwygToolbar, TheSizeDropDownAndTheColourPanelFormatTheSelection)
{
    ShownToolbar shown({"alpha beta"}, "zh");
    const rt::Selection word = rt::Selection::single({0}, 0, 5);
    shown.state->setSelection(word);
    EXPECT_EQ(shown.toolbar->sizeLabel(), "标准");
    shown.choose(shown.toolbar->sizeMenu(), QStringLiteral("1.25"));
    // The choice is a factor and the stored value a size: 1.25 times the base of 15 is 18.75. Read
    // back, that size maps to the label 大.
    EXPECT_EQ(shown.block(0).delta().attributesAt(0).value(QStringLiteral("font_size")).number(), 18.75);
    EXPECT_EQ(shown.toolbar->sizeLabel(), "大");
    EXPECT_EQ(*shown.state->selection(), word);

    shown.toolbar->button(QStringLiteral("color"))->press();
    ColorPanel* panel = nullptr;
    // The panel may sit in another top-level widget and appear a few passes later, so all of them
    // are searched on each pass; a hidden panel doesn't count.
    for (int i = 0; i < 10 && !panel; ++i) {
        QApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = widget->findChild<ColorPanel*>(); found && found->isVisible())
                panel = found;
    }
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("color:red")), Qt::LeftButton);
    shown.settle();
    // The colour is stored as alpha, red, green and blue: ff for opaque, then ba3728, the same red
    // the probe test finds in the page file as #ba3728.
    EXPECT_EQ(shown.block(0).delta().attributesAt(0).value(QStringLiteral("font_color")).text(), "0xffba3728");
    EXPECT_EQ(*shown.state->selection(), word);
}

// In the "more" menu the drop-downs are submenus of their choices with the one shown marked; a choice there
// formats the selection as the drop-down's does.
TEST(WysiwygToolbar, TheDropDownsOfferTheirChoicesWithTheOneShownMarked)
{
    ShownToolbar shown({"alpha beta"});
    const rt::Selection word = rt::Selection::single({0}, 0, 5);
    shown.state->setSelection(word);
    shown.settle();
    // Gathers the labels of all checked entries, so comparing with a one-item list also fails when
    // two choices are marked or none.
    const auto marked = [](HoverRow* menu) {
        QStringList labels;
        for (const MenuEntry& entry : toolbarChoices(menu)->entries())
            if (entry.checked)
                labels.append(entry.label);
        return labels;
    };
    EXPECT_EQ(marked(shown.toolbar->sizeMenu()), QStringList{"Normal"});
    EXPECT_EQ(marked(shown.toolbar->styleMenu()), QStringList{"Body"});

    // Goes straight to the choices object, so no answer has to be queued for a menu. 1.5 times 15
    // gives the 22.5 below.
    toolbarChoices(shown.toolbar->sizeMenu())->choose(QStringLiteral("1.5"));
    shown.settle();
    EXPECT_EQ(shown.block(0).delta().attributesAt(0).value(QStringLiteral("font_size")).number(), 22.5);
    EXPECT_EQ(*shown.state->selection(), word);
    EXPECT_EQ(marked(shown.toolbar->sizeMenu()), QStringList{"Extra large"});

    toolbarChoices(shown.toolbar->styleMenu())->choose(QStringLiteral("3"));
    shown.settle();
    EXPECT_EQ(shown.block(0).type(), "heading");
    EXPECT_EQ(marked(shown.toolbar->styleMenu()), QStringList{"Heading 3"});
}

// Short of room the row keeps Bold and Italic, in either language, and lets the least used controls go.
TEST(WysiwygToolbar, ShortOfRoomTheMarksStayInEitherLanguage)
{
    for (const char* locale : {"en", "zh"}) {
        ShownToolbar shown({"alpha"}, locale);
        auto* wrap = shown.toolbar->findChild<ToolbarWrap*>();
        ASSERT_NE(wrap, nullptr);
        // The same window shrinks step by step, so the marks must survive each relayout; the image
        // button is already left out at 640.
        for (const int width : {640, 420, 300}) {
            shown.window.resize(width, 400);
            shown.settle();
            EXPECT_TRUE(shown.toolbar->button(QStringLiteral("bold"))->isVisible()) << locale << " " << width;
            EXPECT_TRUE(shown.toolbar->button(QStringLiteral("italic"))->isVisible()) << locale << " " << width;
            EXPECT_TRUE(wrap->leftOut().contains(shown.toolbar->button(QStringLiteral("image")))) << locale << " " << width;
        }
    }
}

// Follows one step through the history: typing “!” enables undo and names the step in its tooltip;
// undoing moves the same description to redo and leaves nothing to undo. A second window then
// covers the undoAcross callback.
TEST(WysiwygToolbar, UndoAndRedoDescribeTheirStep)
{
    ShownToolbar shown({"alpha"});
    ToolbarButton* undo = shown.toolbar->button(QStringLiteral("undo"));
    EXPECT_FALSE(undo->isButtonEnabled());
    EXPECT_FALSE(shown.toolbar->button(QStringLiteral("redo"))->isButtonEnabled());
    // Drawn disabled is disabled, to accessibility as to the widget itself.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(undo)->state().disabled);
    EXPECT_EQ(shown.tooltipOf("undo"), "Nothing to undo  Ctrl+Z");
    EXPECT_EQ(shown.tooltipOf("redo"), "Nothing to redo  Ctrl+Shift+Z");

    shown.state->setSelection(rt::Selection::collapsed({{0}, 5}));
    rt::editing::insertText(*shown.state, QStringLiteral("!"));
    shown.settle();
    EXPECT_EQ(shown.tooltipOf("undo"), "Undo: typing “!”  Ctrl+Z");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(undo)->state().disabled);
    shown.toolbar->button(QStringLiteral("undo"))->press();
    shown.settle();
    EXPECT_EQ(shown.block(0).delta().plainText(), "alpha");
    EXPECT_EQ(shown.tooltipOf("redo"), "Redo: typing “!”  Ctrl+Shift+Z");
    EXPECT_FALSE(shown.toolbar->button(QStringLiteral("undo"))->isButtonEnabled());

    // With an undo across, an empty history runs it and shows its label.
    ShownToolbar across({"alpha"}, "en", true);
    EXPECT_EQ(across.tooltipOf("undo"), "Undo in Source  Ctrl+Z");
    across.toolbar->button(QStringLiteral("undo"))->press();
    EXPECT_EQ(across.undoneAcross, 1);
}

TEST(WysiwygToolbar, ButtonsShowTheStateAtTheCaret)
{
    ShownToolbar shown({"alpha", "beta"});
    // With a caret and no selected text, toggling bold has no character to format, so the button
    // has to show a mark that the document doesn't hold yet.
    shown.state->setSelection(rt::Selection::collapsed({{0}, 2}));
    shown.settle();
    ToolbarButton* bold = shown.toolbar->button(QStringLiteral("bold"));
    EXPECT_FALSE(bold->spec().active);
    // Right after the toggle, before anything is typed.
    rt::editing::toggleMark(*shown.state, QStringLiteral("bold"));
    shown.settle();
    EXPECT_TRUE(bold->spec().active);

    // Clicked as tools click it: on the button's key.
    QTest::mouseClick(shown.toolbar->button(QStringLiteral("task")), Qt::LeftButton);
    shown.settle();
    EXPECT_EQ(shown.block(0).type(), "todo_list");
    EXPECT_TRUE(shown.toolbar->button(QStringLiteral("task"))->spec().active);
    EXPECT_EQ(shown.tooltipOf("task"), "Task list (whole paragraph)");
    shown.toolbar->button(QStringLiteral("codeBlock"))->press();
    shown.settle();
    EXPECT_TRUE(shown.toolbar->button(QStringLiteral("codeBlock"))->spec().active);
    EXPECT_FALSE(shown.toolbar->button(QStringLiteral("task"))->spec().active);
    EXPECT_EQ(shown.toolbar->styleLabel(), "Code block");

    // A reloaded page brings a new state: the toolbar follows the editor to it.
    rt::NodeList nodes;
    nodes.push_back(paragraph(QStringLiteral("fresh")));
    PageEditorState reloaded(std::make_unique<rt::Document>(std::move(nodes)));
    WysiwygEditorConfig config = shown.editor->config();
    config.state = &reloaded;
    shown.editor->setConfig(config);
    reloaded.setSelection(rt::Selection::single({0}, 0, 5));
    shown.settle();
    EXPECT_EQ(shown.toolbar->state(), &reloaded);
    EXPECT_EQ(shown.toolbar->styleLabel(), "Body");
    shown.toolbar->button(QStringLiteral("bold"))->press();
    EXPECT_TRUE(reloaded.document().blocks().at(0)->delta().attributesAt(0).value(QStringLiteral("bold")).isTrue());
    // reloaded was declared after shown and is destroyed first, so the editor is given a config
    // without it while the object still exists.
    shown.editor->setConfig(WysiwygEditorConfig());
}

TEST(WysiwygToolbar, TheLinkButtonAsksForANameAtTheCaret)
{
    ShownToolbar shown({"see "});
    shown.state->setSelection(rt::Selection::collapsed({{0}, 4}));
    DialogService::of(&shown.window).answer(QStringLiteral("Ideas"));
    shown.toolbar->button(QStringLiteral("link"))->press();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(shown.block(0).delta().plainText(), "see Ideas");
    // Offset 5 falls inside “Ideas”, which fills 4 to 9; the caret ends behind it at 4 + 5 = 9.
    EXPECT_EQ(shown.block(0).delta().attributesAt(5).value(QStringLiteral("wiki")).text(), "Ideas");
    EXPECT_EQ(*shown.state->selection(), rt::Selection::collapsed({{0}, 9}));

    // Cancelled: nothing changes and the selection comes back.
    DialogService::of(&shown.window).answer(std::nullopt);
    shown.toolbar->button(QStringLiteral("link"))->press();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(shown.block(0).delta().plainText(), "see Ideas");
    EXPECT_EQ(*shown.state->selection(), rt::Selection::collapsed({{0}, 9}));
}

TEST(WysiwygToolbar, AnImageGoesAfterTheCurrentBlockAndAFailedCopyIsShown)
{
    struct Case {
        const char* name;
        // The first string becomes the src of the image node; no value means the choice was
        // cancelled.
        std::optional<std::pair<QString, QString>> picked;
        bool fails;
        QStringList types;
    };
    const Case cases[] = {
        {"picked", std::pair<QString, QString>{"[[cat.png]]", "/lib/cat.png"}, false, {"paragraph", "image", "paragraph"}},
        {"cancelled", std::nullopt, false, {"paragraph", "paragraph"}},
        {"copy failed", std::nullopt, true, {"paragraph", "paragraph"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // co_return makes the lambda a coroutine, so the exception is kept in the task and
        // surfaces where the task is awaited, not at the call. Captures live in the closure and
        // not in the coroutine's frame, so the callable must outlive a running task.
        PickRichImage pick = [c]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            if (c.fails)
                throw kit::FileSystemException(QStringLiteral("copy failed"), QStringLiteral("/lib/attachments/cat.png"), 28);
            co_return c.picked;
        };
        ShownToolbar shown({"alpha", "beta"}, "en", false, pick);
        const rt::Selection caret = rt::Selection::collapsed({{0}, 2});
        shown.state->setSelection(caret);
        // Queued just for the failing case, the one expected to open a dialog. If the dialog
        // didn't appear, the answer would stay in the queue and the count at the end would be 1.
        if (c.fails)
            DialogService::of(&shown.window).answer(QStringLiteral("ok"));
        shown.toolbar->button(QStringLiteral("image"))->press();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        QStringList types;
        for (const rt::NodePtr& node : shown.state->document().blocks())
            types.append(node->type());
        EXPECT_EQ(types, c.types);
        // The image goes in as block 1, behind the caret's block 0, so the selection's path needs
        // no shift.
        EXPECT_EQ(*shown.state->selection(), caret);
        if (c.picked) {
            EXPECT_EQ(shown.block(1).attribute(QStringLiteral("src")).text(), "[[cat.png]]");
        }
        // The failure's dialog took the queued answer.
        EXPECT_EQ(DialogService::of(&shown.window).pendingAnswers(), 0);
    }
}
