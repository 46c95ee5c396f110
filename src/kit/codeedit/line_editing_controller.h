#pragma once
// The code editor control's line-editing controller: the editing value of a source text (lines,
// selection, composing range), the edits made on it, and the listeners that hear every change.
//
// The control's view (added later) only mirrors this value and turns keys and input method events into
// the edits below; an input method's pre-edit text stays in the view, and its commit arrives here as one
// replaceSelection. Every change of the value notifies the listeners once, in the order they were added,
// after the value is set; edits made inside runRevocable notify once when the outermost bracket ends.
// A listener may edit the value again (its listeners then hear it before the first round has finished).
//
// Positions outside the text are clamped to it. Nothing here fails. UI thread only.

#include "kit/codeedit/editing_value.h"
#include "kit/codeedit/listener_list.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace velumo::kit::codeedit {

enum class LineBreak { lf, crlf };

// How the view should bring the caret into sight: scrolled just into view, or centred when it is not in view.
enum class CaretReveal { visible, centred };

class LineEditingController {
public:
    using Listener = ListenerList::Listener;
    using ListenerId = ListenerList::Id;

    // The text is split at CRLF and at LF; a lone CR stays inside its line.
    LineEditingController(const QString& text, LineBreak lineBreak, int indentSize);

    ~LineEditingController();
    LineEditingController(const LineEditingController&) = delete;
    LineEditingController& operator=(const LineEditingController&) = delete;

    LineBreak lineBreak() const { return m_lineBreak; }
    QString lineBreakText() const;
    int indentSize() const { return m_indentSize; }

    const EditingValue& value() const { return m_value; }
    // Makes value the current one (its selection clamped to its lines); listeners hear it when it differs.
    void setValue(EditingValue value);

    const QStringList& lines() const { return *m_value.lines; }
    int lineCount() const { return int(m_value.lines->size()); }
    const TextSelection& selection() const { return m_value.selection; }
    // The lines joined with the line break.
    QString text() const;
    // Replaces the whole text; the caret goes to the start and the composing range is cleared.
    void setText(const QString& text);

    // Selection and composing changes keep the line list.
    void setSelection(const TextSelection& selection);
    void setComposing(const ComposingRange& composing);

    // The selected text, its lines joined with LF.
    QString selectedText() const;
    // Replaces the text from start to end (either order) by text (split at CRLF and LF) and puts a
    // collapsed caret after the inserted text; the composing range is cleared. Replacing text by the same
    // text keeps the line list (no text change).
    void replaceRange(TextPosition start, TextPosition end, const QString& text);
    void replaceSelection(const QString& text);

    // Puts indentSize spaces in front of every line from the selection's start line to its end line, or
    // removes up to that many leading spaces (or one tab) from each; the selection moves with its text. A
    // selection that ends at the start of a line does not take that line in, and a blank line among
    // several is not indented.
    void indent();
    void outdent();

    // Runs edit as one operation: the listeners hear one change for everything it did.
    void runRevocable(const std::function<void()>& edit);

    // Asks the view to bring the caret into sight; without a view this does nothing. Inside runRevocable the
    // request waits until the listeners have heard of the edit, when the outermost bracket ends.
    void revealCaret(CaretReveal how = CaretReveal::visible);
    void setRevealHandler(std::function<void(CaretReveal)> handler);

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // Listeners told once when the controller is disposed or destroyed (views that show it let go then).
    ListenerId addDisposeListener(Listener listener);
    void removeDisposeListener(ListenerId id);

    // Drops every listener and the reveal handler, after telling the dispose listeners; the value stays
    // readable. The destructor disposes.
    void dispose();

private:
    void notify();
    TextPosition clamp(TextPosition position) const;

    LineBreak m_lineBreak;
    int m_indentSize;
    EditingValue m_value;
    int m_bracketDepth = 0;
    bool m_changedInBracket = false;
    std::optional<CaretReveal> m_pendingReveal;
    ListenerList m_listeners;
    ListenerList m_disposeListeners;
    std::function<void(CaretReveal)> m_revealHandler;
};

// Splits a text at CRLF and LF.
QStringList splitLines(const QString& text);

} // namespace velumo::kit::codeedit
