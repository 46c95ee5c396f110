/*
 * Opens name prompts and confirmations as tasks and answers them either through the dialog's own
 * widgets or through the window's DialogService. A test starts the task, waits until the question
 * is open, answers it, and then waits for the task's result; only answers queued in advance skip
 * the wait for the question. A prompt gives text or none, a confirmation true or false. The last
 * tests cover how the service queues answers, which window and palette a dialog gets, and what
 * happens when that window goes away.
 */
#include "ui/widgets/dialogs.h"

#include "ui/theme/palette_zone.h"
#include "widget_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace velumo {
namespace {

using test::Started;
using test::ThemedWindow;
using test::waitForQuestion;

QDialog* openDialog()
{
    // Expects one modal dialog at a time and is meant to be called after waitForQuestion. The
    // result is null when no modal widget is open or when it is not a QDialog.
    QWidget* modal = QApplication::activeModalWidget();
    return qobject_cast<QDialog*>(modal);
}

TEST(PromptName, AnswersTheTrimmedTextOrNone)
{
    // An empty string is a confirmed but blank name, while none is a cancelled prompt; both give
    // none. Trimming covers Unicode spaces too, such as the ideographic space U+3000 before
    // "Ideen".
    const struct {
        std::optional<QString> typed;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("  Notes  "), QStringLiteral("Notes")},
        {QStringLiteral("\u3000Ideen\t"), QStringLiteral("Ideen")},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},   // cancelled
    };
    ThemedWindow window;
    for (const auto& c : cases) {
        Started<std::optional<QString>> asked(promptName(window.get(), QStringLiteral("Untitled"), QStringLiteral("New Page")));
        const QuestionInfo info = waitForQuestion(window.dialogs());
        EXPECT_EQ(info.kind, QuestionKind::prompt);
        EXPECT_EQ(info.title, QStringLiteral("New Page"));
        // For a prompt, the question's text is the initial text of the field, not a message.
        EXPECT_EQ(info.text, QStringLiteral("Untitled"));
        window.dialogs().answer(c.typed);
        EXPECT_EQ(asked.wait(), c.expected) << (c.typed ? c.typed->toStdString() : "cancel");
    }
    EXPECT_TRUE(test::spinUntil([&] { return window.dialogs().openQuestions().isEmpty(); }));
}

TEST(PromptName, TypingReplacesTheSelectedInitialTextAndEnterConfirms)
{
    ThemedWindow window("xuan", "zh");
    Started<std::optional<QString>> asked(promptName(window.get(), QStringLiteral("未命名"), QStringLiteral("新建页")));
    waitForQuestion(window.dialogs());
    QDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("promptName:field"));
    ASSERT_TRUE(field);
    // The whole initial text is selected, so the first key typed replaces it. Without the
    // selection, the answer would still contain 未命名 next to "weekly".
    EXPECT_EQ(field->selectedText(), QStringLiteral("未命名"));
    EXPECT_EQ(field->width(), 320);
    // The default confirm label is the table's "OK"; Cancel is translated too.
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("dialog:confirm"))->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("dialog:cancel"))->text(), QStringLiteral("取消"));
    QTest::keyClicks(field, QStringLiteral(" weekly "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(asked.wait(), QStringLiteral("weekly"));
}

TEST(PromptName, TheConfirmButtonCarriesTheGivenLabel)
{
    ThemedWindow window;
    Started<std::optional<QString>> asked(promptName(window.get(), QStringLiteral("My Library"), QStringLiteral("New Library"),
                                                     QStringLiteral("Create “R&D” Here")));
    waitForQuestion(window.dialogs());
    auto* confirm = openDialog()->findChild<QPushButton*>(QStringLiteral("dialog:confirm"));
    // QPushButton reads a single & as the mark of a shortcut key and does not draw it, so "R&D"
    // has to be set as "R&&D".
    EXPECT_EQ(confirm->text(), QStringLiteral("Create “R&&D” Here")) << "a name's & shows as it is";
    // A dialog's frame: a title and a close button, neither minimise nor maximise.
    const Qt::WindowFlags flags = openDialog()->windowFlags();
    // The type is masked out and compared as a whole, because Qt::Dialog shares a bit with
    // Qt::Window and the flags also hold the hints tested below.
    EXPECT_EQ(int(flags & Qt::WindowType_Mask), int(Qt::Dialog));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The initial text, confirmed without any edit, is a valid answer.
    EXPECT_EQ(asked.wait(), QStringLiteral("My Library"));
}

TEST(ConfirmDialog, TrueOnlyForTheConfirmButton)
{
    ThemedWindow window;
    // The first three ways act on the dialog as a user would, the last two answer through the
    // service.
    enum class Way { confirmButton, cancelButton, escape, answered, cancelled };
    const std::pair<Way, bool> cases[] = {{Way::confirmButton, true}, {Way::cancelButton, false}, {Way::escape, false},
                                          {Way::answered, true}, {Way::cancelled, false}};
    for (const auto& [way, expected] : cases) {
        // An answer closes the dialog, so each way starts with a new one.
        Started<bool> asked(confirmDialog(window.get(), QStringLiteral("Delete Page"),
                                          QStringLiteral("“<b>a</b>.md” will be moved to the Trash."),
                                          QStringLiteral("Move to Trash")));
        const QuestionInfo info = waitForQuestion(window.dialogs());
        EXPECT_EQ(info.kind, QuestionKind::confirm);
        QDialog* dialog = openDialog();
        ASSERT_TRUE(dialog);
        switch (way) {
        case Way::confirmButton:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialog:confirm")), Qt::LeftButton);
            break;
        case Way::cancelButton:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialog:cancel")), Qt::LeftButton);
            break;
        case Way::escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Way::answered:
            window.dialogs().answer(QStringLiteral("yes"));
            break;
        case Way::cancelled:
            // A bool has no room for none, so a cancelled question gives false, just like the
            // Cancel button and Escape.
            window.dialogs().answer(std::nullopt);
            break;
        }
        EXPECT_EQ(asked.wait(), expected) << int(way);
    }
}

TEST(DialogService, AnAnswerGivenEarlyWaitsForItsKindOfQuestion)
{
    ThemedWindow window;
    DialogService& dialogs = window.dialogs();
    // The pick is queued first on purpose: the name prompts have to pass over it and take "First"
    // and then "Second", in the order given. That brings the three pending answers down to one.
    dialogs.pick(QStringLiteral("/tmp"));
    dialogs.answer(QStringLiteral("First"));
    dialogs.answer(QStringLiteral("Second"));
    EXPECT_EQ(dialogs.pendingAnswers(), 3);
    Started<std::optional<QString>> first(promptName(window.get(), QString(), QStringLiteral("One")));
    EXPECT_EQ(first.wait(), QStringLiteral("First"));
    Started<std::optional<QString>> second(promptName(window.get(), QString(), QStringLiteral("Two")));
    EXPECT_EQ(second.wait(), QStringLiteral("Second"));
    EXPECT_EQ(dialogs.pendingAnswers(), 1);   // the pick waits for a file or folder question
    // Left in the queue, the pick would answer the next file or folder question in this window.
    dialogs.clearPending();
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
}

TEST(DialogService, DialogsOpenOutsidePaletteZonesAndShareTheWindowsService)
{
    ThemedWindow window("xuan-dark");
    auto* layout = new QVBoxLayout(window.get());
    auto* inner = new QWidget;
    auto* zone = new PaletteZone([](const PalettePtr&) { return Palette::byId(QStringLiteral("bauhaus")); }, inner);
    layout->addWidget(zone);
    // Looking up the service from inside the zone still finds the one of the window.
    EXPECT_EQ(&DialogService::of(inner), &window.dialogs());
    Started<bool> asked(confirmDialog(inner, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("OK")));
    waitForQuestion(window.dialogs());
    QDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // The dialog is asked for from inside the zone but hangs on the window itself. As a child of
    // the zone it would take on bauhaus instead of the window's xuan-dark.
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(Palette::of(dialog), Palette::byId(QStringLiteral("xuan-dark")));
    window.dialogs().answer(std::nullopt);
    EXPECT_FALSE(asked.wait());
}

TEST(DialogService, ADialogWhoseWindowGoesAwayAnswersNone)
{
    // Held by pointer so that the window can be destroyed while the task is still waiting.
    auto window = std::make_unique<ThemedWindow>();
    Started<std::optional<QString>> asked(promptName(window->get(), QStringLiteral("x"), QStringLiteral("T")));
    waitForQuestion(window->dialogs());
    // The dialog goes with its window without having been answered; the task must then end with
    // none instead of waiting forever.
    window.reset();
    EXPECT_EQ(asked.wait(), std::nullopt);
}

} // namespace
} // namespace velumo
