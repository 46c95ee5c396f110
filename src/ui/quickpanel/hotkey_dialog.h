#pragma once
// The dialog in which the user records the quick panel's hotkey, and its recording rules as a plain class.
// While the dialog is open it sees every key event of the application before the focused widget: modifier
// keys update the shown modifiers, other keys are recorded or refused, Escape alone cancels. UI thread only.

#include "quickpanel/hotkey.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace velumo {

class L;

// What the dialog records: the chosen hotkey, the modifiers held now and the last refused key.
class HotkeyRecording {
public:
    // A key event: `press` or release, the Qt key, the modifiers the event reports and its text. Answers
    // whether the event is consumed (Escape without modifiers is not: it closes the dialog).
    bool onKey(bool press, int key, Qt::KeyboardModifiers modifiers, const QString& text);

    const std::optional<Hotkey>& chosen() const { return m_chosen; }
    const QString& modsLabel() const { return m_modsLabel; }
    const std::optional<QString>& rejected() const { return m_rejected; }

    // The box's text: the held modifiers and "…" while nothing is chosen, else the chosen hotkey's label,
    // else the current one's.
    QString boxText(const Hotkey& current) const;
    // The hint: the refused key, "Waiting for keys…" while nothing is chosen, else nothing.
    QString hintText(const L& l) const;

private:
    std::optional<Hotkey> m_chosen;
    QString m_modsLabel;
    std::optional<QString> m_rejected;
};

// The dialog's result: none for cancel; else the recorded hotkey, or none for "Reset to Default".
using HotkeyDialogResult = std::optional<std::optional<Hotkey>>;

// Awaits `suspend`, shows the dialog for `current` from `context` (outside every palette zone) and, however
// it ends, awaits `resume` before answering. A context gone before the dialog shows answers none.
QCoro::Task<HotkeyDialogResult> showHotkeyDialog(QWidget* context, Hotkey current, std::function<QCoro::Task<>()> resume,
                                                 std::function<QCoro::Task<>()> suspend);

} // namespace velumo
