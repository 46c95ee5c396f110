/*
 * Adds Markdown commands and an undo history to a line editing control. The formatting and insert
 * commands run through revocable(), which raises m_barrier on both sides so that each becomes a
 * step of its own. The control reports changes to record(), which compares the new value with
 * m_last and either starts a step or lets the edit join the current one. undo(), redo() and
 * setText() change the control with m_restoring set, so record() then just refreshes m_last. Both
 * stacks hold whole editing values, so going back restores the selection along with the text.
 */
#include "ui/editor/editor_controller.h"

#include "kit/text/changed_span.h"
#include "kit/text/text.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

namespace velumo {

using kit::codeedit::CaretReveal;
using kit::codeedit::LineBreak;
using kit::codeedit::LineEditingController;
using kit::codeedit::TextPosition;
using kit::codeedit::TextSelection;

namespace {

constexpr int kIndentSize = 2;
const QString kFence = QStringLiteral("```");

// Counts from the first call, so only differences between two results mean anything. A change of
// the system's wall clock does not disturb the merging of edits.
qint64 monotonicMicros()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.nsecsElapsed() / 1000;
}

bool isBlankLine(const QString& line)
{
    return kit::trimJs(line).isEmpty();
}

QString trimEnd(const QString& text)
{
    int end = text.size();
    while (end > 0 && kit::isJsSpace(text.at(end - 1).unicode()))
        --end;
    return text.left(end);
}

QString trimStart(const QString& text)
{
    int start = 0;
    while (start < text.size() && kit::isJsSpace(text.at(start).unicode()))
        ++start;
    return text.mid(start);
}

// Sets a flag for the lifetime of the scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Resets to false, not to the earlier value, so two scopes on one flag must not be nested. The
    // reset also happens when an exception leaves the scope.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// The offset in the lines joined by one line feed of a line and column (clamped to the line).
qsizetype offsetOf(const QStringList& lines, int line, int column)
{
    qsizetype offset = 0;
    for (int i = 0; i < line && i < lines.size(); ++i)
        offset += lines.at(i).size() + 1;
    return offset + (line < lines.size() ? std::clamp<qsizetype>(column, 0, lines.at(line).size()) : 0);
}

// The line and column of an offset in the lines joined by one line feed (clamped to the text).
std::pair<int, int> positionOf(const QStringList& lines, qsizetype offset)
{
    int line = 0;
    // The strict comparison keeps an offset at a line's end on that line: for "ab" and "cde",
    // offset 2 is {0, 2}, offset 3 is {1, 0} and offset 5 is {1, 2}.
    while (line + 1 < lines.size() && offset > lines.at(line).size()) {
        offset -= lines.at(line).size() + 1;
        ++line;
    }
    return {line, int(std::min<qsizetype>(offset, lines.isEmpty() ? 0 : lines.at(line).size()))};
}

} // namespace

std::unique_ptr<EditorController> EditorController::fromText(const QString& text, Clock clock)
{
    // A single CRLF anywhere makes the whole page a CRLF one; a page without line breaks gets LF.
    const LineBreak lineBreak = text.contains(QLatin1String("\r\n")) ? LineBreak::crlf : LineBreak::lf;
    auto control = std::make_unique<LineEditingController>(text, lineBreak, kIndentSize);
    return std::unique_ptr<EditorController>(new EditorController(std::move(control), std::move(clock)));
}

// m_last reads the control through m_codeController, so that member has to be declared before it.
// Half the minimum puts the last edit far in the past, yet leaves room for now - m_lastEditTime,
// which would overflow with the full minimum.
EditorController::EditorController(std::unique_ptr<LineEditingController> codeController, Clock clock)
    : m_codeController(std::move(codeController)),
      m_clock(clock ? std::move(clock) : Clock(monotonicMicros)),
      m_last(m_codeController->value()),
      m_lastEditTime(std::numeric_limits<qint64>::min() / 2)
{
    m_recorderId = m_codeController->addListener([this] { record(); });
}

EditorController::~EditorController()
{
    dispose();
}

// An id of 0 marks the controller as disposed, which makes the destructor's call harmless after an
// explicit one. The recorder is removed first, so that it cannot be called while the control shuts
// down.
void EditorController::dispose()
{
    if (m_recorderId == 0)
        return;
    m_codeController->removeListener(m_recorderId);
    m_recorderId = 0;
    m_codeController->dispose();
}

EditorController::ListenerId EditorController::addListener(Listener listener)
{
    return m_codeController->addListener(std::move(listener));
}

void EditorController::removeListener(ListenerId id)
{
    m_codeController->removeListener(id);
}

QString EditorController::text() const
{
    return m_codeController->text();
}

// Joins with the page's own line break, as the descriptions in undoChange() and redoChange()
// compare the result with text().
QString EditorController::textOf(const EditingValue& value) const
{
    return value.lines->join(m_codeController->lineBreakText());
}

void EditorController::setText(const QString& text)
{
    // Compared line by line with one line feed between lines, whatever the page's line break.
    const QString before = m_codeController->lines().join(QLatin1Char('\n'));
    const TextSelection selection = value().selection;
    const qsizetype caret = offsetOf(m_codeController->lines(), selection.extentLine, selection.extentOffset);
    {
        FlagScope restoring(m_restoring);
        m_codeController->runRevocable([&] {
            m_codeController->setText(text);
            const QStringList& lines = m_codeController->lines();
            const qsizetype carried = kit::carryOffset(kit::changedSpan(before, lines.join(QLatin1Char('\n'))), caret);
            const auto [line, column] = positionOf(lines, carried);
            m_codeController->setSelection(TextSelection::collapsed(line, column));
        });
    }
    m_last = value();
    m_undoStack.clear();
    m_redoStack.clear();
}

// The recorder: runs first on every change of the control's value.
void EditorController::record()
{
    // A copy is needed, as m_last is overwritten two lines below while the old value may still go
    // onto the undo stack.
    const EditingValue previous = m_last;
    const EditingValue& next = value();
    m_last = next;
    if (m_restoring || next.sameLines(previous))
        return; // a reload, undo or redo, or only the selection or composing range moved
    const qint64 now = m_clock();
    // The value from before the edit is pushed. A merged edit pushes nothing, so the top of the
    // stack stays the state before the first edit of the step, and one undo takes back the whole
    // run.
    if (!mergeable(previous, next, now)) {
        m_undoStack.append(previous);
        if (m_undoStack.size() > kMaxUndoSteps)
            m_undoStack.removeFirst();
    }
    // A new edit leaves the undone states without a way back to them, so redo ends here. The
    // barrier is used up by this one edit.
    m_redoStack.clear();
    m_lastEditTime = now;
    m_barrier = false;
}

bool EditorController::mergeable(const EditingValue& previous, const EditingValue& next, qint64 now) const
{
    // The window is measured from the latest edit, not from the start of the step, so steady
    // typing goes on extending one step. The empty stack check makes sure that the first edit has
    // a state to return to.
    if (m_barrier || m_undoStack.isEmpty() || now - m_lastEditTime > kMergeWindowMicros)
        return false;
    // Text an input method is composing joins the current step.
    if (!previous.composing.isEmpty() || !next.composing.isEmpty())
        return true;
    // A new or removed line starts a step, and so does typing over a selection, tested next.
    if (previous.lines->size() != next.lines->size())
        return false;
    if (!previous.selection.isCollapsed())
        return false;
    // From column 5, a typed letter ends at 6 and an emoji of two code units at 7, and both merge;
    // a pasted three-letter word ends at 8 and starts a step.
    return next.selection.isCollapsed() && next.selection.extentLine == previous.selection.extentLine &&
           std::abs(next.selection.extentOffset - previous.selection.extentOffset) <= 2;
}

bool EditorController::undo()
{
    if (m_undoStack.isEmpty())
        return false;
    // The present value has to be saved before restore() replaces it, so that redo() can come back
    // to it.
    m_redoStack.append(value());
    restore(m_undoStack.takeLast());
    return true;
}

bool EditorController::redo()
{
    if (m_redoStack.isEmpty())
        return false;
    m_undoStack.append(value()); // redo steps back over undone ones: no cap here
    restore(m_redoStack.takeLast());
    return true;
}

// With m_restoring set, record() neither pushes this change nor clears the redo stack. The barrier
// then makes the next typed edit a new step instead of part of the one now on top.
void EditorController::restore(const EditingValue& restored)
{
    {
        FlagScope restoring(m_restoring);
        m_codeController->setValue(restored);
    }
    m_last = value();
    m_barrier = true;
    m_codeController->revealCaret();
}

// The older text comes first, so this describes the change that undo() would take back;
// redoChange() puts the present text first and describes the one that would return.
std::optional<ChangeDesc> EditorController::undoChange() const
{
    if (m_undoStack.isEmpty())
        return std::nullopt;
    return describeTextChange(textOf(m_undoStack.last()), text());
}

std::optional<ChangeDesc> EditorController::redoChange() const
{
    if (m_redoStack.isEmpty())
        return std::nullopt;
    return describeTextChange(text(), textOf(m_redoStack.last()));
}

int EditorController::currentHeading() const
{
    return headingLevel(line(value().selection.extentLine));
}

// The first barrier keeps the command out of the typing before it. record() lowers it with the
// command's change, so it is raised again to keep later typing out of the command. Operations
// capture locals by reference and therefore have to run before this returns.
void EditorController::revocable(const std::function<void()>& operation)
{
    m_barrier = true;
    m_codeController->runRevocable(operation);
    m_barrier = true;
}

// Replaces from the start of the first line to the end of the last, leaving the line break after
// it in place; the text therefore ends in a line feed only when another line is wanted. The
// selection is given in positions of the new text, so it is set after the replacement.
void EditorController::replaceLines(int first, int last, const QString& text, const TextSelection& selection)
{
    m_codeController->runRevocable([&] {
        m_codeController->replaceRange({first, 0}, {last, int(line(last).size())}, text);
        m_codeController->setSelection(selection);
    });
    m_codeController->revealCaret();
}

void EditorController::applyLineEdit(int index, const LineEdit& edit)
{
    replaceLines(index, index, edit.text,
                 TextSelection::range({index, edit.selectionStart}, {index, edit.selectionEnd}));
}

void EditorController::transformLines(const std::function<QStringList(const QStringList&)>& transform)
{
    const TextSelection selection = value().selection;
    const int first = selection.start().line;
    const int last = selection.end().line;
    QStringList result = transform(m_codeController->lines().mid(first, last - first + 1));
    // An empty result stands for one empty line; first() and last() below need at least one
    // element.
    if (result.isEmpty())
        result.append(QString());
    const TextSelection after =
        selection.isCollapsed()
            ? TextSelection::collapsed(first, int(result.first().size()))
            : TextSelection::range({first, 0}, {first + int(result.size()) - 1, int(result.last().size())});
    replaceLines(first, last, result.join(QLatin1Char('\n')), after);
}

void EditorController::setHeadingLevel(int level)
{
    revocable([&] { transformLines([level](const QStringList& lines) { return setHeading(lines, level); }); });
}

void EditorController::toggleLines(LineOp op)
{
    revocable([&] { transformLines([op](const QStringList& lines) { return toggleLineOp(lines, op); }); });
}

void EditorController::toggleComment(const QString& marker)
{
    revocable([&] {
        transformLines([&marker](const QStringList& lines) { return toggleLineComment(lines, marker); });
    });
}

void EditorController::setColor(const std::optional<QString>& color)
{
    revocable([&] {
        const TextPosition start = value().selection.start();
        const TextPosition end = value().selection.end();
        const QString& text = line(start.line);
        // With a selection over several lines, only its first line is coloured, from the start
        // column to that line's end.
        const int endOffset = end.line == start.line ? end.offset : int(text.size());
        applyLineEdit(start.line, setColorInLine(text, start.offset, endOffset, color));
    });
}

void EditorController::toggleWrap(const QString& open, const QString& close)
{
    revocable([&] {
        const TextPosition start = value().selection.start();
        const TextPosition end = value().selection.end();
        // On a single line the helper gets the whole line, so it can see markers just outside the
        // selection. Across lines it gets the selected text alone.
        if (start.line == end.line) {
            applyLineEdit(start.line, toggleWrapInLine(line(start.line), start.offset, end.offset, open, close));
            return;
        }
        m_codeController->replaceSelection(toggleWrapText(m_codeController->selectedText(), open, close));
        m_codeController->revealCaret();
    });
}

void EditorController::insertText(const QString& text)
{
    revocable([&] {
        m_codeController->replaceSelection(text);
        m_codeController->revealCaret();
    });
}

void EditorController::insertLink(const QString& placeholder)
{
    const TextPosition start = value().selection.start();
    const TextPosition end = value().selection.end();
    // Leaves before revocable(), so a selection over several lines changes neither the text nor
    // the barrier.
    if (start.line != end.line)
        return;
    static const QString scheme = QStringLiteral("https://");
    revocable([&] {
        const QString& text = line(start.line);
        const bool empty = start == end;
        const QString label = empty ? placeholder : text.mid(start.offset, end.offset - start.offset);
        const QString linked = text.left(start.offset) + QLatin1Char('[') + label + QStringLiteral("](") + scheme +
                               QLatin1Char(')') + text.mid(end.offset);
        const int labelStart = start.offset + 1;
        const int schemeStart = labelStart + int(label.size()) + 2;
        const LineEdit edit = empty ? LineEdit{linked, labelStart, labelStart + int(label.size())}
                                    : LineEdit{linked, schemeStart, schemeStart + int(scheme.size())};
        applyLineEdit(start.line, edit);
    });
}

void EditorController::insertRule()
{
    revocable([&] {
        const int index = value().selection.end().line;
        // The empty line put before the rule matters: in Markdown, dashes directly below text turn
        // that text into a heading. The caret lands on the empty line after the rule, one below a
        // blank line's index, or three below a line that keeps its text.
        if (isBlankLine(line(index)))
            replaceLines(index, index, QStringLiteral("---\n"), TextSelection::collapsed(index + 1, 0));
        else
            replaceLines(index, index, line(index) + QStringLiteral("\n\n---\n"),
                         TextSelection::collapsed(index + 3, 0));
    });
}

void EditorController::insertCodeFence()
{
    revocable([&] {
        const TextSelection selection = value().selection;
        if (selection.isCollapsed()) {
            const int index = selection.extentLine;
            // The caret goes between the fences: on a blank line the opening fence takes its place
            // and the inside is index + 1; otherwise the text and an empty line come first and it
            // is index + 3.
            if (isBlankLine(line(index)))
                replaceLines(index, index, kFence + QStringLiteral("\n\n") + kFence,
                             TextSelection::collapsed(index + 1, 0));
            else
                replaceLines(index, index, line(index) + QStringLiteral("\n\n") + kFence + QStringLiteral("\n\n") + kFence,
                             TextSelection::collapsed(index + 3, 0));
            return;
        }
        const TextPosition start = selection.start();
        const TextPosition end = selection.end();
        // Text outside the selection on its first and last lines moves out of the block, trimmed
        // on the side facing it and set apart by an empty line.
        const QString before = trimEnd(line(start.line).left(start.offset));
        const QString after = trimStart(line(end.line).mid(end.offset));
        QStringList parts;
        if (!before.isEmpty())
            parts << before << QString();
        const int inside = start.line + int(parts.size()) + 1;
        parts << kFence << m_codeController->selectedText() << kFence;
        if (!after.isEmpty())
            parts << QString() << after;
        replaceLines(start.line, end.line, parts.join(QLatin1Char('\n')), TextSelection::collapsed(inside, 0));
    });
}

void EditorController::insertTable(const QStringList& headers)
{
    revocable([&] {
        // Selected text is not replaced: the table goes below the line where the selection ends,
        // or takes that line's place when it is blank. Keeping the line adds it and a gap above
        // the table, hence the caret at index + 4 instead of index + 2.
        const int index = value().selection.end().line;
        const QString table = tableTemplate(headers);
        // The template's third row is its body row; offset 2 lies inside its first cell.
        if (isBlankLine(line(index)))
            replaceLines(index, index, table, TextSelection::collapsed(index + 2, 2));
        else
            replaceLines(index, index, line(index) + QStringLiteral("\n\n") + table,
                         TextSelection::collapsed(index + 4, 2));
    });
}

void EditorController::indent()
{
    revocable([&] {
        m_codeController->indent();
        m_codeController->revealCaret();
    });
}

void EditorController::outdent()
{
    revocable([&] {
        m_codeController->outdent();
        m_codeController->revealCaret();
    });
}

bool EditorController::tidyUp(const Formatter& formatter)
{
    const QString before = text();
    const QString result = formatter(before);
    // Nothing is touched when the formatter changes nothing, so no undo step or barrier appears.
    if (result == before)
        return false;
    const int caretLine = value().selection.extentLine;
    revocable([&] {
        const int last = m_codeController->lineCount() - 1;
        // Goes through replaceRange() rather than this class's setText(), which would clear the
        // history; the tidying can thus be undone.
        m_codeController->replaceRange({0, 0}, {last, int(line(last).size())}, result);
        m_codeController->setSelection(
            TextSelection::collapsed(std::min(caretLine, m_codeController->lineCount() - 1), 0));
        m_codeController->revealCaret();
    });
    return true;
}

void EditorController::selectAt(int index, int column, int length)
{
    const int count = m_codeController->lineCount();
    // Without lines the upper bound below would be -1, and std::clamp() is undefined when it lies
    // under the lower one.
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    const qint64 size = line(index).size();
    const qint64 start = std::clamp<qint64>(column, 0, size);
    // The sum is made in 64 bits, so a huge length just selects to the line's end instead of
    // overflowing. In a line of 10, column -3 with length 5 selects 0 to 2, and a negative length
    // gives an empty selection at the start.
    const qint64 end = std::clamp<qint64>(qint64(column) + length, start, size);
    m_codeController->setSelection(TextSelection::range({index, int(start)}, {index, int(end)}));
    m_codeController->revealCaret(CaretReveal::centred);
}

} // namespace velumo
