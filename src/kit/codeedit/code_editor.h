#pragma once
// CodeEditor: the code editor control's view. It shows the lines of a LineEditingController and turns keys,
// mouse and input-method events into the controller's edits; the controller stays the one model: the view
// keeps no text of its own and repaints from the controller's value after every change.
//
// Look. The text area is transparent (what lies behind shows through), every line and every wrapped row is
// exactly `lineHeight` high with its text centred, and the text sits inside `padding` within the scrolled
// area. A line-number column on the left stays put while the text scrolls sideways: the numbers in their
// own font and colour, the caret line's number in its own colour, a divider after it. A paint hook draws
// behind everything (the source editor's ruled lines), given the y at which the text's first row starts.
//
// Input. An input method's pre-edit is shown at the caret but never enters the controller; its commit
// arrives as one replacement. Read-only refuses every edit but keeps selecting, copying and scrolling.
// Four commands can be taken over: undo (Ctrl+Z), redo (Ctrl+Shift+Z, Ctrl+Y), find (Ctrl+F) and escape;
// without a handler undo and redo do nothing (the control has no undo of its own), find runs the find
// controller's find mode and escape collapses the selection.
//
// Highlighting runs through a LineHighlighter, a few lines at a time: what is in view first, the rest in
// short slices between events, so that neither opening a long page nor typing ever waits for all of it.
//
// The controller is not owned; when it is disposed or destroyed first, the view lets go of it and shows
// nothing.
// UI thread only; no exception leaves an event handler.
//
// code_editor.cpp holds its set-up, the controller's updates, painting and events; the rest is in files of
// its own: code_geometry (places, scrolling, the position at a point), key_input, caret_movement,
// text_editing (edits and the clipboard), input_method.

#include "kit/codeedit/code_find.h"
#include "kit/codeedit/line_editing_controller.h"
#include "kit/codeedit/line_highlighter.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QMarginsF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velumo::kit::codeedit {

class CodeLayout;

struct CodeEditorStyle {
    QFont font;
    qreal lineHeight = 20;
    QColor text = Qt::black;
    QColor caret = Qt::black;
    QColor selection = QColor(0, 120, 215, 60);
    QColor findHighlight = QColor(242, 201, 76);
    // Space around the text inside the scrolled area (left is counted from the line-number divider).
    QMarginsF padding;
    // The line-number column: font, colours, the space before the numbers and after them (up to the
    // divider). No line numbers when lineNumbers is false.
    bool lineNumbers = true;
    QFont lineNumberFont;
    QColor lineNumber = Qt::gray;
    QColor caretLineNumber = Qt::black;
    qreal gutterBefore = 4;
    qreal gutterAfter = 6;
    // Draws the divider after the line numbers into a rectangle 1 wide over the view's full height.
    std::function<void(QPainter&, const QRectF&)> divider;
    bool wrap = false;
    int tabSpaces = 4;
};

class CodeEditor : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Tab runs indent and Shift+Tab outdent (by default: spaces to the next stop on one line, the selected
    // lines' indent across several; outdent takes the lines' indent back); a read-only editor leaves Tab to
    // the focus chain.
    enum class Command { undo, redo, find, escape, indent, outdent };
    // A command handler answers whether it did something.
    using CommandHandler = std::function<bool()>;
    // Paints behind the text: `textTop` is the y (in viewport coordinates) of the first row's top.
    using Underlay = std::function<void(QPainter& painter, const QRectF& area, qreal textTop)>;

    explicit CodeEditor(LineEditingController* controller, QWidget* parent = nullptr);
    ~CodeEditor() override;

    LineEditingController* controller() const { return m_controller; }
    // Shows another controller (or none: an empty, read-only view).
    void setController(LineEditingController* controller);

    const CodeEditorStyle& editorStyle() const { return m_style; }
    void setEditorStyle(const CodeEditorStyle& style);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    void setUnderlay(Underlay underlay);

    // The highlighter (not owned; null for none) and the limits beyond which the text is shown plain.
    void setHighlighter(LineHighlighter* highlighter, qint64 maxTextLength = 4'194'304, int maxLineLength = 1'048'576);
    bool isHighlighting() const;
    bool isHighlightPending() const;
    // Highlights everything now (tests and benchmarks).
    void finishHighlighting();

    // The find controller (not owned; null for none). forgetFind lets go of one that is already gone.
    void setFind(CodeFind* find);
    void forgetFind();
    CodeFind* find() const { return m_find; }

    void setCommandHandler(Command command, CommandHandler handler);
    // Key combinations the editor never takes, even where the platform's key bindings give them an editing
    // meaning (Qt's X11 bindings make Ctrl+E the end of the line and Ctrl+K delete the rest of it): they go on
    // to the window's shortcuts.
    void setWindowKeys(QList<QKeySequence> keys) { m_windowKeys = std::move(keys); }
    // Runs a command as its key would.
    bool runCommand(Command command);

    // Geometry, in viewport coordinates.
    // The top of a line's first row.
    qreal lineTop(int line);
    // The caret's rectangle (the height of the text, centred in its row).
    QRectF caretRect();
    // The x where the text of a line starts (after the line numbers, the padding and the sideways scroll).
    qreal textLeft() const;
    // The width of the line-number column including the space around it and the divider.
    qreal gutterWidth() const;
    // The text position nearest to a point.
    TextPosition positionAt(QPointF point);
    // Scrolls so that the caret is in view, or centred when it is out of view.
    void revealCaret(CaretReveal how = CaretReveal::visible);
    int firstVisibleLine();
    int lastVisibleLine();

    // Editing as the keys do it (each a no-op when read-only).
    void insertTyped(const QString& text);
    void newLine();
    void deleteBackward(bool word = false);
    void deleteForward(bool word = false);
    void copy();
    void cut();
    void paste();
    void selectAll();

    // The pre-edit text of a running composition, empty when none.
    QString preeditText() const;
    // For tests and benchmarks of the lazy layout.
    int laidOutLines() const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Move { left, right, wordLeft, wordRight, up, down, rowStart, rowEnd, documentStart, documentEnd,
                      pageUp, pageDown };

    void attach();
    void detach();
    void controllerGone();
    void onValueChanged();
    void onFindChanged();
    void applyLayoutOptions();
    void updateScrollBars();
    void scheduleHighlight();
    void highlightSlice();
    void highlightVisible();
    bool handleKey(QKeyEvent* event);
    bool isHandledShortcut(QKeyEvent* event) const;
    bool isWindowKey(const QKeyEvent* event) const;
    void moveCaret(Move move, bool extend);
    TextPosition moved(TextPosition from, Move move);
    void setSelection(const TextSelection& selection);
    void setCaret(TextPosition position, bool extend);
    void replace(TextPosition start, TextPosition end, const QString& text);
    void deleteAt(bool forward, bool word);
    void indentOrInsertTab(bool backward);
    void selectWordAt(TextPosition position);
    void selectLineAt(TextPosition position);
    void autoScrollStep();
    void restartBlink();
    void updateCaretArea();
    qreal contentY(int row) const;
    int rowAtY(qreal y) const;
    qreal numberColumnWidth() const;
    qreal wrapWidth() const;
    void paintGutter(QPainter& painter, int firstLine, qreal firstTop, const QRect& area);
    QRectF caretRectIn(int line, int offset);
    QList<LineRange> findRangesIn(int firstLine, int lastLine, std::optional<LineRange>& current) const;

    LineEditingController* m_controller = nullptr;
    LineEditingController::ListenerId m_listenerId = 0;
    LineEditingController::ListenerId m_disposeListenerId = 0;
    std::unique_ptr<CodeLayout> m_layout;
    CodeEditorStyle m_style;
    bool m_readOnly = false;
    QList<QKeySequence> m_windowKeys;
    Underlay m_underlay;
    LineHighlighter* m_highlighter = nullptr;
    qint64 m_maxTextLength = 4'194'304;
    int m_maxLineLength = 1'048'576;
    CodeFind* m_find = nullptr;
    CodeFind::ListenerId m_findListener = 0;
    bool m_findWasOpen = false;
    CommandHandler m_handlers[6];

    Lines m_shownLines;
    TextSelection m_shownSelection;
    int m_lineCountDigits = 1;
    std::optional<qreal> m_goalX;
    bool m_caretVisible = true;
    QTimer m_caretBlink;
    QTimer m_highlightTimer;
    QTimer m_autoScroll;
    bool m_dragging = false;
    QPoint m_lastMouse;
    int m_clickCount = 0;
    QElapsedTimer m_lastClick;
    QPoint m_lastClickPoint;
    bool m_scrollUpdatePending = false;
    int m_preeditCursor = 0;
};

} // namespace velumo::kit::codeedit
