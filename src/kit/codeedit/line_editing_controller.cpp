/*
 * Holds a text as a shared, unchanging list of lines with a selection, and makes each edit by
 * building a new list. The edits, from setText to outdent, all end in setValue, which clamps the
 * selection, compares the result with the old value and calls notify if they differ.
 * replaceSelection gets there through replaceRange. While runRevocable keeps m_bracketDepth above
 * zero, notify and revealCaret only note what is due; the end of the outermost bracket delivers
 * it, listeners first and the reveal after them.
 */
#include "kit/codeedit/line_editing_controller.h"

#include <algorithm>
#include <utility>

namespace velumo::kit::codeedit {

// Gives one line more than there are breaks, so the result is never empty, which clamp and Lines
// rely on. "a\r\nb\n" becomes "a", "b" and an empty last line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    int lineStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\n'))
            continue;
        // The CR before an LF belongs to the break and is left out of the line. The test against
        // lineStart keeps the look back inside the current line, and off index -1 when the text
        // begins with LF.
        const int lineEnd = i > lineStart && text.at(i - 1) == QLatin1Char('\r') ? i - 1 : i;
        lines.append(text.mid(lineStart, lineEnd - lineStart));
        lineStart = i + 1;
    }
    lines.append(text.mid(lineStart));
    return lines;
}

namespace {

// Every call makes a new list object, so sameLines reports a text change even if the strings are
// equal. Edits that change no text must pass on the old list instead.
Lines makeLines(QStringList lines)
{
    return std::make_shared<const QStringList>(std::move(lines));
}

// Leading characters outdent removes from a line: up to `unit` spaces, or one tab.
int outdentWidth(const QString& line, int unit)
{
    // A leading tab counts as one character whatever the unit is. A tab behind spaces stays: with
    // a unit of 4, two spaces and a tab give 2.
    if (line.startsWith(QLatin1Char('\t')))
        return 1;
    int width = 0;
    while (width < unit && width < line.size() && line.at(width) == QLatin1Char(' '))
        ++width;
    return width;
}

// The lines an indent or outdent of the selection shifts: from its start line to its end line, but for
// a selection that ends at the start of a later line, which only ends there and keeps its line as it is.
std::pair<int, int> linesToShift(const TextSelection& selection)
{
    const TextPosition start = selection.start();
    const TextPosition end = selection.end();
    return {start.line, end.line > start.line && end.offset == 0 ? end.line - 1 : end.line};
}

} // namespace

LineEditingController::LineEditingController(const QString& text, LineBreak lineBreak, int indentSize)
    : m_lineBreak(lineBreak), m_indentSize(indentSize)
{
    m_value.lines = makeLines(splitLines(text));
}

QString LineEditingController::lineBreakText() const
{
    return m_lineBreak == LineBreak::crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

TextPosition LineEditingController::clamp(TextPosition position) const
{
    const QStringList& all = lines();
    // The line has to be clamped first, because the limit for the offset is the length of that
    // line. In the lines "ab" and "c", position (9, 50) becomes (1, 1).
    position.line = std::clamp(position.line, 0, int(all.size()) - 1);
    position.offset = std::clamp(position.offset, 0, int(all.at(position.line).size()));
    return position;
}

void LineEditingController::setValue(EditingValue value)
{
    // A missing or empty list is replaced by one empty line, so lines() can be dereferenced and
    // clamp has a valid range.
    if (!value.lines || value.lines->isEmpty())
        value.lines = makeLines({QString()});
    std::swap(m_value, value); // clamp() reads the new lines
    TextSelection& selection = m_value.selection;
    const TextPosition base = clamp(selection.base());
    const TextPosition extent = clamp(selection.extent());
    selection.baseLine = base.line;
    selection.baseOffset = base.offset;
    selection.extentLine = extent.line;
    selection.extentOffset = extent.offset;
    // After the swap, value holds the former state. The comparison comes after clamping, so moving
    // a caret past the end when it is already there notifies nobody. Line lists are compared by
    // identity, not by content.
    if (m_value == value)
        return;
    notify();
}

QString LineEditingController::text() const
{
    return lines().join(lineBreakText());
}

void LineEditingController::setText(const QString& text)
{
    setValue({makeLines(splitLines(text)), TextSelection::collapsed(0, 0), {}});
}

void LineEditingController::setSelection(const TextSelection& selection)
{
    setValue({m_value.lines, selection, m_value.composing});
}

void LineEditingController::setComposing(const ComposingRange& composing)
{
    setValue({m_value.lines, m_value.selection, composing});
}

QString LineEditingController::selectedText() const
{
    const TextPosition start = clamp(selection().start());
    const TextPosition end = clamp(selection().end());
    const QStringList& all = lines();
    if (start.line == end.line)
        return all.at(start.line).mid(start.offset, end.offset - start.offset);
    // The first line gives its tail, the lines between come whole and the last gives its head:
    // from (0, 1) to (2, 2) in "abc", "de", "fgh" this is "bc", "de", "fg".
    QStringList parts{all.at(start.line).mid(start.offset)};
    for (int line = start.line + 1; line < end.line; ++line)
        parts.append(all.at(line));
    parts.append(all.at(end.line).left(end.offset));
    return parts.join(QLatin1Char('\n'));
}

void LineEditingController::replaceRange(TextPosition start, TextPosition end, const QString& text)
{
    start = clamp(start);
    end = clamp(end);
    if (end < start)
        std::swap(start, end);
    const QStringList& old = lines();
    QStringList inserted = splitLines(text);
    const QString after = old.at(end.line).mid(end.offset);
    inserted.first().prepend(old.at(start.line).left(start.offset));
    // The caret is measured after the kept head is prepended and before the kept tail is appended,
    // so it lands right behind the new text. Replacing (0, 2) to (1, 1) in "abcd", "ef" by "X\nY"
    // gives "abX", "Yf" with the caret at (1, 1). For a single inserted line, first and last are
    // the same string, which makes this order essential.
    const TextPosition caret{start.line + int(inserted.size()) - 1, int(inserted.last().size())};
    inserted.last().append(after);
    const TextSelection caretAfter = TextSelection::collapsed(caret.line, caret.offset);
    if (inserted == old.mid(start.line, end.line - start.line + 1)) {
        // The same text again: no text change, so the line list stays.
        setValue({m_value.lines, caretAfter, {}});
        return;
    }

    QStringList result;
    result.reserve(old.size() - (end.line - start.line + 1) + inserted.size());
    result.append(old.mid(0, start.line));
    result.append(inserted);
    result.append(old.mid(end.line + 1));
    setValue({makeLines(std::move(result)), caretAfter, {}});
}

void LineEditingController::replaceSelection(const QString& text)
{
    replaceRange(selection().start(), selection().end(), text);
}

void LineEditingController::indent()
{
    const TextSelection& selection = m_value.selection;
    const auto [first, last] = linesToShift(selection);
    const QString unit(m_indentSize, QLatin1Char(' '));
    QStringList result = lines();
    std::vector<int> added;
    for (int line = first; line <= last; ++line) {
        // Between other lines a blank one stays empty.
        const bool blank = first < last && result.at(line).trimmed().isEmpty();
        added.push_back(blank ? 0 : m_indentSize);
        if (!blank)
            result[line].prepend(unit);
    }
    // Lines outside the shifted range give 0, so a selection end resting at the start of the line
    // below stays put.
    const auto shift = [&](int line) { return line >= first && line <= last ? added[std::size_t(line - first)] : 0; };
    TextSelection moved = selection;
    moved.baseOffset += shift(moved.baseLine);
    moved.extentOffset += shift(moved.extentLine);
    setValue({makeLines(std::move(result)), moved, {}});
}

void LineEditingController::outdent()
{
    const TextSelection& selection = m_value.selection;
    const auto [first, last] = linesToShift(selection);
    QStringList result = lines();
    std::vector<int> removed;
    bool any = false;
    for (int line = first; line <= last; ++line) {
        const int width = outdentWidth(result.at(line), m_indentSize);
        removed.push_back(width);
        result[line].remove(0, width);
        any = any || width > 0;
    }
    // With nothing to remove, the value stays untouched, composing range included, and no listener
    // is called.
    if (!any)
        return;
    const auto shift = [&](int line) { return line >= first && line <= last ? removed[std::size_t(line - first)] : 0; };
    TextSelection moved = selection;
    // An offset inside the removed indent stops at 0: offset 1 with 4 spaces removed becomes 0,
    // not -3.
    moved.baseOffset -= std::min(moved.baseOffset, shift(moved.baseLine));
    moved.extentOffset -= std::min(moved.extentOffset, shift(moved.extentLine));
    setValue({makeLines(std::move(result)), moved, {}});
}

void LineEditingController::runRevocable(const std::function<void()>& edit)
{
    struct Bracket {
        LineEditingController& controller;
        explicit Bracket(LineEditingController& c) : controller(c) { ++controller.m_bracketDepth; }
        // Being a destructor, this also closes the bracket when edit throws. Inner brackets only
        // lower the depth. The flag is cleared before notify because a listener may open a bracket
        // of its own, which would otherwise report the same change again.
        ~Bracket()
        {
            if (--controller.m_bracketDepth > 0)
                return;
            if (controller.m_changedInBracket) {
                controller.m_changedInBracket = false;
                controller.notify();
            }
            if (const auto how = std::exchange(controller.m_pendingReveal, std::nullopt))
                controller.revealCaret(*how);
        }
    } bracket(*this);
    edit();
}

void LineEditingController::revealCaret(CaretReveal how)
{
    // Inside a bracket the listeners (the view among them) have not heard of the edit yet.
    if (m_bracketDepth > 0) {
        // Only the latest request is kept, so several in one bracket lead to a single reveal.
        m_pendingReveal = how;
        return;
    }
    if (m_revealHandler)
        m_revealHandler(how);
}

void LineEditingController::setRevealHandler(std::function<void(CaretReveal)> handler)
{
    m_revealHandler = std::move(handler);
}

LineEditingController::ListenerId LineEditingController::addListener(Listener listener)
{
    return m_listeners.add(std::move(listener));
}

void LineEditingController::removeListener(ListenerId id)
{
    m_listeners.remove(id);
}

LineEditingController::~LineEditingController()
{
    dispose();
}

LineEditingController::ListenerId LineEditingController::addDisposeListener(Listener listener)
{
    return m_disposeListeners.add(std::move(listener));
}

void LineEditingController::removeDisposeListener(ListenerId id)
{
    m_disposeListeners.remove(id);
}

void LineEditingController::dispose()
{
    // The list is emptied before its listeners are called, so a second dispose, such as the
    // destructor's after an explicit one, does not call them again.
    std::exchange(m_disposeListeners, {}).notify();
    m_listeners.clear();
    m_revealHandler = {};
}

void LineEditingController::notify()
{
    if (m_bracketDepth > 0) {
        // However many changes a bracket makes, they leave just this one flag, which becomes one
        // notification when the outermost bracket ends.
        m_changedInBracket = true;
        return;
    }
    m_listeners.notify();
}

} // namespace velumo::kit::codeedit
