/*
 * Shows two floating copy buttons over a rich-text editor, placed and hidden by the pointer events
 * of its viewport. The event filter hands moves to onMove, which looks up the code block and the
 * inline code run under the pointer, stores the text with the matching button and moves that
 * button into place. A click then copies the stored text without another lookup. Both buttons have
 * a timer of their own that ends the "Copied" label, while m_hideTimer serves the inline button
 * alone and gives the pointer time to travel from the run to the button.
 */
#include "ui/wysiwyg/code_copy.h"

#include "kit/richtext/view/editor_widget.h"
#include "l10n/l.h"
#include "ui/theme/palette.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

namespace velumo {

namespace rt = kit::richtext;

namespace {

constexpr int kCopiedMs = 1500;
constexpr int kHideMs = 300;
const QString kCodeType = QStringLiteral("velumo_code");

} // namespace

std::optional<InlineCodeRange> inlineCodeRangeAt(const rt::Delta& text, int offset)
{
    const std::vector<rt::TextInsert>& runs = text.inserts();
    const auto isCode = [&](std::size_t i) { return runs[i].attributes.value(QStringLiteral("code")).isTrue(); };
    int start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int end = start + int(runs[i].text.size());
        // The range is half-open: an offset on the border of two runs belongs to the later one,
        // and an empty run matches nothing. With the runs "ab" plain, "cd" code and "ef" bold
        // code, offset 3 finds the second run (2 to 4), and the loops below widen it to 2 to 6
        // with the text "cdef".
        if (start <= offset && offset < end) {
            if (!isCode(i))
                return std::nullopt;
            std::size_t first = i;
            std::size_t last = i;
            int from = start;
            int to = end;
            // Other marks split one stretch of code into several runs, so code neighbours on both
            // sides are taken in. The index moves before the run's length is read, so it ends on
            // the last run joined.
            while (first > 0 && isCode(first - 1))
                from -= int(runs[--first].text.size());
            while (last + 1 < runs.size() && isCode(last + 1))
                to += int(runs[++last].text.size());
            QString joined;
            for (std::size_t k = first; k <= last; ++k)
                joined += runs[k].text;
            return InlineCodeRange{from, to, joined};
        }
        start = end;
    }
    return std::nullopt;
}

CodeCopyLayer::CodeCopyLayer(rt::EditorWidget* editor) : QObject(editor), m_editor(editor)
{
    QWidget* viewport = editor->viewport();
    // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
    // show nothing.
    viewport->setMouseTracking(true);
    viewport->installEventFilter(this);
    for (Button* button : {&m_block, &m_inline}) {
        button->button = new QToolButton(viewport);
        button->button->setObjectName(button == &m_block ? QStringLiteral("codeCopy") : QStringLiteral("inlineCodeCopy"));
        button->button->setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus from the editor.
        button->button->setFocusPolicy(Qt::NoFocus);
        button->button->hide();
        button->copiedTimer.setSingleShot(true);
        button->copiedTimer.setInterval(kCopiedMs);
        connect(&button->copiedTimer, &QTimer::timeout, this, [this, button] {
            button->copied = false;
            setLabel(*button);
            // The block button may have stayed only for its "Copied" label after the pointer left
            // the block; it goes now. The inline button is left to m_hideTimer.
            if (button == &m_block && !m_overCodeBlock)
                button->button->hide();
        });
        connect(button->button, &QToolButton::clicked, this, [this, button] { copy(*button); });
    }
    // Only the inline button hides after a delay, so only its own enter and leave events are
    // needed.
    m_inline.button->installEventFilter(this);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // If the pointer has reached the button by now, it stays; leaving the button starts the
        // timer again.
        if (!m_inline.button->underMouse())
            m_inline.button->hide();
    });
    // The buttons sit at fixed viewport positions, so scrolled text would move away from under
    // them.
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_inline.button->hide();
        m_block.button->hide();
    });
    restyle();
}

void CodeCopyLayer::restyle()
{
    if (!m_editor)
        return;
    const PalettePtr palette = Palette::of(m_editor);
    const QString sheet = QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                                         " padding: 3px 6px; font-size: 11px; }")
                              .arg(palette->raised.name(), palette->textSecondary.name(), palette->line.name());
    for (Button* button : {&m_block, &m_inline}) {
        // The sheet comes before the label, since its padding and font size decide the width that
        // setLabel measures.
        button->button->setStyleSheet(sheet);
        setLabel(*button);
    }
}

void CodeCopyLayer::setLabel(Button& button)
{
    const L& texts = L::of(*button.button);
    // Both buttons are placed by their right edge: a longer label grows to the left.
    const int right = button.button->x() + button.button->width();
    button.button->setText(button.copied ? texts.wysiwygCopied() : texts.wysiwygCopy());
    button.button->adjustSize();
    // At x = 100 and 40 wide, the right edge is 140; a label that makes the button 52 wide moves
    // it to x = 88.
    button.button->move(right - button.button->width(), button.button->y());
}

bool CodeCopyLayer::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons are looked at only for these events: a button being destroyed still sends others (its
    // parent's child removed) while its pointer is no longer a button's.
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseMove)
        return false;
    if (m_block.button.isNull() || m_inline.button.isNull())
        return false;
    if (watched == m_inline.button) {
        if (type == QEvent::Enter)
            m_hideTimer.stop();
        else if (type == QEvent::Leave)
            scheduleHide();
        // The filter returns false here and below, so the button and the editor still handle their
        // own events.
        return false;
    }
    switch (type) {
    case QEvent::MouseMove:
        onMove(static_cast<QMouseEvent*>(event)->pos());
        break;
    case QEvent::Leave:
        // Cleared before the checks, so that a button kept for its "Copied" label is hidden when
        // copiedTimer runs out.
        m_overCodeBlock = false;
        if (!m_block.copied && !m_block.button->underMouse())
            m_block.button->hide();
        scheduleHide();
        break;
    default:
        break;
    }
    return false;
}

void CodeCopyLayer::onMove(QPoint point)
{
    if (!m_editor)
        return;
    showBlockButton(point);
    showInlineButton(point);
}

void CodeCopyLayer::showBlockButton(QPoint point)
{
    const rt::Node* node = m_editor->blockAt(point);
    m_overCodeBlock = node && node->type() == kCodeType;
    if (!m_overCodeBlock) {
        if (!m_block.copied && !m_block.button->underMouse())
            m_block.button->hide();
        return;
    }
    // Only the first line's top places the button: a long block is not laid out whole for it.
    const QList<QRectF> rects = m_editor->rangeRects(rt::Selection::collapsed({node->path(), 0}));
    if (rects.isEmpty())
        return;
    // The box reaches 12 right of and 10 above its text; the button sits 4 inside its corner.
    const qreal right = m_editor->viewport()->width() - m_editor->editorStyle().padding.right();
    const qreal top = rects.first().top() - 10;
    m_block.text = node->delta().plainText();
    QToolButton* button = m_block.button;
    // In a viewport 800 wide with a right padding of 40, a button 50 wide goes to x = 800 − 40 − 4
    // − 50 = 706; a first line at y = 100 puts it at y = 94.
    button->move(int(right - 4 - button->width()), int(top + 4));
    button->show();
    button->raise();
}

void CodeCopyLayer::showInlineButton(QPoint point)
{
    const auto position = m_editor->positionAt(point);
    const rt::Node* node = position ? m_editor->state().document().nodeAt(position->path) : nullptr;
    if (node && node->hasDelta() && node->type() != kCodeType) {
        const rt::Delta delta = node->delta();
        // Over the last character of a run the position can already be the offset after it, which
        // lies outside the half-open range, so the offset before is tried too.
        for (const int offset : {position->offset, position->offset - 1}) {
            if (offset < 0)
                continue;
            const auto range = inlineCodeRangeAt(delta, offset);
            if (!range)
                continue;
            const QList<QRectF> rects = m_editor->rangeRects(rt::Selection::single(position->path, range->start, range->end));
            if (rects.isEmpty())
                continue;
            for (const QRectF& rect : rects) {
                // An offset does not prove that the pointer is on the run, so one of the run's
                // rectangles, widened by 2 on each side, must contain it. A wrapped run has
                // several.
                if (!rect.adjusted(-2, -2, 2, 2).contains(point))
                    continue;
                m_hideTimer.stop();
                const QRectF first = rects.first();
                // Moving along the same run changes nothing, which also keeps a "Copied" label
                // until its timer ends.
                if (first == m_inlineRect && range->text == m_inline.text && m_inline.button->isVisible())
                    return;
                m_inlineRect = first;
                m_inline.text = range->text;
                m_inline.copied = false;
                // A timer still running for the previous run has no label left to end on this one.
                m_inline.copiedTimer.stop();
                setLabel(m_inline);
                QToolButton* button = m_inline.button;
                // The right edge of the button meets the right edge of the run's first rectangle,
                // but lies no further left than 64. With that edge at 200, a button 50 wide goes
                // to x = 150; with it at 30, to x = 14.
                const qreal left = std::max<qreal>(0, first.right() - 64);
                const qreal top = std::max<qreal>(0, first.top() - 26);
                button->move(int(left + 64 - button->width()), int(top));
                button->show();
                button->raise();
                return;
            }
        }
    }
    if (m_inline.button->isVisible() && !m_inline.button->underMouse())
        scheduleHide();
}

void CodeCopyLayer::scheduleHide()
{
    // Starting a running timer restarts it, so the delay counts from the latest call.
    m_hideTimer.start();
}

void CodeCopyLayer::copy(Button& button)
{
    QGuiApplication::clipboard()->setText(button.text);
    button.copied = true;
    setLabel(button);
    // A second click while "Copied" shows gives the label its full time again.
    button.copiedTimer.start();
}

} // namespace velumo
