/*
 * Drives the two source toolbars against a real text controller and checks both directions: edits
 * and caret moves must show in the buttons, and presses must change the text. Each test builds its
 * toolbar in a shown window, acts through press, a mouse click or a choose method, then compares
 * the controller's lines. Menus and messages go through the window's dialog service, which is
 * given its answer beforehand or once the question is waiting. Work that finishes later needs
 * turns of the event loop before it can be checked.
 */
#include "ui/editor/source_toolbars.h"

#include "../widgets/widget_fixture.h"
#include "kit/fs/fs_error.h"
#include "support/qt_print.h"
#include "support/utf8.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/find_field.h"
#include "ui/editor/source_find.h"
#include "ui/editor/toolbar_button.h"
#include "ui/theme/apply_theme.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/hover_row.h"

#include <QLabel>
#include <QLineEdit>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;
using kit::codeedit::TextSelection;

namespace {

// Members are destroyed in reverse order, so the controller goes before the window and before the
// toolbars still parented to it. A toolbar's destructor therefore must not use the controller.
struct ToolbarFixture : ::testing::Test {
    QWidget window;
    std::unique_ptr<EditorController> controller = EditorController::fromText("alpha beta\n# Title\n#### Deep");

    void SetUp() override
    {
        applyTheme(&window, buildTheme(Palette::byId("xuan")));
        window.resize(900, 120);
        window.show();
    }
    // Delivers the events that are pending now. It doesn't wait for later ones, so tests of
    // delayed work call it in a bounded loop.
    void settle() { QApplication::processEvents(); }
};

// The button's tooltip after the pointer entered it.
QString tooltipOf(ToolbarButton* button)
{
    // The undo and redo texts depend on the history at this moment, so the label is brought up to
    // date before it is read.
    button->refreshLabel();
    return button->toolTipText();
}

} // namespace

TEST_F(ToolbarFixture, UndoAndRedoFollowTheHistory)
{
    // The window owns the toolbar as its parent, so the test doesn't delete it. The null and empty
    // arguments stand for no find, no undo across and no image picker.
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window);
    ToolbarButton* undo = toolbar->button("undo");
    ToolbarButton* redo = toolbar->button("redo");
    EXPECT_FALSE(undo->isButtonEnabled());
    EXPECT_FALSE(redo->isButtonEnabled());
    EXPECT_EQ(tooltipOf(undo), "Nothing to undo  Ctrl+Z");
    EXPECT_EQ(tooltipOf(redo), "Nothing to redo  Ctrl+Shift+Z");

    controller->selectAt(0, 5, 0);
    controller->insertText("!");
    settle();
    EXPECT_TRUE(undo->isButtonEnabled());
    EXPECT_EQ(tooltipOf(undo), QString::fromUtf8("Undo: typing “!”  Ctrl+Z"));
    undo->press();
    settle();
    // One undo takes back the only step: the text is as at the start, nothing is left to undo, and
    // the same step is now named by redo.
    EXPECT_EQ(controller->text(), "alpha beta\n# Title\n#### Deep");
    EXPECT_FALSE(undo->isButtonEnabled());
    EXPECT_TRUE(redo->isButtonEnabled());
    EXPECT_EQ(tooltipOf(redo), QString::fromUtf8("Redo: typing “!”  Ctrl+Shift+Z"));
}

// The one content widget of a button that is on the screen.
QList<QWidget*> shownContent(ToolbarButton* button)
{
    QList<QWidget*> shown;
    // A child counts as visible only while its ancestors are shown too, so the toolbar must be
    // shown before this is called; otherwise the list is empty.
    for (QWidget* child : button->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown.append(child);
    return shown;
}

TEST_F(ToolbarFixture, HistoryButtonsChangeInTheFrameOfTheEdit)
{
    // Factories instead of finished toolbars, so that each one is made in its own pass and only
    // one at a time follows the controller.
    const std::function<SourceToolbarBase*()> toolbars[] = {
        [&]() -> SourceToolbarBase* { return new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window); },
        [&]() -> SourceToolbarBase* {
            return new PlainToolbar(nullptr, controller.get(), std::nullopt, PageFormat::text(), std::nullopt, {}, {},
                                    &window);
        },
    };
    for (const auto& make : toolbars) {
        SourceToolbarBase* toolbar = make();
        toolbar->show();
        settle();
        ToolbarButton* undo = toolbar->button("undo");
        // No turn of the event loop between the edit and the look of the buttons.
        controller->selectAt(0, 5, 0);
        controller->insertText("!");
        // The checks up to the click are assertions because the click needs a real row: constFirst
        // must not be called on an empty list, nor mouseClick with a null widget.
        ASSERT_TRUE(undo->isButtonEnabled());
        ASSERT_EQ(shownContent(undo).size(), 1);
        // An enabled button shows a HoverRow. After the undo the same cast must fail, which proves
        // that the content was exchanged for the disabled look.
        auto* row = qobject_cast<HoverRow*>(shownContent(undo).constFirst());
        ASSERT_NE(row, nullptr);
        // Clicking replaces the very row that was clicked.
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_EQ(controller->text(), "alpha beta\n# Title\n#### Deep");
        EXPECT_FALSE(undo->isButtonEnabled());
        EXPECT_TRUE(toolbar->button("redo")->isButtonEnabled());
        EXPECT_EQ(shownContent(undo).size(), 1);
        EXPECT_EQ(qobject_cast<HoverRow*>(shownContent(undo).constFirst()), nullptr);
        // The old row can't be destroyed inside its own click handler, so its deletion is
        // deferred. No event loop runs here to carry that out, so the deferred deletions are sent
        // by hand before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(undo->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1) << "old content gone";
        // The undo has restored the text, and with this toolbar gone the next pass starts with the
        // window empty again.
        delete toolbar;
    }
}

TEST_F(ToolbarFixture, UndoAcrossWhenTheHistoryIsEmpty)
{
    int runs = 0;
    // The first function is the action, the second gives the label. The label is a function, so
    // its text can be worked out when the tooltip is needed.
    auto* toolbar = new FormatToolbar(controller.get(), nullptr,
                                      UndoAcross{[&runs] { ++runs; }, [] { return QStringLiteral("Undo (back to Edit): edit"); }},
                                      {}, &window);
    ToolbarButton* undo = toolbar->button("undo");
    // The controller has no step to undo, yet the button is enabled: the undo across steps in, and
    // the press must run it exactly once.
    EXPECT_TRUE(undo->isButtonEnabled());
    EXPECT_EQ(tooltipOf(undo), "Undo (back to Edit): edit  Ctrl+Z");
    undo->press();
    EXPECT_EQ(runs, 1);
}

TEST_F(ToolbarFixture, FormattingButtonsActOnTheController)
{
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window);
    // Selects columns 0 to 5, the word "alpha".
    controller->selectAt(0, 0, 5);
    // The click goes to the button's content widget, which handles the mouse, not to the button
    // around it.
    QTest::mouseClick(toolbar->button("bold")->findChild<QWidget*>(), Qt::LeftButton);
    EXPECT_EQ(controller->codeController().lines().at(0), "**alpha** beta");
    // The two asterisks before the word push the selection from columns 0–5 to 2–7. It still
    // covers just the word, so Italic can be pressed next without selecting again and gives three
    // asterisks on each side.
    EXPECT_EQ(controller->value().selection, TextSelection::range({0, 2}, {0, 7})) << "the selection stays";
    toolbar->button("italic")->press();
    EXPECT_EQ(controller->codeController().lines().at(0), "***alpha*** beta");
    toolbar->chooseColor(QStringLiteral("#ba3728"));
    EXPECT_TRUE(controller->codeController().lines().at(0).contains("#ba3728"));
    // "none" takes the color off and keeps the other marks, while nullopt, two lines on, stands
    // for no choice and leaves the line as it is.
    toolbar->chooseColor(QStringLiteral("none"));
    EXPECT_EQ(controller->codeController().lines().at(0), "***alpha*** beta");
    toolbar->chooseColor(std::nullopt);
    EXPECT_EQ(controller->codeController().lines().at(0), "***alpha*** beta");
    // A list mark belongs to the line, so it goes to the line's start although only the word is
    // selected.
    toolbar->button("bullet")->press();
    EXPECT_EQ(controller->codeController().lines().at(0), "- ***alpha*** beta");

    // Every button except undo and redo is always enabled; the tooltips show label and shortcut.
    for (const char* id : {"tidy", "bold", "italic", "underline", "strike", "bullet", "ordered", "task", "quote",
                           "code", "link", "table", "codeBlock", "divider", "image"})
        EXPECT_TRUE(toolbar->button(id)->isButtonEnabled()) << id;
    // Label and shortcut are joined by two spaces; Quote has no shortcut, so its tooltip is the
    // label alone.
    EXPECT_EQ(tooltipOf(toolbar->button("bold")), "Bold  Ctrl+B");
    EXPECT_EQ(tooltipOf(toolbar->button("tidy")), "Tidy Up  Alt+Shift+F");
    EXPECT_EQ(tooltipOf(toolbar->button("quote")), "Quote (whole lines)");
}

TEST_F(ToolbarFixture, HeadingMenuShowsTheCaretLinesLevel)
{
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window);
    EXPECT_EQ(toolbar->headingLevel(), 0);
    controller->selectAt(2, 0, 0);
    settle();
    EXPECT_EQ(toolbar->headingLevel(), 4);
    EXPECT_TRUE(toolbar->headingMenu()->findChild<QLabel*>()->text() == "Heading 4");
    // Replaces the heading mark instead of adding to it: "#### Deep" becomes "## Deep". The choice
    // "0" further down removes the mark and its space.
    toolbar->chooseHeading(QStringLiteral("2"));
    EXPECT_EQ(controller->codeController().lines().at(2), "## Deep");
    toolbar->chooseHeading(QStringLiteral("4")); // not offered by the menu
    EXPECT_EQ(controller->codeController().lines().at(2), "## Deep");
    toolbar->chooseHeading(QStringLiteral("0"));
    EXPECT_EQ(controller->codeController().lines().at(2), "Deep");
}

TEST_F(ToolbarFixture, PlainToolbarByFormat)
{
    int wraps = 0;
    int converts = 0;
    // Each case holds the format, its line comment marker or null, whether the wrap button is
    // wanted and whether the convert item is. HTML is a code format without a line marker, so it
    // gets no comment button.
    const std::tuple<PageFormat, const char*, bool, bool> cases[] = {
        {PageFormat::code("python"), "#", true, false},
        {PageFormat::code("sql"), "--", true, false},
        {PageFormat::code("html"), nullptr, true, false},
        {PageFormat::json(), nullptr, true, false},
        {PageFormat::text(), nullptr, false, true},
    };
    for (const auto& [format, marker, wrapShown, convertShown] : cases) {
        // Optional controls are left out through their arguments: an empty wrap state gives no
        // wrap button and a null convert function no convert item. The comment button depends on
        // the format alone.
        auto* toolbar = new PlainToolbar(nullptr, controller.get(), std::nullopt, format,
                                         wrapShown ? std::optional<bool>(true) : std::nullopt, [&wraps] { ++wraps; },
                                         convertShown ? std::function<void()>([&converts] { ++converts; }) : nullptr,
                                         &window);
        EXPECT_EQ(toolbar->button("comment") != nullptr, marker != nullptr) << qPrintable(format.id());
        EXPECT_EQ(toolbar->button("wrap") != nullptr, wrapShown) << qPrintable(format.id());
        EXPECT_EQ(toolbar->convertItem() != nullptr, convertShown) << qPrintable(format.id());
        if (marker) {
            controller->selectAt(0, 0, 0);
            toolbar->button("comment")->press();
            EXPECT_TRUE(controller->codeController().lines().at(0).startsWith(QString::fromLatin1(marker)));
            // Takes the marker off again, so that the next format starts from the same line.
            controller->undo();
        }
        delete toolbar;
    }

    // JSON re-indents on tidy.
    auto json = EditorController::fromText(R"({"a":1})");
    // Declared after the controller it uses and without a parent, so it is destroyed first, at the
    // end of the test.
    PlainToolbar toolbar(nullptr, json.get(), std::nullopt, PageFormat::json(), false, {}, {});
    toolbar.button("tidy")->press();
    // Tidy indents by two spaces and ends the text with a line break.
    EXPECT_EQ(json->text(), "{\n  \"a\": 1\n}\n");
}

// The toolbar is one row at any width that fills the room it has: short of room, the least used controls
// leave first and the formatting marks last, the rest keep their order, and a separator stands only between
// shown controls. The "more" button's menu runs the others: the heading menu as a submenu with the level at
// the caret marked; a control in the menu opens its own popup from that button.
TEST_F(ToolbarFixture, TheRowFillsItsRoomAndTheLeastUsedControlsGoIntoTheMoreMenu)
{
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window);
    auto* wrap = toolbar->findChild<ToolbarWrap*>();
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->groups().size(), 6);
    // Items keep the order of the row, separators included; controls is the same list without
    // them. Later comparisons with leftOut rely on that order.
    QList<QWidget*> items;
    for (QWidget* group : wrap->groups())
        items += group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QList<QWidget*> controls;
    for (QWidget* item : std::as_const(items))
        if (!qobject_cast<ToolbarSeparator*>(item))
            controls.append(item);
    QWidget* bold = toolbar->button("bold");
    QWidget* italic = toolbar->button("italic");
    // Lays the toolbar out at `width`; answers the controls the row shows.
    const auto showAt = [&](int width) {
        toolbar->resize(width, toolbar->sizeHint().height());
        toolbar->show();
        settle();
        QList<QWidget*> shown;
        QList<QWidget*> row;
        for (QWidget* item : std::as_const(items))
            if (item->isVisible())
                row.append(item);
        for (QWidget* item : std::as_const(row))
            if (!qobject_cast<ToolbarSeparator*>(item))
                shown.append(item);
        // A separator must not come first or last, nor be followed by another one. A row of
        // separator, Bold would fail at index 0.
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (qobject_cast<ToolbarSeparator*>(row[i])) {
                EXPECT_TRUE(i > 0 && i + 1 < row.size() && !qobject_cast<ToolbarSeparator*>(row[i + 1]))
                    << width << ": a separator stands between shown controls";
            }
        }
        QList<QWidget*> left;
        for (QWidget* control : std::as_const(controls))
            if (!control->isVisible())
                left.append(control);
        // The controls missing from the row must be just those the wrap reports, in the same
        // order, and the "more" button shows only if there are some.
        EXPECT_EQ(wrap->leftOut(), left) << width;
        EXPECT_EQ(wrap->moreButton()->isVisible(), !left.isEmpty()) << width;
        for (QWidget* control : std::as_const(shown))
            EXPECT_EQ(control->mapTo(toolbar, control->rect().center()).y(), bold->mapTo(toolbar, bold->rect().center()).y())
                << width << ": one row";
        // Filled: no control left out would fit in the room the row leaves free (with the separator of its
        // group when the row shows nothing of that group).
        if (!left.isEmpty()) {
            QWidget* more = wrap->moreButton();
            // QRect::right() is x + width - 1, hence the extra 1. With a parent 220 wide and the
            // button at x 180, 30 wide, right() is 209 and 10 pixels are free.
            const int free = more->parentWidget()->width() - more->geometry().right() - 1;
            for (QWidget* control : std::as_const(left)) {
                QWidget* group = control->parentWidget();
                const auto* separator = qobject_cast<ToolbarSeparator*>(group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first());
                // A hidden group would bring its separator along with its first control, so that
                // width is added; a group already in the row has paid for it.
                const int needed = control->sizeHint().width() + (separator && !group->isVisible() ? separator->width() : 0);
                // Strictly greater: a control that would fit exactly has no reason to be in the
                // menu.
                EXPECT_GT(needed, free) << width << " " << qPrintable(control->objectName());
            }
        }
        // The marks leave last: Bold and Italic stay while the row shows anything else.
        if (shown.size() >= 2) {
            EXPECT_TRUE(bold->isVisible() && italic->isVisible()) << width;
        }
        return shown;
    };
    EXPECT_EQ(showAt(900), controls);
    const int oneRow = toolbar->sizeHint().height();
    qsizetype previous = controls.size();
    // The widths only go down, so a narrower row may never show more controls than the one before.
    for (const int width : {600, 400, 220, 120}) {
        const QList<QWidget*> shown = showAt(width);
        EXPECT_LE(shown.size(), previous) << width;
        EXPECT_GE(shown.size(), 2) << width;
        previous = shown.size();
    }
    EXPECT_EQ(showAt(120), (QList<QWidget*>{bold, italic}));
    // The height at the narrowest width is still that of the widest, so the toolbar doesn't wrap
    // onto a second row.
    EXPECT_EQ(toolbar->sizeHint().height(), oneRow);

    // The menu runs a left-out button; the heading menu is a submenu there, the caret's level marked.
    showAt(220);
    controller->selectAt(0, 0, 0);
    // The answer is queued before the menu opens, and the menu takes it when it asks.
    DialogService::of(&window).answer(QStringLiteral("Divider"));
    wrap->openMore();
    // The choice arrives through the event loop. Ten turns at most, so a failure ends in the check
    // below instead of a hang.
    for (int i = 0; i < 10 && !controller->text().contains("---"); ++i)
        settle();
    EXPECT_TRUE(controller->text().contains("---")) << controller->text().toStdString();

    ASSERT_TRUE(wrap->leftOut().contains(toolbar->headingMenu()));
    const int title = int(controller->codeController().lines().indexOf(QStringLiteral("# Title")));
    ASSERT_GE(title, 0);
    controller->selectAt(title, 2, 0);
    settle();
    const std::shared_ptr<const ToolbarChoices> headings = toolbarChoices(toolbar->headingMenu());
    ASSERT_TRUE(headings);
    QStringList marked;
    for (const MenuEntry& entry : headings->entries())
        if (entry.checked)
            marked.append(entry.value);
    EXPECT_EQ(marked, QStringList{QStringLiteral("1")});
    wrap->openMore();
    // This time no answer is queued beforehand: the menu has to stay open until its choices have
    // been read.
    const QuestionInfo menu = test::waitForQuestion(DialogService::of(&window));
    // Only the entries of the submenu can be chosen, each with the menu's id and its own value
    // joined by a slash; the heading menu itself is no choice.
    EXPECT_TRUE(menu.choices.contains(QStringLiteral("fmt:heading/2")));
    EXPECT_FALSE(menu.choices.contains(QStringLiteral("fmt:heading")));
    DialogService::of(&window).answer(QStringLiteral("fmt:heading/2"));
    for (int i = 0; i < 10 && controller->codeController().lines().at(title) != "## Title"; ++i)
        settle();
    EXPECT_EQ(controller->codeController().lines().at(title), "## Title");

    // Popups of controls in the menu open from the "more" button; those of controls in the row from the control.
    EXPECT_EQ(ToolbarWrap::anchorFor(toolbar->headingMenu()), wrap->moreButton());
    EXPECT_EQ(ToolbarWrap::anchorFor(toolbar->button("bold")), toolbar->button("bold"));
}

TEST_F(ToolbarFixture, ButtonsNeverTakeTheFocus)
{
    QWidget editor(&window);
    editor.setFocusPolicy(Qt::StrongFocus);
    editor.show();
    SourceFind find(controller->codeController());
    auto* toolbar = new FormatToolbar(controller.get(), &find, std::nullopt, {}, &window);
    toolbar->show();
    // A widget has the focus only in the active window, so without this the assertion on the
    // editor could fail before any button is clicked.
    QApplication::setActiveWindow(&window);
    editor.setFocus();
    ASSERT_TRUE(editor.hasFocus());
    QTest::mouseClick(toolbar->button("bold")->findChild<QWidget*>(), Qt::LeftButton);
    EXPECT_TRUE(editor.hasFocus());
    for (QWidget* child : toolbar->findChildren<QWidget*>()) {
        // The find field is the one exception, since it has to take typed text. Only the Tab bit
        // is checked here; the click above covers focus by mouse.
        if (child != static_cast<QWidget*>(toolbar->findField()->field())) {
            EXPECT_EQ(child->focusPolicy() & Qt::TabFocus, 0) << qPrintable(child->objectName());
        }
    }
}


TEST_F(ToolbarFixture, TheHeadingMenuOffersBodyAndThreeLevels)
{
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, {}, &window);
    toolbar->show();
    controller->selectAt(0, 0, 0);
    // The next menu is answered with the entry "2": Heading 2.
    DialogService::of(&window).answer(QStringLiteral("2"));
    QTest::mouseClick(toolbar->headingMenu(), Qt::LeftButton);
    // The menu's answer is applied in a later turn of the event loop, so the line is polled a
    // limited number of times.
    for (int i = 0; i < 10 && controller->codeController().lines().at(0) != "## alpha beta"; ++i)
        QApplication::processEvents();
    EXPECT_EQ(controller->codeController().lines().at(0), "## alpha beta");
    DialogService::of(&window).answer(std::nullopt); // dismissed: nothing changes
    QTest::mouseClick(toolbar->headingMenu(), Qt::LeftButton);
    // There is no change to wait for after a dismissal, so a fixed number of turns gives a wrong
    // edit the chance to appear.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(controller->codeController().lines().at(0), "## alpha beta");
}

TEST_F(ToolbarFixture, AFailedImageCopyIsShownAndInsertsNothing)
{
    PickImage failing = []() -> QCoro::Task<std::optional<QString>> {
        throw kit::FileSystemException(QStringLiteral("copy failed"), QStringLiteral("/lib/attachments/cat.png"), 28);
        // Never reached, but it makes the lambda a coroutine. The exception is then kept in the
        // task and raised where the task is awaited, instead of leaving the call itself.
        co_return std::nullopt;
    };
    auto* toolbar = new FormatToolbar(controller.get(), nullptr, std::nullopt, failing, &window);
    const QStringList before = controller->codeController().lines();
    // The message dialog takes this answer; without a dialog it would stay pending.
    DialogService::of(&window).answer(QStringLiteral("ok"));
    toolbar->button("image")->press();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // The queued answer is used up only if a dialog asked for it, so zero proves that the failure
    // was shown.
    EXPECT_EQ(DialogService::of(&window).pendingAnswers(), 0);
    EXPECT_EQ(controller->codeController().lines(), before);
}
