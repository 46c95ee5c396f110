/*
 * Loads a page, paints it, and turns mouse, wheel and key input into selection, sideways code
 * scrolling and link actions. setMarkdown numbers each load and parses short bodies at once, long
 * ones through loadInBackground; a result that is still the newest goes to apply(), which replaces
 * the chunks and resets what pointed into them. The selection is the pair anchor and focus, set by
 * a press, moved by a drag and read back in paint(). Positions and drags store chunk and block
 * indexes, so they hold only for the current chunk list.
 */
#include "ui/reading/reading_view_p.h"

#include "kit/async/spawn.h"
#include "kit/guarded.h"
#include "l10n/l.h"
#include "markdown/front_matter.h"
#include "markdown/style_syntax.h"
#include "markdown/tags.h"
#include "ui/reading/reading_parse.h"
#include "ui/widgets/scroll_bars.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace velumo {

namespace md = kit::markdown;

namespace {

const char* const kOwner = "reading view";

// The view owns d, so d may be used after the await only once view is known to be alive. The front
// matter is taken by value and therefore lives in the coroutine's frame while the parse runs.
QCoro::Task<> loadInBackground(QPointer<ReadingView> view, ReadingViewPrivate* d, int load, Frontmatter frontMatter)
{
    md::NodeList nodes = co_await parseMarkdownAsync(frontMatter.body);
    if (!view)
        co_return;
    // If text A starts load 1 and text B load 2 before A is parsed, A comes back with 1 against a
    // counter of 2 and is dropped, in whichever order the two finish.
    const bool current = d->loadCounter == load;
    if (current)
        d->apply(frontMatter, std::move(nodes));
    Q_EMIT view->loadFinished(current);
}

} // namespace

// Swaps in a parsed page. The old selection and code drag are cleared along with the chunks
// because their indexes would otherwise point into the new list, possibly past its end.
void ReadingViewPrivate::apply(const Frontmatter& frontMatter, md::NodeList nodes)
{
    tags = readingTags(frontMatter.tags, extractInlineTags(frontMatter.body));
    styleTags = collectStyleTags(nodes);
    chunks.clear();
    for (md::NodeList& part : chunkNodes(nodes, chunkSize))
        chunks.push_back(ReadingChunk{std::move(part)});
    anchor.reset();
    focus.reset();
    codeDrag.reset();
    loaded = true;
    tagRow.reset();
    // No real width equals -1, so a width left over from the old page cannot be taken for the new
    // one's.
    builtWidth = -1;
    // If the old page was scrolled, this already runs relayout() through scrollContentsBy, so all
    // the state above must be in place first. The explicit call afterwards covers a bar that stood
    // at 0 and sends no change.
    q->verticalScrollBar()->setValue(0);
    relayout();
}

void ReadingViewPrivate::paint(QPainter& painter, const QRect& area)
{
    ensureStyle();
    const Palette& colors = style.colors();
    painter.fillRect(area, colors.paper);
    QColor selection = colors.accent;
    selection.setAlphaF(0.3);
    // Draws one document with its share of the selection. origin and clip are in viewport
    // coordinates; the painter is moved to origin, so the clip is shifted back by it. An origin of
    // (40, 100) turns a clip starting at (40, 100) into one starting at (0, 0), and a code block
    // scrolled by 30 into one starting 30 further right.
    auto drawDocument = [&](const TextPos& pos, QTextDocument* document, const QPointF& origin, const QRectF& clip) {
        painter.save();
        painter.translate(origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = q->palette();
        context.palette.setColor(QPalette::Text, colors.text);
        context.clip = clip.translated(-origin);
        if (const auto range = selectedRange(pos, document)) {
            QAbstractTextDocumentLayout::Selection selected;
            selected.cursor = QTextCursor(document);
            selected.cursor.setPosition(range->first);
            selected.cursor.setPosition(range->second, QTextCursor::KeepAnchor);
            selected.format.setBackground(selection);
            context.selections.append(selected);
        }
        // List markers stand in the margin left of the block.
        paintReadingMarkers(painter, *document, context.clip);
        // Set only after the markers are drawn, as they lie left of this clip and would be cut
        // away.
        painter.setClipRect(context.clip);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    };
    if (tagRow && tagRowRect().intersects(area))
        drawDocument(TextPos{}, tagRow.get(), tagRowRect().topLeft(), QRectF(area));
    for (int c = 0; c < int(chunks.size()); ++c) {
        const ReadingChunk& chunk = chunks[size_t(c)];
        // chunk.top counts from the top of the page; taking off the scroll position gives viewport
        // coordinates, the same as area.
        const QRectF chunkRect(0, chunk.top - scrollY(), q->viewport()->width(), chunk.height);
        if (!chunk.built || !chunkRect.intersects(area))
            continue;
        for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
            const ReadingBlock& block = chunk.build.blocks[size_t(b)];
            const QRectF rect = blockRect(chunk, b);
            if (!rect.intersects(area))
                continue;
            switch (block.kind) {
            case ReadingBlock::Kind::rule:
                painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), colors.line);
                break;
            case ReadingBlock::Kind::text:
                if (block.quote)
                    painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), colors.line);
                drawDocument(TextPos{c, b, 0}, block.document.get(), documentOrigin(block, rect), rect);
                break;
            case ReadingBlock::Kind::code: {
                // The frame stays 4 pixels inside the block's rectangle above and below. The extra
                // half pixel centres the 1-pixel pen on a pixel row: a 600 × 100 block gets a 599
                // × 91 box.
                const QRectF box = rect.adjusted(0.5, 4.5, -0.5, -4.5);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(colors.line, 1));
                painter.setBrush(colors.paper);
                painter.drawRoundedRect(box, 6, 6);
                painter.restore();
                // One pixel further in than the frame's outer edge, so that scrolled code is
                // clipped before it can paint over the line.
                const QRectF inner = rect.adjusted(1, 4 + 1, -1, -4 - 1);
                drawDocument(TextPos{c, b, 0}, block.document.get(), documentOrigin(block, rect), inner);
                // The bar appears only when the code is wider than its viewport, which also keeps
                // the division by range below from being one by zero.
                if (const qreal range = maxScrollX(block); range > 0) {
                    const qreal track = inner.width() - 16;
                    // The thumb's share of the track is the visible share of the code, but at
                    // least 24 pixels so it can be grabbed. A track of 600 with 600 of 1200 pixels
                    // visible gives a thumb of 300; scrolled halfway, it starts 150 pixels along
                    // the track.
                    const qreal thumb = std::max<qreal>(24, track * block.codeViewport(rect.width()) / block.codeWidth);
                    const qreal x = inner.left() + 8 + (track - thumb) * block.scrollX / range;
                    QColor color = colors.muted;
                    color.setAlphaF(0.5);
                    painter.save();
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(color);
                    painter.drawRoundedRect(QRectF(x, inner.bottom() - 8, thumb, 4), 2, 2);
                    painter.restore();
                }
                break;
            }
            }
        }
    }
}

ReadingView::ReadingView(ReadingContext context, QWidget* parent, int chunkSize)
    : QAbstractScrollArea(parent), d(std::make_unique<ReadingViewPrivate>(this, std::move(context), chunkSize))
{
    setObjectName(QStringLiteral("readingView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change over links.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    themeScrollBars(this);
    // A static initialiser runs once per process, so the factory is installed a single time
    // however many views are made.
    static const bool accessible = [] {
        QAccessible::installFactory(readingAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
}

// Defined here because unique_ptr needs the complete ReadingViewPrivate to delete it, and the
// header only declares that class.
ReadingView::~ReadingView() = default;

const ReadingContext& ReadingView::context() const
{
    return d->context;
}

const QString& ReadingView::markdown() const
{
    return d->markdown;
}

// For a short body loadFinished is emitted before this returns, so a caller that waits for it must
// connect first.
void ReadingView::setMarkdown(const QString& markdown)
{
    d->markdown = markdown;
    // Raised for short texts too: one shown at once must still outdate a long text that is being
    // parsed.
    const int load = ++d->loadCounter;
    Frontmatter frontMatter = splitFrontmatter(markdown);
    // Measured without the front matter, so a long header alone does not start a worker.
    if (!parsesInWorker(frontMatter.body)) {
        d->apply(frontMatter, parseMarkdown(frontMatter.body));
        Q_EMIT loadFinished(true);
        return;
    }
    kit::spawn(loadInBackground(QPointer<ReadingView>(this), d.get(), load, std::move(frontMatter)));
}

bool ReadingView::isLoaded() const
{
    return d->loaded;
}

QStringList ReadingView::tags() const
{
    return d->tags;
}

std::vector<int> ReadingView::chunkSizes() const
{
    std::vector<int> sizes;
    for (const ReadingChunk& chunk : d->chunks)
        sizes.push_back(int(chunk.nodes.size()));
    return sizes;
}

std::vector<bool> ReadingView::builtChunks() const
{
    std::vector<bool> built;
    for (const ReadingChunk& chunk : d->chunks)
        built.push_back(chunk.built);
    return built;
}

bool ReadingView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        // The theme or language changed: build the shown chunks again, once per event-loop turn.
        if (!d->restylePending) {
            d->restylePending = true;
            // Queued with the view as context object: Qt discards the call if the view is
            // destroyed before it runs.
            QMetaObject::invokeMethod(this, [this] { d->restyle(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

bool ReadingView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = d->toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ReadingView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    d->paint(painter, event->rect());
}

void ReadingView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->relayout();
}

// The offsets are not needed, since paint() works out each position from the current scroll value.
void ReadingView::scrollContentsBy(int, int)
{
    d->relayout();
}

void ReadingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF point = event->pos();
    d->pressPoint = event->pos();
    // The bar is tested before text and links, so grabbing it leaves the selection as it is.
    if (const auto code = d->codeAt(point); code && code->onBar) {
        const ReadingBlock& block = d->chunks[size_t(code->chunk)].build.blocks[size_t(code->block)];
        d->codeDrag = ReadingViewPrivate::CodeDrag{code->chunk, code->block, point.x(), block.scrollX};
        return;
    }
    // Kept until the release, which runs the action only if the pointer is then still over the
    // same one.
    d->pressedAction = d->anchorAt(point);
    // Shift keeps the anchor and moves just the other end, extending the present selection.
    if (event->modifiers() & Qt::ShiftModifier && d->anchor) {
        d->focus = d->posAt(point);
    } else {
        // Both ends start at the same place, an empty range that a drag then widens. Where posAt
        // finds no position, both become empty.
        d->anchor = d->posAt(point);
        d->focus = d->anchor;
    }
    d->selecting = true;
    viewport()->update();
}

void ReadingView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->pos();
    if (d->codeDrag) {
        ReadingBlock& block = d->chunks[size_t(d->codeDrag->chunk)].build.blocks[size_t(d->codeDrag->block)];
        const qreal range = d->maxScrollX(block);
        // The same geometry as in paint(): 2 for the frame's two sides and 16 for the 8 pixels
        // left free at each end of the track.
        const qreal track = std::max<qreal>(1, d->contentWidth() - 2 - 16);
        const qreal thumb = std::max<qreal>(24, track * block.codeViewport(d->contentWidth()) / std::max<qreal>(1, block.codeWidth));
        // Code pixels per pointer pixel. With a track of 600, a thumb of 300 and a range of 600
        // this is 2, so a drag of 10 pixels scrolls by 20. The lower bound of 1 avoids dividing by
        // zero when the thumb fills the track.
        const qreal perPixel = range / std::max<qreal>(1, track - thumb);
        // Reckoned from the start of the drag, not from the last move, so the thumb meets the
        // pointer again after it was pulled past an end.
        block.scrollX = std::clamp(d->codeDrag->startScroll + (point.x() - d->codeDrag->startX) * perPixel, 0.0, range);
        viewport()->update();
        return;
    }
    // Dragging past an edge scrolls by the distance beyond it: at y = -12 the page moves up by 12.
    // This comes before posAt, so that the focus is found in the page as it now stands.
    if (d->selecting) {
        if (point.y() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(point.y()));
        else if (point.y() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(point.y() - viewport()->height()));
        if (const auto pos = d->posAt(point))
            d->focus = pos;
        viewport()->update();
        return;
    }
    const auto code = d->codeAt(point);
    viewport()->setCursor(!d->anchorAt(point).isEmpty() ? Qt::PointingHandCursor
                          : code && code->onBar        ? Qt::ArrowCursor
                                                       : Qt::IBeamCursor);
}

void ReadingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPointF point = event->pos();
    if (d->selecting && d->anchor) {
        if (const auto pos = d->posAt(point))
            d->focus = pos;
        viewport()->update();
    }
    d->selecting = false;
    if (d->codeDrag) {
        d->codeDrag.reset();
        return;
    }
    // Less movement than the platform's drag distance counts as a click; anything longer was a
    // selection and must not follow a link.
    const bool click = (event->pos() - d->pressPoint).manhattanLength() < QApplication::startDragDistance();
    if (!click || d->pressedAction.isEmpty() || d->anchorAt(point) != d->pressedAction)
        return;
    // The press had put an empty selection at the link; following it leaves none.
    d->anchor.reset();
    d->focus.reset();
    // Looked up now, while the point still matches the layout, although it runs later.
    if (std::function<void()> action = d->actionOf(point, d->pressedAction)) {
        // Run after this event: the action may replace or close the view.
        QMetaObject::invokeMethod(
            this, [action = std::move(action)] { kit::runGuarded(kOwner, "a link action", action); },
            Qt::QueuedConnection);
    }
    viewport()->update();
}

void ReadingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click selects the word under the pointer.
    const std::optional<TextPos> pos = d->posAt(event->pos());
    if (event->button() != Qt::LeftButton || !pos)
        return;
    // No document at the position means there is no word to pick, and the selection stays
    // unchanged.
    QTextDocument* document = d->documentAt(*pos);
    if (!document)
        return;
    QTextCursor cursor(document);
    cursor.setPosition(pos->pos);
    cursor.select(QTextCursor::WordUnderCursor);
    d->anchor = TextPos{pos->chunk, pos->block, cursor.selectionStart()};
    d->focus = TextPos{pos->chunk, pos->block, cursor.selectionEnd()};
    // Off, so that the release ending the double click does not pull the focus from the word's end
    // to the pointer.
    d->selecting = false;
    viewport()->update();
}

void ReadingView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Shift turns an ordinary vertical wheel into a sideways one; its steps then arrive in y,
    // which is why the steps are chosen below.
    const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    if (sideways) {
        if (const auto code = d->codeAt(event->position())) {
            ReadingBlock& block = d->chunks[size_t(code->chunk)].build.blocks[size_t(code->block)];
            const qreal range = d->maxScrollX(block);
            if (range > 0) {
                const int steps = delta.x() != 0 ? delta.x() : delta.y();
                // A usual wheel notch is 120 units and moves the code by 60 pixels. Positive steps
                // go back towards the line starts. Code that fits its block falls through to the
                // base class instead.
                block.scrollX = std::clamp(block.scrollX - steps / 2.0, 0.0, range);
                viewport()->update();
                event->accept();
                return;
            }
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReadingView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReadingView::contextMenuEvent(QContextMenuEvent* event)
{
    const L& texts = L::of(*this);
    QMenu menu(this);
    QAction* copyAction = menu.addAction(texts.readingCopy());
    copyAction->setObjectName(QStringLiteral("readingCopy"));
    copyAction->setEnabled(d->hasSelection());
    QAction* selectAllAction = menu.addAction(texts.readingSelectAll());
    selectAllAction->setObjectName(QStringLiteral("readingSelectAll"));
    // exec() returns null when the menu is dismissed, which matches neither action.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copyAction)
        copy();
    else if (chosen == selectAllAction)
        selectAll();
}

} // namespace velumo
