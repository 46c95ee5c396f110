/*
 * Feeds key events to the hotkey recorder, first on its own and then through the dialog built
 * around it. The recorder turns presses and releases into the text of a box, a hint and, once a
 * combination is accepted, a chosen hotkey. The dialog is awaited as a coroutine: it runs a
 * suspend callback, waits for a button or Escape, runs resume and hands back a nested optional. A
 * separate test checks where the instruction text may wrap.
 */
#include "ui/quickpanel/hotkey_dialog.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "support/qt_print.h"
#include "support/utf8.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace velumo;

TEST(HotkeyRecording, ModifiersShowWhileHeldAndKeysAreRecordedOrRefused)
{
    const L& en = L::forLanguage(QStringLiteral("en"));
    const Hotkey current = defaultPanelHotkey();
    HotkeyRecording recording;
    EXPECT_EQ(recording.boxText(current), q("Ctrl+Alt+Space"));
    EXPECT_EQ(recording.hintText(en), q("Waiting for keys…"));

    // One recorder takes the rows in order, so each expectation depends on the rows before it. The
    // modifiers given do not count the key's own change: pressing Alt comes with NoModifier and
    // must show "Alt+…", and releasing Alt while Alt and Meta are reported must leave "Super+…". A
    // refused key puts the current hotkey back in the box. Shift is not enough for a letter but is
    // for F5.
    const struct {
        bool press;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* box;
        const char* hint;
    } steps[] = {
        {true, Qt::Key_Alt, Qt::NoModifier, "Alt+…", "Waiting for keys…"},
        {true, Qt::Key_Super_L, Qt::AltModifier, "Alt+Super+…", "Waiting for keys…"},
        {false, Qt::Key_Alt, Qt::AltModifier | Qt::MetaModifier, "Super+…", "Waiting for keys…"},
        {false, Qt::Key_Super_L, Qt::MetaModifier, "Ctrl+Alt+Space", "Waiting for keys…"},
        {true, Qt::Key_K, Qt::NoModifier, "Ctrl+Alt+Space", "“K” needs Ctrl, Alt or Super"},
        {true, Qt::Key_K, Qt::ShiftModifier, "Ctrl+Alt+Space", "“K” needs Ctrl, Alt or Super"},
        {true, Qt::Key_F5, Qt::ShiftModifier, "Shift+F5", ""},
        {true, Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, "Ctrl+Super+K", ""},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(recording.onKey(step.press, step.key, step.modifiers, QString()));
        EXPECT_EQ(recording.boxText(current), q(step.box)) << step.box;
        EXPECT_EQ(recording.hintText(en), q(step.hint)) << step.box;
    }
    // Stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(recording.chosen());
    EXPECT_EQ(recording.chosen()->toJson()["modifiers"].dump(), R"(["control","meta"])");
    // Escape alone is left to the dialog (cancel); with a modifier it is a key like any other.
    EXPECT_FALSE(recording.onKey(true, Qt::Key_Escape, Qt::NoModifier, QString()));
    EXPECT_TRUE(recording.onKey(true, Qt::Key_Escape, Qt::ControlModifier, QString()));
    EXPECT_EQ(hotkeyLabel(*recording.chosen()), q("Ctrl+ESCAPE"));
}

// The instruction wraps in the dialog's narrow column, but never inside "F1–F20".
TEST(HotkeyDialog, TheInstructionKeepsTheFunctionKeyRangeOnOneLine)
{
    for (const char* language : {"en", "zh"}) {
        const QString text = L::forLanguage(QLatin1String(language)).hotkeyInstruction();
        const qsizetype dash = text.indexOf(QStringLiteral("F1–"));
        ASSERT_GE(dash, 0) << language;
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        // Tests the five positions inside the range. With "F1–" at index d, "F20" starts at d+3,
        // so the loop runs from d+1 to d+5; a break before the range or after it stays allowed.
        for (qsizetype at = dash + 1; at < text.indexOf(QStringLiteral("F20")) + 3; ++at) {
            lines.setPosition(int(at));
            EXPECT_FALSE(lines.isAtBoundary()) << language << " breaks at " << at;
        }
    }
}

TEST(HotkeyDialog, SuspendsWhileOpenAndAnswersSaveResetOrCancel)
{
    QWidget window;
    window.setLocale(QLocale(QLocale::English));
    window.show();
    const struct {
        const char* button;   // nullptr: Escape
        int outcome;          // 0 cancel, 1 reset, 2 save
    } cases[] = {{"hotkeySave", 2}, {"hotkeyReset", 1}, {"hotkeyCancel", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        // Still empty means the coroutine has not finished, which is a different state from a
        // finished dialog that was cancelled.
        QStringList steps;
        std::optional<HotkeyDialogResult> result;
        // Captures nothing and takes its data as parameters, since the closure is a temporary that
        // is gone while the coroutine still waits for the dialog. The two references stay valid
        // because their targets live until the end of the loop pass.
        kit::spawn([](QWidget* window, QStringList& steps, std::optional<HotkeyDialogResult>& result) -> QCoro::Task<> {
            const Hotkey current = defaultPanelHotkey();
            const std::function<QCoro::Task<>()> resume = [&steps]() -> QCoro::Task<> {
                steps << QStringLiteral("resume");
                co_return;
            };
            const std::function<QCoro::Task<>()> suspend = [&steps]() -> QCoro::Task<> {
                steps << QStringLiteral("suspend");
                co_return;
            };
            result = co_await showHotkeyDialog(window, current, resume, suspend);
        }(&window, steps, result));
        QApplication::processEvents();
        auto* dialog = window.findChild<QDialog*>(QStringLiteral("hotkeyDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(steps, QStringList{QStringLiteral("suspend")});
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("hotkeySave"));
        EXPECT_FALSE(save->isEnabled()) << "nothing recorded yet";
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier);
        // The key goes to the Save button, which is still disabled, and must reach the recorder
        // all the same.
        QApplication::sendEvent(save, &press);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("hotkeyBox"))->text(), q("Ctrl+Super+K"));
        if (c.button) {
            dialog->findChild<QPushButton*>(QLatin1String(c.button))->click();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &escape);
        }
        // The answer arrives through the event loop. The limit of five passes makes a dialog that
        // never answers fail at the assertion below instead of hanging.
        for (int i = 0; i < 5 && !result; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(result) << c.outcome;
        EXPECT_EQ(steps, (QStringList{QStringLiteral("suspend"), QStringLiteral("resume")}));
        // Three layers are unwrapped: the outer one says the dialog has finished, the middle one
        // is empty on cancel, and the inner one is empty on reset. Ctrl+Super+K was recorded in
        // each case, so cancel and reset also have to discard it.
        switch (c.outcome) {
        case 0:
            EXPECT_FALSE(*result);
            break;
        case 1:
            ASSERT_TRUE(*result);
            EXPECT_FALSE(**result);
            break;
        default:
            ASSERT_TRUE(*result && **result);
            EXPECT_EQ(hotkeyLabel(***result), q("Ctrl+Super+K"));
        }
        QApplication::processEvents();
        // processEvents leaves deferred deletions pending here, so they are flushed by hand. A
        // dialog left over from this pass could otherwise be the one that findChild returns in the
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
