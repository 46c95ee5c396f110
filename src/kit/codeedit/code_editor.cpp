/*
 * Ties a scrolling view to a controller's value: mouse and key handlers change the controller, its
 * listener calls onValueChanged(), and that compares the value with m_shownLines and
 * m_shownSelection to update the layout and request a repaint. paintEvent() then lays out the
 * lines it reaches and draws them. Because layout depends on style, view width and gutter width,
 * applyLayoutOptions() has to run whenever one of them changes. Highlighting is shared between
 * painting, which handles the visible lines, and a timer that works through the rest. attach() and
 * detach() keep the controller's callbacks paired.
 */
#include "kit/codeedit/code_editor.h"

#include "kit/codeedit/code_layout.h"
#include "kit/guarded.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace velumo::kit::codeedit {

namespace {

const char* const kOwner = "code editor";

// Time given to highlighting before a paint, and per slice between events.
constexpr int kPaintHighlightMs = 8;
constexpr int kSliceHighlightMs = 4;
// Lines around the view whose layouts are kept when many are cached.
constexpr int kKeepAround = 300;

// Gives 1 for 0 to 9, 2 for 99 and 3 for 100. The editor compares this count to notice when the
// line numbers need a column of another width.
int digitsOf(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

CodeEditor::CodeEditor(LineEditingController* controller, QWidget* parent)
    : QAbstractScrollArea(parent), m_layout(std::make_unique<CodeLayout>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);

    // Each timeout flips the caret once, so the interval is half of the platform's full flash
    // cycle: 1000 ms on and off becomes 500 ms.
    m_caretBlink.setInterval(std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        updateCaretArea();
    });
    m_highlightTimer.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with the events already waiting, so
    // slices run between input and paint events. Being single-shot, the timer has to be started
    // again for every slice.
    m_highlightTimer.setInterval(0);
    connect(&m_highlightTimer, &QTimer::timeout, this,
            [this] { runGuarded(kOwner, "highlighting", [this] { highlightSlice(); }); });
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this,
            [this] { runGuarded(kOwner, "scrolling", [this] { autoScrollStep(); }); });

    // A usable style must be in place before setController(), because attaching passes the font
    // and the line height on to the layout.
    m_style.font = font();
    m_style.lineNumberFont = font();
    m_style.lineHeight = std::ceil(QFontMetricsF(font()).height());
    setController(controller);
}

// The callbacks registered with the find controller and the editing controller capture this
// editor, so both have to be unhooked before it goes. A find controller that died earlier must
// have been dropped with forgetFind(), as setFind() calls into the old one.
CodeEditor::~CodeEditor()
{
    setFind(nullptr);
    detach();
}

// Controller ------------------------------------------------------------------------------------------

void CodeEditor::setController(LineEditingController* controller)
{
    if (controller == m_controller)
        return;
    detach();
    m_controller = controller;
    attach();
}

void CodeEditor::attach()
{
    if (!m_controller) {
        m_shownLines.reset();
        m_layout->reset(std::make_shared<const QStringList>(QStringList{QString()}));
        applyLayoutOptions();
        return;
    }
    m_listenerId =
        m_controller->addListener([this] { runGuarded(kOwner, "update", [this] { onValueChanged(); }); });
    m_disposeListenerId = m_controller->addDisposeListener([this] { controllerGone(); });
    m_controller->setRevealHandler([this](CaretReveal how) { revealCaret(how); });
    m_shownLines = m_controller->value().lines;
    m_shownSelection = m_controller->selection();
    m_layout->reset(m_shownLines);
    // Set before applyLayoutOptions(), and kept so that onValueChanged() can tell when the count
    // of digits changes.
    m_lineCountDigits = digitsOf(m_controller->lineCount());
    applyLayoutOptions();
    scheduleHighlight();
}

// Takes back what attach() registered and does nothing without a controller. The layout keeps the
// old lines until attach() runs, so a caller that goes on using the editor has to follow up with
// it.
void CodeEditor::detach()
{
    if (!m_controller)
        return;
    m_controller->removeListener(m_listenerId);
    m_controller->removeDisposeListener(m_disposeListenerId);
    m_controller->setRevealHandler({});
    m_listenerId = 0;
    m_controller = nullptr;
}

void CodeEditor::controllerGone()
{
    // The controller is clearing its listeners itself.
    m_controller = nullptr;
    // The ids are dropped without calling removeListener(), and m_controller is already null, so
    // attach() takes its branch for an empty view.
    m_listenerId = 0;
    attach();
}

// Runs for text and selection changes alike. Only new lines touch the layout; a mere selection
// change just repaints the lines involved.
void CodeEditor::onValueChanged()
{
    const EditingValue& value = m_controller->value();
    // A copy, because m_shownSelection is overwritten below while the old range is still needed
    // for the repaint.
    const TextSelection before = m_shownSelection;
    if (value.lines != m_shownLines) {
        // The text changed under a running composition, so its pre-edit may no longer fit the
        // place it was shown at. It is removed from the layout, and the input method is told to
        // start afresh.
        if (!m_layout->preeditText().isEmpty()) {
            m_layout->setPreedit({}, QString(), {});
            QGuiApplication::inputMethod()->reset();
        }
        const int oldCount = m_layout->lineCount();
        const CodeLayout::Changed changed = m_layout->update(value.lines);
        m_shownLines = value.lines;
        m_shownSelection = value.selection;
        const int digits = digitsOf(m_controller->lineCount());
        // Going from 99 to 100 lines turns 2 digits into 3: the number column needs another width,
        // which moves the text and alters the wrap width.
        if (digits != m_lineCountDigits) {
            m_lineCountDigits = digits;
            applyLayoutOptions();
        }
        updateScrollBars();
        scheduleHighlight();
        // Read before layout() is called for the line. The condition below uses the comma operator
        // to lay the line out first and only then ask for its rows again, so the order matters.
        const int rowsBefore = changed.count == 1 ? m_layout->rows(changed.first) : -1;
        if (m_layout->lineCount() == oldCount && changed.count == 1 &&
            (m_layout->layout(changed.first), m_layout->rows(changed.first) == rowsBefore)) {
            // One line changed in place and kept its rows: repaint those rows only.
            const qreal top = lineTop(changed.first);
            viewport()->update(QRectF(0, top, viewport()->width(), rowsBefore * m_style.lineHeight)
                                   .toAlignedRect()
                                   .adjusted(0, -1, 0, 1));
        } else {
            viewport()->update();
        }
    } else {
        m_shownSelection = value.selection;
        const int first = std::min(before.start().line, value.selection.start().line);
        const int last = std::max(before.end().line, value.selection.end().line);
        const qreal top = lineTop(first);
        const qreal bottom = lineTop(last) + m_layout->rows(std::min(last, m_layout->lineCount() - 1)) * m_style.lineHeight;
        viewport()->update(QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect().adjusted(0, -1, 0, 1));
    }
    restartBlink();
}

// Configuration ---------------------------------------------------------------------------------------

void CodeEditor::setEditorStyle(const CodeEditorStyle& style)
{
    m_style = style;
    applyLayoutOptions();
}

// Turning the input method off stops new compositions, and a pre-edit still on show is removed
// from the layout, as it can no longer be committed.
void CodeEditor::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (readOnly && !m_layout->preeditText().isEmpty())
        m_layout->setPreedit({}, QString(), {});
    viewport()->update();
}

void CodeEditor::setUnderlay(Underlay underlay)
{
    // The underlay is drawn before paintEvent() checks for a controller, so it shows in an empty
    // view as well.
    m_underlay = std::move(underlay);
    viewport()->update();
}

void CodeEditor::setHighlighter(LineHighlighter* highlighter, qint64 maxTextLength, int maxLineLength)
{
    m_highlighter = highlighter;
    m_maxTextLength = maxTextLength;
    m_maxLineLength = maxLineLength;
    m_layout->setHighlighter(highlighter, {maxTextLength, maxLineLength});
    scheduleHighlight();
    viewport()->update();
}

bool CodeEditor::isHighlighting() const
{
    return m_layout->highlighting();
}

bool CodeEditor::isHighlightPending() const
{
    return m_layout->highlightPending();
}

// The deadline never expires, so this blocks until the last line is done. The timer is stopped
// because no slice is left for it to do.
void CodeEditor::finishHighlighting()
{
    m_layout->highlight(m_layout->lineCount(), QDeadlineTimer(QDeadlineTimer::Forever));
    m_highlightTimer.stop();
    viewport()->update();
}

void CodeEditor::setFind(CodeFind* find)
{
    if (find == m_find)
        return;
    if (m_find)
        m_find->removeListener(m_findListener);
    m_find = find;
    m_findListener = 0;
    // Starts from the find controller's present state, so that only a later change from open to
    // closed counts as closing and pulls the focus back.
    m_findWasOpen = find && find->isOpen();
    if (m_find)
        m_findListener = m_find->addListener([this] { runGuarded(kOwner, "find", [this] { onFindChanged(); }); });
    viewport()->update();
}

// Unlike setFind(nullptr) this makes no call on the old pointer, which may already be dangling.
void CodeEditor::forgetFind()
{
    m_find = nullptr;
    m_findListener = 0;
    viewport()->update();
}

void CodeEditor::onFindChanged()
{
    const bool open = m_find->isOpen();
    // Follows the current match only while the focus is elsewhere, such as in a search field; with
    // the focus in the editor, the user's own selection is left alone.
    if (m_controller && open && !hasFocus()) {
        const int index = m_find->currentIndex();
        // The index can be outside the list, for instance when there is no match, and then the
        // selection stays as it is.
        if (index >= 0 && index < m_find->matches().size()) {
            const LineRange& match = m_find->matches().at(index);
            m_controller->setSelection(TextSelection::range({match.line, match.start}, {match.line, match.end}));
            revealCaret(CaretReveal::centred);
        }
    }
    // Acts on the change from open to closed only, so later notifications of a closed find do not
    // take the focus again.
    if (m_findWasOpen && !open)
        setFocus(Qt::OtherFocusReason);
    m_findWasOpen = open;
    viewport()->update();
}

void CodeEditor::setCommandHandler(Command command, CommandHandler handler)
{
    // The command's value is the index into m_handlers, which has one slot for each of the six
    // commands; another command needs a larger array. An empty handler brings the default back.
    m_handlers[int(command)] = std::move(handler);
}

bool CodeEditor::runCommand(Command command)
{
    // A handler replaces the default completely: its answer is returned even when it is false, and
    // the switch below is not reached.
    if (const CommandHandler& handler = m_handlers[int(command)])
        return handler();
    switch (command) {
    case Command::undo:
    case Command::redo:
        return false;
    case Command::find:
        if (!m_find)
            return false;
        m_find->findMode();
        return true;
    case Command::escape:
        if (!m_controller || m_controller->selection().isCollapsed())
            return false;
        // Collapses to the extent, the end where the caret is, so the caret does not move.
        m_controller->setSelection(TextSelection::collapsed(m_controller->selection().extentLine,
                                                            m_controller->selection().extentOffset));
        return true;
    case Command::indent:
    case Command::outdent:
        if (!m_controller || m_readOnly)
            return false;
        indentOrInsertTab(command == Command::outdent);
        return true;
    }
    return false;
}

// A wrap width of 0 stands for no wrapping, while the view width is passed in either case. The
// scroll bars are updated after the layout has its options, since row counts depend on them.
void CodeEditor::applyLayoutOptions()
{
    CodeLayout::Options options;
    options.font = m_style.font;
    options.lineHeight = m_style.lineHeight;
    options.wrapWidth = m_style.wrap ? wrapWidth() : 0;
    options.viewWidth = wrapWidth();
    options.tabSpaces = m_style.tabSpaces;
    m_layout->setOptions(options);
    updateScrollBars();
    viewport()->update();
}

// Geometry --------------------------------------------------------------------------------------------

// Painting --------------------------------------------------------------------------------------------

void CodeEditor::highlightVisible()
{
    if (!m_layout->highlightPending())
        return;
    if (m_layout->firstPendingLine() > lastVisibleLine())
        return;
    m_layout->highlight(lastVisibleLine(), QDeadlineTimer(kPaintHighlightMs));
    scheduleHighlight();
}

// The check for a running timer lets callers ask as often as they like without pushing a waiting
// slice back.
void CodeEditor::scheduleHighlight()
{
    if (m_layout->highlightPending() && !m_highlightTimer.isActive())
        m_highlightTimer.start();
}

void CodeEditor::highlightSlice()
{
    const int first = firstVisibleLine();
    const int last = lastVisibleLine();
    const CodeLayout::Changed changed = m_layout->highlight(m_layout->lineCount(), QDeadlineTimer(kSliceHighlightMs));
    if (!changed.isEmpty() && changed.first <= last && changed.first + changed.count - 1 >= first)
        viewport()->update();
    scheduleHighlight();
}

QList<LineRange> CodeEditor::findRangesIn(int firstLine, int lastLine, std::optional<LineRange>& current) const
{
    QList<LineRange> ranges;
    if (!m_find || !m_find->isOpen())
        return ranges;
    const QList<LineRange>& matches = m_find->matches();
    const int index = m_find->currentIndex();
    auto it = std::lower_bound(matches.begin(), matches.end(), firstLine,
                               [](const LineRange& range, int line) { return range.line < line; });
    for (; it != matches.end() && it->line <= lastLine; ++it) {
        // The current match is handed back separately and left out of the list, so the painter
        // does not fill it with the colour of the others.
        if (int(it - matches.begin()) == index)
            current = *it;
        else
            ranges.append(*it);
    }
    return ranges;
}

void CodeEditor::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qreal pitch = m_style.lineHeight;
    const qreal scrollY = verticalScrollBar()->value();
    if (m_underlay)
        m_underlay(painter, QRectF(viewport()->rect()), contentY(0) - scrollY);
    if (!m_controller)
        return;

    highlightVisible();
    // Taken before the loop below lays lines out, so that the end of the method can see whether
    // row counts changed meanwhile.
    const int rowsBefore = m_layout->totalRows();
    const int firstLine = m_layout->lineAtRow(rowAtY(area.top()));
    const qreal gutter = gutterWidth();
    const qreal left = textLeft();
    const TextSelection& selection = m_controller->selection();
    const TextPosition selStart = selection.start();
    const TextPosition selEnd = selection.end();
    const bool hasSelection = !selection.isCollapsed();
    // Only a guess, as lines not laid out yet may turn out to have fewer rows and let the loop get
    // further down. The search for matches therefore goes 64 lines past it.
    const int lastGuess = m_layout->lineAtRow(rowAtY(area.bottom()));
    std::optional<LineRange> currentMatch;
    const QList<LineRange> matches = findRangesIn(firstLine, lastGuess + 64, currentMatch);
    const qreal spaceWidth = QFontMetricsF(m_style.font).horizontalAdvance(QLatin1Char(' '));

    painter.save();
    // Keeps text that is scrolled sideways out of the line-number column. The column itself is
    // drawn after the restore, outside this clip.
    painter.setClipRect(QRectF(gutter, 0, viewport()->width() - gutter, viewport()->height()));
    qreal y = lineTop(firstLine);
    int line = firstLine;
    int lastLine = firstLine;
    auto fillRange = [&](const QTextLayout& layout, int line, qreal top, int from, int to, bool toLineEnd,
                         const QColor& color) {
        // The range comes in offsets of the controller's line, while the rows below count in
        // positions of the layout.
        from = m_layout->layoutPosition(line, from);
        to = m_layout->layoutPosition(line, to);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            const int rowStart = row.textStart();
            const int rowEnd = rowStart + row.textLength();
            const bool lastRow = i == layout.lineCount() - 1;
            const int a = std::max(from, rowStart);
            const int b = std::min(to, rowEnd);
            // Rows without a share in the range are skipped, except the last row when the
            // selection runs on to the next line: there an empty line still gets a mark half a
            // space wide.
            if (a > b || (a == b && !(toLineEnd && lastRow && b == to)))
                continue;
            qreal x1 = row.cursorToX(a);
            qreal x2 = row.cursorToX(b);
            if (toLineEnd && lastRow)
                x2 += spaceWidth / 2;
            // In right-to-left text the later position has the smaller x, hence the minimum and
            // the absolute width.
            painter.fillRect(QRectF(left + std::min(x1, x2), top + i * pitch, std::abs(x2 - x1), pitch), color);
        }
    };
    // QRect::bottom() is the last pixel row inside the area, so the limit is one more. y grows by
    // the rows each line really has after layout.
    for (; line < m_layout->lineCount() && y < area.bottom() + 1; ++line) {
        const QTextLayout& layout = m_layout->layout(line);
        const int rows = std::max(1, layout.lineCount());
        if (y + rows * pitch >= area.top()) {
            for (const LineRange& match : matches) {
                if (match.line == line)
                    fillRange(layout, line, y, match.start, match.end, false, m_style.findHighlight);
            }
            if (hasSelection && line >= selStart.line && line <= selEnd.line) {
                const int from = line == selStart.line ? selStart.offset : 0;
                const int to = line == selEnd.line ? selEnd.offset : int(m_controller->lines().at(line).size());
                fillRange(layout, line, y, from, to, line != selEnd.line, m_style.selection);
            }
            painter.setPen(m_style.text);
            layout.draw(&painter, QPointF(left, y));
        }
        lastLine = line;
        y += rows * pitch;
    }
    // The caret.
    if (hasFocus() && m_caretVisible && !m_readOnly && selection.extentLine >= firstLine &&
        selection.extentLine <= lastLine) {
        painter.fillRect(caretRectIn(selection.extentLine, selection.extentOffset), m_style.caret);
    }
    painter.restore();

    if (m_style.lineNumbers)
        paintGutter(painter, firstLine, lineTop(firstLine), area);
    if (m_layout->totalRows() != rowsBefore && !m_scrollUpdatePending) {
        // Laying lines out changed their row counts: the scroll range and the rows below follow.
        m_scrollUpdatePending = true;
        // Deferred because the scroll range should not change in the middle of a paint. The flag
        // keeps a single call queued, and with the editor as context the call is dropped if the
        // editor is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_scrollUpdatePending = false;
            updateScrollBars();
            viewport()->update();
        });
    }
    m_layout->pruneLayouts(firstLine - kKeepAround, lastLine + kKeepAround);
}

void CodeEditor::paintGutter(QPainter& painter, int firstLine, qreal firstTop, const QRect& area)
{
    const qreal pitch = m_style.lineHeight;
    const qreal width = numberColumnWidth();
    const int caretLine = m_controller->selection().extentLine;
    painter.setFont(m_style.lineNumberFont);
    qreal y = firstTop;
    for (int line = firstLine; line < m_layout->lineCount() && y < area.bottom() + 1; ++line) {
        painter.setPen(line == caretLine ? m_style.caretLineNumber : m_style.lineNumber);
        painter.drawText(QRectF(m_style.gutterBefore, y, width, pitch), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line + 1));
        // Advancing by all rows of the line puts the number beside its first row only; wrapped
        // rows have none.
        y += m_layout->rows(line) * pitch;
    }
    if (m_style.divider) {
        // With 4 before, a number width of 30 and 6 after, the divider starts at x = 40.
        const qreal x = m_style.gutterBefore + width + m_style.gutterAfter;
        m_style.divider(painter, QRectF(x, 0, 1, viewport()->height()));
    }
}

void CodeEditor::updateCaretArea()
{
    if (!m_controller)
        return;
    viewport()->update(caretRect().toAlignedRect().adjusted(-2, -1, 2, 1));
}

// Shows the caret at once and starts its interval anew, so it stays solid while the user types or
// moves. Without the focus the timer is left alone.
void CodeEditor::restartBlink()
{
    m_caretVisible = true;
    if (hasFocus())
        m_caretBlink.start();
}

// Events ----------------------------------------------------------------------------------------------

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The view's width sets the wrap width, so a resize can change the rows of every wrapped line.
    applyLayoutOptions();
}

// Repaints everything instead of shifting pixels, because the line numbers stay put while the text
// moves sideways.
void CodeEditor::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool CodeEditor::event(QEvent* event)
{
    // Accepting this event makes Qt deliver the key as an ordinary key press instead of triggering
    // a window shortcut with the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isHandledShortcut(key)) {
            event->accept();
            return true;
        }
    }
    // Tab and Shift+Tab reach the editor's own keys before Qt makes them a focus move.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            if (key->isAccepted())
                return true;
            // Left to Qt's focus move as a key that was never looked at.
            key->accept();
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CodeEditor::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return true; // no menu of its own
    return QAbstractScrollArea::viewportEvent(event);
}

void CodeEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
}

void CodeEditor::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    // restartBlink() only sets the state and the timer; the repaint has to be requested here.
    updateCaretArea();
}

void CodeEditor::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_caretBlink.stop();
    m_caretVisible = false;
    viewport()->update();
}

// The accepted flag is the result: event() reads it to decide whether Tab becomes a focus move,
// and an ignored key goes on to the parent widget.
void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    runGuarded(kOwner, "key", [&] { handled = handleKey(event); });
    if (handled)
        event->accept();
    else
        event->ignore();
}

// Mouse -----------------------------------------------------------------------------------------------

void CodeEditor::mousePressEvent(QMouseEvent* event)
{
    if (!m_controller || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    runGuarded(kOwner, "mouse", [&] {
        setFocus(Qt::MouseFocusReason);
        const QPoint point = event->pos();
        const bool quick = m_lastClick.isValid() && m_lastClick.elapsed() < QApplication::doubleClickInterval() &&
                           (point - m_lastClickPoint).manhattanLength() <= QApplication::startDragDistance();
        // Quick clicks close together count 1, 2, 3 and then 1 again, for caret, word and line; a
        // slow or distant click starts at 1.
        m_clickCount = quick ? m_clickCount % 3 + 1 : 1;
        m_lastClick.start();
        m_lastClickPoint = point;
        const TextPosition position = positionAt(point);
        // The next vertical move then takes its column from the clicked place.
        m_goalX.reset();
        if (m_clickCount == 2)
            selectWordAt(position);
        else if (m_clickCount == 3)
            selectLineAt(position);
        else
            setCaret(position, event->modifiers() & Qt::ShiftModifier);
        m_dragging = true;
        m_lastMouse = point;
    });
    event->accept();
}

// Qt sends this event in place of the second press, so it has to be passed on for the click count
// to reach 2.
void CodeEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CodeEditor::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(event->pos().x() < gutterWidth() ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    runGuarded(kOwner, "mouse", [&] {
        m_lastMouse = event->pos();
        const TextSelection& selection = m_controller->selection();
        // The base stays where the press put it, so a drag after a double click extends from the
        // start of the word.
        m_controller->setSelection(TextSelection::range(selection.base(), positionAt(m_lastMouse)));
        const bool outside = m_lastMouse.y() < 0 || m_lastMouse.y() > viewport()->height();
        if (outside && !m_autoScroll.isActive())
            m_autoScroll.start();
        else if (!outside)
            m_autoScroll.stop();
    });
}

void CodeEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_autoScroll.stop();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// The pointer may rest outside the view without sending moves, so the timer scrolls and then looks
// up the same point again, which now lies over other text.
void CodeEditor::autoScrollStep()
{
    if (!m_dragging || !m_controller) {
        m_autoScroll.stop();
        return;
    }
    const int y = m_lastMouse.y();
    // The distance outside the view sets the speed, up to four rows a step: with a line height of
    // 20, 15 pixels above gives -15 and 200 below gives 80.
    const int delta = y < 0 ? y : y - viewport()->height();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + std::clamp(delta, -int(4 * m_style.lineHeight),
                                                                            int(4 * m_style.lineHeight)));
    const TextSelection& selection = m_controller->selection();
    m_controller->setSelection(TextSelection::range(selection.base(), positionAt(m_lastMouse)));
}

int CodeEditor::laidOutLines() const
{
    return m_layout->laidOutCount();
}

} // namespace velumo::kit::codeedit
