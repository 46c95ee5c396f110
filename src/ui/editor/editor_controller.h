#pragma once
// The source editor's edit controller: the code editor control's line-editing controller with an undo
// history of whole editing values, redo, and the line and formatting operations of the source toolbars
// and shortcuts.
//
// Undo. Every text change of the control is recorded by a listener registered first, so it has run
// before any other listener hears the change. Typing merges into the last step while each change follows
// the previous one within a second, keeps the number of lines, starts from a collapsed selection and ends
// with a collapsed caret on the same line at most two units from where it was; text an input method is
// still composing always merges. Everything else starts a new step, and so does every operation below
// (each is one step of its own, and the typing after it starts another). The undo stack keeps the last
// 300 steps; every recorded change empties the redo stack; assigning the text empties both.
//
// Steps hold whole values sharing their line lists, so recording copies no text. The clock is
// injectable (microseconds, monotonic) so that tests decide what counts as a pause.
//
// A plain class without a widget; the source editor's view mirrors the control's value. UI thread only;
// nothing here fails. The owner (the page document) disposes it; dispose() drops every listener.

#include "kit/codeedit/line_editing_controller.h"
#include "markdown/auto_format.h"
#include "markdown/change_desc.h"
#include "markdown/line_ops.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

class EditorController {
public:
    using Clock = std::function<qint64()>; // microseconds, monotonic
    using Listener = kit::codeedit::LineEditingController::Listener;
    using ListenerId = kit::codeedit::LineEditingController::ListenerId;
    using Formatter = std::function<QString(const QString&)>;
    using EditingValue = kit::codeedit::EditingValue;

    static constexpr int kMaxUndoSteps = 300;
    static constexpr qint64 kMergeWindowMicros = 1'000'000;

    // A controller for the text: line break CRLF when the text holds one anywhere, else LF; indent unit
    // two spaces; empty stacks; the caret at the start. Without a clock, a monotonic system clock.
    static std::unique_ptr<EditorController> fromText(const QString& text, Clock clock = {});
    ~EditorController();

    EditorController(const EditorController&) = delete;
    EditorController& operator=(const EditorController&) = delete;

    kit::codeedit::LineEditingController& codeController() { return *m_codeController; }
    const kit::codeedit::LineEditingController& codeController() const { return *m_codeController; }
    const EditingValue& value() const { return m_codeController->value(); }

    // Listeners of the control's value; they hear every change after the undo recorder.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // The lines joined with the line break.
    QString text() const;
    // Replaces the text (a reload): not recorded; both stacks are emptied; a collapsed caret that stays with
    // the text around it (kit::carryOffset): lines added or removed above move it along, so that typing goes
    // on in the words it was in.
    void setText(const QString& text);
    // The current line list; a new object after every text change, the same one otherwise. Compare with ==.
    kit::codeedit::Lines linesIdentity() const { return value().lines; }

    // Steps back or forward; false when there is nothing to undo or redo. The value returned to is
    // restored exactly, selection included, and the next change starts a new step.
    bool undo();
    bool redo();
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    // The values undo and redo return to, oldest first.
    const QList<EditingValue>& undoStack() const { return m_undoStack; }
    const QList<EditingValue>& redoStack() const { return m_redoStack; }
    // The step undo or redo would take, described in its forward direction; none with an empty stack.
    std::optional<ChangeDesc> undoChange() const;
    std::optional<ChangeDesc> redoChange() const;

    // The heading level of the caret's line (the selection's extent), 0 for none.
    int currentHeading() const;

    // Editing operations, each one undo step. "Selected lines" run from the selection's start line to
    // its end line.
    // Heading markers of the selected lines (level 0 removes them).
    void setHeadingLevel(int level);
    // List or quote prefixes of the selected lines.
    void toggleLines(LineOp op);
    // Line comments of the selected lines.
    void toggleComment(const QString& marker);
    // Colours the selection on its start line (up to that line's end when it runs further), changes or
    // removes the colour span around it.
    void setColor(const std::optional<QString>& color);
    // Wraps the selection in open and close or unwraps it; within one line, the markers next to the
    // selection count too.
    void toggleWrap(const QString& open, const QString& close);
    // Replaces the selection; the caret goes after the text.
    void insertText(const QString& text);
    // Within one line only: "[label](https://)" around the selected text, or with the placeholder as
    // label when nothing is selected; selects the placeholder, or "https://" when text was selected.
    void insertLink(const QString& placeholder);
    // A "---" line after the caret's line (replacing it when blank), with an empty line after it.
    void insertRule();
    // A fenced code block: an empty one after the caret's line, or around the selected text.
    void insertCodeFence();
    // A table template after the caret's line (replacing it when blank); the caret in its first body cell.
    void insertTable(const QStringList& headers);
    // Two spaces more or less in front of the selected lines.
    void indent();
    void outdent();
    // Replaces the text with the formatter's result as one step, the caret at the start of its former
    // line; false (and nothing recorded) when the formatter changes nothing.
    bool tidyUp(const Formatter& formatter = autoFormat);

    // Selects length units from column on line (both clamped to the text) and asks the view to centre
    // the caret; never an undo step.
    void selectAt(int line, int column, int length);

    // Removes the recorder and the control's listeners. Idempotent; the destructor calls it.
    void dispose();

private:
    EditorController(std::unique_ptr<kit::codeedit::LineEditingController> codeController, Clock clock);

    void record();
    bool mergeable(const EditingValue& previous, const EditingValue& next, qint64 now) const;
    void restore(const EditingValue& value);
    QString textOf(const EditingValue& value) const;

    void revocable(const std::function<void()>& operation);
    void replaceLines(int first, int last, const QString& text, const kit::codeedit::TextSelection& selection);
    void applyLineEdit(int line, const LineEdit& edit);
    void transformLines(const std::function<QStringList(const QStringList&)>& transform);
    const QString& line(int index) const { return m_codeController->lines().at(index); }

    std::unique_ptr<kit::codeedit::LineEditingController> m_codeController;
    Clock m_clock;
    QList<EditingValue> m_undoStack;
    QList<EditingValue> m_redoStack;
    EditingValue m_last;
    qint64 m_lastEditTime;
    bool m_barrier = true;
    bool m_restoring = false;
    ListenerId m_recorderId = 0;
};

} // namespace velumo
