#include "kit/codeedit/code_editor.h"

#include "kit/codeedit/code_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace velumo::kit::codeedit {

namespace {

// Time given to highlighting before a paint, and per slice between events.
constexpr int kPaintHighlightMs = 8;
constexpr int kSliceHighlightMs = 4;
constexpr qreal kCaretWidth = 2;
// Lines around the view whose layouts are kept when many are cached.
constexpr int kKeepAround = 300;

int digitsOf(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

bool isPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.isSurrogate())
            continue;
        if (!c.isPrint() && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

QString leadingBlanks(const QString& line, int upTo)
{
    int end = 0;
    while (end < upTo && end < line.size() && (line.at(end) == QLatin1Char(' ') || line.at(end) == QLatin1Char('\t')))
        ++end;
    return line.left(end);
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

    m_caretBlink.setInterval(std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        updateCaretArea();
    });
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(0);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { guarded("highlighting", [this] { highlightSlice(); }); });
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] { guarded("scrolling", [this] { autoScrollStep(); }); });

    m_style.font = font();
    m_style.lineNumberFont = font();
    m_style.lineHeight = std::ceil(QFontMetricsF(font()).height());
    setController(controller);
}

CodeEditor::~CodeEditor()
{
    setFind(nullptr);
    detach();
}

void CodeEditor::guarded(const char* what, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        qWarning("code editor: %s failed: %s", what, error.what());
    }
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
    m_listenerId = m_controller->addListener([this] { guarded("update", [this] { onValueChanged(); }); });
    m_disposeListenerId = m_controller->addDisposeListener([this] { controllerGone(); });
    m_controller->setRevealHandler([this](CaretReveal how) { revealCaret(how); });
    m_shownLines = m_controller->value().lines;
    m_shownSelection = m_controller->selection();
    m_layout->reset(m_shownLines);
    m_lineCountDigits = digitsOf(m_controller->lineCount());
    applyLayoutOptions();
    scheduleHighlight();
}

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
    m_listenerId = 0;
    attach();
}

void CodeEditor::onValueChanged()
{
    const EditingValue& value = m_controller->value();
    const TextSelection before = m_shownSelection;
    if (value.lines != m_shownLines) {
        if (!m_layout->preeditText().isEmpty()) {
            m_layout->setPreedit({}, QString(), {});
            QGuiApplication::inputMethod()->reset();
        }
        const int oldCount = m_layout->lineCount();
        const CodeLayout::Changed changed = m_layout->update(value.lines);
        m_shownLines = value.lines;
        m_shownSelection = value.selection;
        const int digits = digitsOf(m_controller->lineCount());
        if (digits != m_lineCountDigits) {
            m_lineCountDigits = digits;
            applyLayoutOptions();
        }
        updateScrollBars();
        scheduleHighlight();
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
    m_findWasOpen = find && find->isOpen();
    if (m_find)
        m_findListener = m_find->addListener([this] { guarded("find", [this] { onFindChanged(); }); });
    viewport()->update();
}

void CodeEditor::forgetFind()
{
    m_find = nullptr;
    m_findListener = 0;
    viewport()->update();
}

void CodeEditor::onFindChanged()
{
    const bool open = m_find->isOpen();
    if (m_controller && open && !hasFocus()) {
        const int index = m_find->currentIndex();
        if (index >= 0 && index < m_find->matches().size()) {
            const LineRange& match = m_find->matches().at(index);
            m_controller->setSelection(TextSelection::range({match.line, match.start}, {match.line, match.end}));
            revealCaret(CaretReveal::centred);
        }
    }
    if (m_findWasOpen && !open)
        setFocus(Qt::OtherFocusReason);
    m_findWasOpen = open;
    viewport()->update();
}

void CodeEditor::setCommandHandler(Command command, CommandHandler handler)
{
    m_handlers[int(command)] = std::move(handler);
}

bool CodeEditor::runCommand(Command command)
{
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

qreal CodeEditor::numberColumnWidth() const
{
    const QFontMetricsF metrics(m_style.lineNumberFont);
    return std::ceil(metrics.horizontalAdvance(QLatin1Char('0')) * std::max(2, m_lineCountDigits));
}

qreal CodeEditor::gutterWidth() const
{
    if (!m_style.lineNumbers)
        return 0;
    return m_style.gutterBefore + numberColumnWidth() + m_style.gutterAfter + 1;
}

qreal CodeEditor::textLeft() const
{
    return gutterWidth() + m_style.padding.left() - horizontalScrollBar()->value();
}

qreal CodeEditor::wrapWidth() const
{
    return std::max<qreal>(20, viewport()->width() - gutterWidth() - m_style.padding.left() - m_style.padding.right());
}

qreal CodeEditor::contentY(int row) const
{
    return m_style.padding.top() + row * m_style.lineHeight;
}

int CodeEditor::rowAtY(qreal y) const
{
    const qreal content = y + verticalScrollBar()->value() - m_style.padding.top();
    return std::max(0, int(std::floor(content / m_style.lineHeight)));
}

qreal CodeEditor::lineTop(int line)
{
    line = std::clamp(line, 0, m_layout->lineCount());
    return contentY(m_layout->firstRow(line)) - verticalScrollBar()->value();
}

int CodeEditor::firstVisibleLine()
{
    return m_layout->lineAtRow(rowAtY(0));
}

int CodeEditor::lastVisibleLine()
{
    return m_layout->lineAtRow(rowAtY(viewport()->height()));
}

void CodeEditor::updateScrollBars()
{
    const qreal pitch = m_style.lineHeight;
    const qreal height = m_style.padding.top() + m_layout->totalRows() * pitch + m_style.padding.bottom();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(viewport()->height());
    vertical->setSingleStep(int(std::ceil(pitch)));
    vertical->setRange(0, std::max(0, int(std::ceil(height - viewport()->height()))));
    QScrollBar* horizontal = horizontalScrollBar();
    if (m_style.wrap) {
        horizontal->setRange(0, 0);
    } else {
        const qreal width = gutterWidth() + m_style.padding.left() + m_layout->maxWidth() + kCaretWidth +
                            m_style.padding.right();
        horizontal->setPageStep(viewport()->width());
        horizontal->setSingleStep(20);
        horizontal->setRange(0, std::max(0, int(std::ceil(width - viewport()->width()))));
    }
}

QRectF CodeEditor::caretRectIn(int line, int offset)
{
    const QTextLayout& layout = m_layout->layout(line);
    int position = m_layout->layoutPosition(line, offset);
    const TextPosition preeditAt = m_layout->preeditPosition();
    if (!m_layout->preeditText().isEmpty() && preeditAt.line == line && preeditAt.offset == offset)
        position = offset + m_preeditCursor;
    QTextLine row = layout.lineForTextPosition(position);
    if (!row.isValid())
        row = layout.lineAt(layout.lineCount() - 1);
    const qreal x = textLeft() + row.cursorToX(position);
    const qreal textHeight = row.ascent() + row.descent();
    const qreal top = lineTop(line) + row.lineNumber() * m_style.lineHeight + (m_style.lineHeight - textHeight) / 2;
    return QRectF(x - kCaretWidth / 2, top, kCaretWidth, textHeight);
}

QRectF CodeEditor::caretRect()
{
    if (!m_controller)
        return {};
    const TextSelection& selection = m_controller->selection();
    return caretRectIn(selection.extentLine, selection.extentOffset);
}

TextPosition CodeEditor::positionAt(QPointF point)
{
    if (!m_controller)
        return {};
    int row = rowAtY(point.y());
    int line = m_layout->lineAtRow(row);
    // Laying the line out may correct its row count; look again until it holds.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_layout->layout(line);
        const int found = m_layout->lineAtRow(row);
        if (found == line)
            break;
        line = found;
    }
    const QTextLayout& layout = m_layout->layout(line);
    const int rowInLine = std::clamp(row - m_layout->firstRow(line), 0, layout.lineCount() - 1);
    const QTextLine textLine = layout.lineAt(rowInLine);
    if (point.y() < contentY(0) - verticalScrollBar()->value() && line == 0)
        return {0, 0};
    const int position = textLine.xToCursor(point.x() - textLeft());
    return {line, m_layout->textOffset(line, position)};
}

void CodeEditor::revealCaret(CaretReveal how)
{
    if (!m_controller)
        return;
    updateScrollBars();
    const TextSelection& selection = m_controller->selection();
    const QRectF caret = caretRectIn(selection.extentLine, selection.extentOffset);
    const qreal pitch = m_style.lineHeight;
    const qreal rowTop = caret.top() - (pitch - caret.height()) / 2;
    const qreal viewHeight = viewport()->height();
    QScrollBar* vertical = verticalScrollBar();
    const bool inView = rowTop >= 0 && rowTop + pitch <= viewHeight;
    if (!inView) {
        const qreal contentTop = rowTop + vertical->value();
        qreal target;
        if (how == CaretReveal::centred)
            target = contentTop + pitch / 2 - viewHeight / 2;
        else if (rowTop < 0)
            target = contentTop;
        else
            target = contentTop + pitch - viewHeight;
        vertical->setValue(int(std::round(target)));
    }
    if (!m_style.wrap) {
        QScrollBar* horizontal = horizontalScrollBar();
        const qreal left = gutterWidth() + m_style.padding.left();
        const qreal right = viewport()->width() - m_style.padding.right();
        const qreal x = caret.center().x();
        if (x < left)
            horizontal->setValue(horizontal->value() - int(std::ceil(left - x)));
        else if (x > right)
            horizontal->setValue(horizontal->value() + int(std::ceil(x - right)));
    }
}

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
    const int rowsBefore = m_layout->totalRows();
    const int firstLine = m_layout->lineAtRow(rowAtY(area.top()));
    const qreal gutter = gutterWidth();
    const qreal left = textLeft();
    const TextSelection& selection = m_controller->selection();
    const TextPosition selStart = selection.start();
    const TextPosition selEnd = selection.end();
    const bool hasSelection = !selection.isCollapsed();
    const int lastGuess = m_layout->lineAtRow(rowAtY(area.bottom()));
    std::optional<LineRange> currentMatch;
    const QList<LineRange> matches = findRangesIn(firstLine, lastGuess + 64, currentMatch);
    const qreal spaceWidth = QFontMetricsF(m_style.font).horizontalAdvance(QLatin1Char(' '));

    painter.save();
    painter.setClipRect(QRectF(gutter, 0, viewport()->width() - gutter, viewport()->height()));
    qreal y = lineTop(firstLine);
    int line = firstLine;
    int lastLine = firstLine;
    auto fillRange = [&](const QTextLayout& layout, int line, qreal top, int from, int to, bool toLineEnd,
                         const QColor& color) {
        from = m_layout->layoutPosition(line, from);
        to = m_layout->layoutPosition(line, to);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            const int rowStart = row.textStart();
            const int rowEnd = rowStart + row.textLength();
            const bool lastRow = i == layout.lineCount() - 1;
            const int a = std::max(from, rowStart);
            const int b = std::min(to, rowEnd);
            if (a > b || (a == b && !(toLineEnd && lastRow && b == to)))
                continue;
            qreal x1 = row.cursorToX(a);
            qreal x2 = row.cursorToX(b);
            if (toLineEnd && lastRow)
                x2 += spaceWidth / 2;
            painter.fillRect(QRectF(left + std::min(x1, x2), top + i * pitch, std::abs(x2 - x1), pitch), color);
        }
    };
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
        y += m_layout->rows(line) * pitch;
    }
    if (m_style.divider) {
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
    applyLayoutOptions();
}

void CodeEditor::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool CodeEditor::event(QEvent* event)
{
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
    updateCaretArea();
}

void CodeEditor::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_caretBlink.stop();
    m_caretVisible = false;
    viewport()->update();
}

bool CodeEditor::isWindowKey(const QKeyEvent* event) const
{
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | event->key());
    return m_windowKeys.contains(pressed);
}

bool CodeEditor::isHandledShortcut(QKeyEvent* event) const
{
    if (isWindowKey(event))
        return false;
    static const QKeySequence::StandardKey handled[] = {
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Find, QKeySequence::Copy, QKeySequence::Cut,
        QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine, QKeySequence::SelectPreviousLine, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectNextPage, QKeySequence::SelectPreviousPage, QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
    };
    for (const QKeySequence::StandardKey key : handled) {
        if (event->matches(key))
            return true;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return mods == Qt::NoModifier;
    default:
        break;
    }
    return mods == Qt::NoModifier && isPrintable(event->text());
}

void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    guarded("key", [&] { handled = handleKey(event); });
    if (handled)
        event->accept();
    else
        event->ignore();
}

bool CodeEditor::handleKey(QKeyEvent* event)
{
    if (isWindowKey(event))
        return false;
    if (event->matches(QKeySequence::Undo))
        return runCommand(Command::undo), true;
    if (event->matches(QKeySequence::Redo))
        return runCommand(Command::redo), true;
    if (event->matches(QKeySequence::Find))
        return runCommand(Command::find), true;
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        return runCommand(Command::escape);
    if (!m_controller)
        return false;

    struct MoveKey {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move where;
    };
    static const MoveKey moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::right},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::left},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::wordRight},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::wordLeft},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::up},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::rowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::rowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::documentStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::documentEnd},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::pageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::pageUp},
    };
    for (const MoveKey& key : moves) {
        if (event->matches(key.move)) {
            moveCaret(key.where, false);
            return true;
        }
        if (event->matches(key.select)) {
            moveCaret(key.where, true);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll))
        return selectAll(), true;
    if (event->matches(QKeySequence::Copy))
        return copy(), true;
    if (event->matches(QKeySequence::Cut))
        return cut(), true;
    if (event->matches(QKeySequence::Paste))
        return paste(), true;
    if (event->matches(QKeySequence::DeleteStartOfWord))
        return deleteBackward(true), true;
    if (event->matches(QKeySequence::DeleteEndOfWord))
        return deleteForward(true), true;
    if (event->matches(QKeySequence::Delete))
        return deleteForward(false), true;

    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace:
        deleteBackward(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        newLine();
        return true;
    case Qt::Key_Tab:
        return runCommand(event->modifiers() & Qt::ShiftModifier ? Command::outdent : Command::indent);
    case Qt::Key_Backtab:
        return runCommand(Command::outdent);
    default:
        break;
    }
    if (isPrintable(event->text())) {
        insertTyped(event->text());
        return true;
    }
    return false;
}

// Caret movement --------------------------------------------------------------------------------------

void CodeEditor::setSelection(const TextSelection& selection)
{
    m_controller->setSelection(selection);
    revealCaret();
}

void CodeEditor::setCaret(TextPosition position, bool extend)
{
    const TextSelection& current = m_controller->selection();
    setSelection(extend ? TextSelection::range(current.base(), position)
                        : TextSelection::collapsed(position.line, position.offset));
}

void CodeEditor::moveCaret(Move move, bool extend)
{
    const TextSelection selection = m_controller->selection();
    const bool vertical = move == Move::up || move == Move::down || move == Move::pageUp || move == Move::pageDown;
    if (!extend && !selection.isCollapsed() && (move == Move::left || move == Move::right)) {
        const TextPosition to = move == Move::left ? selection.start() : selection.end();
        m_goalX.reset();
        setCaret(to, false);
        return;
    }
    if (vertical && !m_goalX)
        m_goalX = caretRectIn(selection.extentLine, selection.extentOffset).center().x() - textLeft();
    const std::optional<qreal> goal = m_goalX;
    const TextPosition to = moved(selection.extent(), move);
    setCaret(to, extend);
    m_goalX = vertical ? goal : std::nullopt;
}

TextPosition CodeEditor::moved(TextPosition from, Move move)
{
    const QStringList& lines = m_controller->lines();
    const int last = int(lines.size()) - 1;
    const int length = int(lines.at(from.line).size());
    const qreal pitch = m_style.lineHeight;
    switch (move) {
    case Move::left:
    case Move::wordLeft:
        if (from.offset == 0)
            return from.line > 0 ? TextPosition{from.line - 1, int(lines.at(from.line - 1).size())} : from;
        return {from.line, m_layout->layout(from.line).previousCursorPosition(
                               from.offset, move == Move::left ? QTextLayout::SkipCharacters : QTextLayout::SkipWords)};
    case Move::right:
    case Move::wordRight:
        if (from.offset >= length)
            return from.line < last ? TextPosition{from.line + 1, 0} : from;
        return {from.line, m_layout->layout(from.line).nextCursorPosition(
                               from.offset, move == Move::right ? QTextLayout::SkipCharacters : QTextLayout::SkipWords)};
    case Move::rowStart:
    case Move::rowEnd: {
        const QTextLayout& layout = m_layout->layout(from.line);
        const QTextLine row = layout.lineForTextPosition(from.offset);
        if (!row.isValid())
            return from;
        if (move == Move::rowStart)
            return {from.line, row.textStart()};
        int end = row.textStart() + row.textLength();
        if (row.lineNumber() < layout.lineCount() - 1 && end > row.textStart())
            --end; // stay on this row rather than at the start of the next one
        return {from.line, std::min(end, length)};
    }
    case Move::documentStart:
        return {0, 0};
    case Move::documentEnd:
        return {last, int(lines.at(last).size())};
    case Move::up:
    case Move::down:
    case Move::pageUp:
    case Move::pageDown: {
        const QRectF caret = caretRectIn(from.line, from.offset);
        const qreal rowCentre = caret.center().y();
        qreal step = pitch;
        if (move == Move::pageUp || move == Move::pageDown)
            step = std::max(pitch, std::floor(viewport()->height() / pitch - 1) * pitch);
        const bool up = move == Move::up || move == Move::pageUp;
        const qreal target = rowCentre + (up ? -step : step);
        if (up && from.line == 0 && m_layout->layout(0).lineForTextPosition(from.offset).lineNumber() == 0)
            return {0, 0};
        const int totalRows = m_layout->totalRows();
        const qreal bottom = contentY(totalRows) - verticalScrollBar()->value();
        if (!up && target >= bottom)
            return {last, int(lines.at(last).size())};
        if (move == Move::pageUp || move == Move::pageDown)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(up ? -step : step));
        const qreal shifted = move == Move::pageUp || move == Move::pageDown ? rowCentre : target;
        return positionAt(QPointF(textLeft() + m_goalX.value_or(0), shifted));
    }
    }
    return from;
}

// Editing ---------------------------------------------------------------------------------------------

void CodeEditor::replace(TextPosition start, TextPosition end, const QString& text)
{
    m_controller->replaceRange(start, end, text);
    revealCaret();
}

void CodeEditor::insertTyped(const QString& text)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    replace(selection.start(), selection.end(), text);
}

void CodeEditor::newLine()
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    const TextPosition start = selection.start();
    const QString indent = leadingBlanks(m_controller->lines().at(start.line), start.offset);
    replace(start, selection.end(), QLatin1Char('\n') + indent);
}

void CodeEditor::deleteBackward(bool word)
{
    deleteAt(false, word);
}

void CodeEditor::deleteForward(bool word)
{
    deleteAt(true, word);
}

void CodeEditor::deleteAt(bool forward, bool word)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    if (!selection.isCollapsed()) {
        replace(selection.start(), selection.end(), QString());
        return;
    }
    const TextPosition from = selection.extent();
    const TextPosition to = moved(from, forward ? (word ? Move::wordRight : Move::right)
                                                : (word ? Move::wordLeft : Move::left));
    if (to != from)
        replace(std::min(from, to), std::max(from, to), QString());
}

void CodeEditor::indentOrInsertTab(bool backward)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    if (backward) {
        m_controller->outdent();
    } else if (selection.start().line != selection.end().line) {
        m_controller->indent();
    } else {
        const int unit = std::max(1, m_controller->indentSize());
        const int column = selection.start().offset;
        replace(selection.start(), selection.end(), QString(unit - column % unit, QLatin1Char(' ')));
        return;
    }
    revealCaret();
}

void CodeEditor::copy()
{
    if (!m_controller || m_controller->selection().isCollapsed())
        return;
    QGuiApplication::clipboard()->setText(m_controller->selectedText());
}

void CodeEditor::cut()
{
    if (!m_controller || m_controller->selection().isCollapsed())
        return;
    copy();
    if (!m_readOnly)
        replace(m_controller->selection().start(), m_controller->selection().end(), QString());
}

void CodeEditor::paste()
{
    if (!m_controller || m_readOnly)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    const TextSelection& selection = m_controller->selection();
    replace(selection.start(), selection.end(), text);
}

void CodeEditor::selectAll()
{
    if (!m_controller)
        return;
    const int last = m_controller->lineCount() - 1;
    m_controller->setSelection(TextSelection::range({0, 0}, {last, int(m_controller->lines().at(last).size())}));
}

void CodeEditor::selectWordAt(TextPosition position)
{
    const QString& text = m_controller->lines().at(position.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(std::clamp(position.offset, 0, int(text.size())));
    int start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                    ? finder.position()
                    : finder.toPreviousBoundary();
    finder.setPosition(std::max(0, start));
    int end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(text.size());
    m_controller->setSelection(TextSelection::range({position.line, start}, {position.line, end}));
}

void CodeEditor::selectLineAt(TextPosition position)
{
    const int last = m_controller->lineCount() - 1;
    const TextPosition end = position.line < last ? TextPosition{position.line + 1, 0}
                                                  : TextPosition{last, int(m_controller->lines().at(last).size())};
    m_controller->setSelection(TextSelection::range({position.line, 0}, end));
}

// Mouse -----------------------------------------------------------------------------------------------

void CodeEditor::mousePressEvent(QMouseEvent* event)
{
    if (!m_controller || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    guarded("mouse", [&] {
        setFocus(Qt::MouseFocusReason);
        const QPoint point = event->pos();
        const bool quick = m_lastClick.isValid() && m_lastClick.elapsed() < QApplication::doubleClickInterval() &&
                           (point - m_lastClickPoint).manhattanLength() <= QApplication::startDragDistance();
        m_clickCount = quick ? m_clickCount % 3 + 1 : 1;
        m_lastClick.start();
        m_lastClickPoint = point;
        const TextPosition position = positionAt(point);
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

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CodeEditor::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(event->pos().x() < gutterWidth() ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    guarded("mouse", [&] {
        m_lastMouse = event->pos();
        const TextSelection& selection = m_controller->selection();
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

void CodeEditor::autoScrollStep()
{
    if (!m_dragging || !m_controller) {
        m_autoScroll.stop();
        return;
    }
    const int y = m_lastMouse.y();
    const int delta = y < 0 ? y : y - viewport()->height();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + std::clamp(delta, -int(4 * m_style.lineHeight),
                                                                            int(4 * m_style.lineHeight)));
    const TextSelection& selection = m_controller->selection();
    m_controller->setSelection(TextSelection::range(selection.base(), positionAt(m_lastMouse)));
}

// Input methods ---------------------------------------------------------------------------------------

void CodeEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_controller || m_readOnly) {
        event->ignore();
        return;
    }
    guarded("input method", [&] {
        const TextSelection selection = m_controller->selection();
        TextPosition start = selection.start();
        TextPosition end = selection.end();
        m_layout->setPreedit({}, QString(), {});
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            if (selection.isCollapsed() && (event->replacementStart() != 0 || event->replacementLength() > 0)) {
                const int length = int(m_controller->lines().at(start.line).size());
                const int from = std::clamp(start.offset + event->replacementStart(), 0, length);
                const int to = std::clamp(from + event->replacementLength(), from, length);
                start = {start.line, from};
                end = {start.line, to};
            }
            m_controller->replaceRange(start, end, event->commitString());
            start = m_controller->selection().start();
        }
        QVector<QTextLayout::FormatRange> formats;
        m_preeditCursor = int(event->preeditString().size());
        bool underlined = false;
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                m_preeditCursor = attribute.start;
            } else if (attribute.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
                if (format.isValid()) {
                    formats.append({attribute.start, attribute.length, format});
                    underlined = underlined || format.fontUnderline();
                }
            }
        }
        const QString preedit = event->preeditString();
        if (!preedit.isEmpty() && !underlined) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({0, int(preedit.size()), underline});
        }
        m_layout->setPreedit(start, preedit, formats);
        viewport()->update();
        revealCaret();
    });
    event->accept();
}

QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<CodeEditor*>(this);
    if (!m_controller)
        return QAbstractScrollArea::inputMethodQuery(query);
    const TextSelection& selection = m_controller->selection();
    const QString& line = m_controller->lines().at(selection.extentLine);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return self->caretRect().translated(viewport()->pos()).toAlignedRect();
    case Qt::ImFont:
        return m_style.font;
    case Qt::ImCursorPosition:
        return selection.extentOffset;
    case Qt::ImAnchorPosition:
        return selection.baseLine == selection.extentLine ? selection.baseOffset : selection.extentOffset;
    case Qt::ImSurroundingText:
        return line;
    case Qt::ImCurrentSelection:
        return m_controller->selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

QString CodeEditor::preeditText() const
{
    return m_layout->preeditText();
}

int CodeEditor::laidOutLines() const
{
    return m_layout->laidOutCount();
}

} // namespace velumo::kit::codeedit
