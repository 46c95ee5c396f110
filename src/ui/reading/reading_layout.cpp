// The reading view's layout: chunks estimated, built as they come near the visible area and placed top to
// bottom, the places of blocks and of the tag row on the viewport, and the look taken from the theme.
#include "ui/reading/reading_view_p.h"

#include "l10n/l.h"

#include <QScrollBar>
#include <cmath>

namespace velumo {

namespace md = kit::markdown;

namespace {

constexpr qreal kTopMargin = 40;
constexpr qreal kBottomMargin = 48;
constexpr qreal kTagRowSpace = 16;
constexpr qreal kBuildAhead = 300; // chunks this close to the visible area are built too

// Guesses a height without building any document. At width 600 a line holds 75 characters, so 200
// characters count as 3 lines. Code does not wrap, so its newlines are counted instead. A node
// without text still takes one line.
qreal estimate(const md::NodeList& nodes, qreal width)
{
    const qreal perLine = std::max<qreal>(10, width / 8);
    qreal height = 0;
    for (const md::Node& node : nodes) {
        const QString text = node.textContent();
        const qreal lines = node.tag() == QLatin1String("pre") ? text.count(QLatin1Char('\n')) + 2
                                                                : std::ceil(text.size() / perLine);
        height += std::max<qreal>(1, lines) * kReadingBodySize * kReadingBodyLineHeight + kReadingBlockSpacing;
    }
    return height;
}

// Spacing follows the last block too, so the next chunk starts one gap below; blockRect steps
// through the blocks by the same sum.
qreal builtHeight(const ReadingChunk& chunk)
{
    qreal height = 0;
    for (const ReadingBlock& block : chunk.build.blocks)
        height += block.height + kReadingBlockSpacing;
    return height;
}

} // namespace

void ReadingViewPrivate::ensureStyle()
{
    if (!styled) {
        style = ReadingStyle::of(q);
        styled = true;
    }
}

// The result refers to members such as context and style instead of copying them, so it is meant
// for immediate use.
ReadingChunkInput ReadingViewPrivate::input()
{
    return ReadingChunkInput{context, style, L::of(*q), images, contentWidth(), q->devicePixelRatioF()};
}

// Replaces the blocks and their documents, so pointers taken from the earlier build must not be
// kept across this call.
void ReadingViewPrivate::buildChunk(ReadingChunk& chunk)
{
    // The actions of the previous build go with it.
    chunk.build = buildReadingChunk(chunk.nodes, input());
    chunk.built = true;
}

// Brings documents to the current width, then places the chunks and sets the scroll range. It can
// be called repeatedly, since work already done for this width is skipped.
void ReadingViewPrivate::relayout()
{
    ensureStyle();
    const qreal width = contentWidth();
    if (width != builtWidth) {
        // Text reflows at the new width; code blocks only decide anew whether they scroll.
        for (ReadingChunk& chunk : chunks) {
            if (!chunk.built)
                continue;
            for (ReadingBlock& block : chunk.build.blocks) {
                if (block.kind == ReadingBlock::Kind::text) {
                    // A quote's text begins after its inset and gets only the remaining width, at
                    // least 1 because a negative text width would turn wrapping off.
                    block.document->setTextWidth(std::max<qreal>(1, width - block.insetLeft));
                    block.height = block.document->size().height();
                }
            }
        }
        builtWidth = width;
        tagRow.reset();
    }
    if (!tagRow)
        tagRow = buildTagRow(tags, style, width);
    // Each round places every chunk and builds at most one. A real height can differ from its
    // estimate and shift all chunks below, so positions are worked out again before the next
    // choice.
    for (int round = 0; round < 64; ++round) {
        qreal y = kTopMargin + (tagRow ? tagRow->size().height() + kTagRowSpace : 0);
        // Scrolled to 1000 with a viewport 800 high, chunks that overlap 700 to 2100 are built.
        const qreal visibleTop = scrollY() - kBuildAhead;
        const qreal visibleBottom = scrollY() + q->viewport()->height() + kBuildAhead;
        ReadingChunk* toBuild = nullptr;
        for (ReadingChunk& chunk : chunks) {
            chunk.top = y;
            // The estimate is kept per width, so later rounds do not read the nodes' text again.
            if (!chunk.built && chunk.estimatedFor != width) {
                chunk.estimate = estimate(chunk.nodes, width);
                chunk.estimatedFor = width;
            }
            chunk.height = chunk.built ? builtHeight(chunk) : chunk.estimate;
            if (!chunk.built && !toBuild && y < visibleBottom && y + chunk.height > visibleTop)
                toBuild = &chunk;
            y += chunk.height;
        }
        if (!toBuild) {
            const int total = int(std::ceil(y + kBottomMargin));
            // Content 2000 high in a viewport of 800 scrolls from 0 to 1200; shorter content gives
            // an empty range.
            q->verticalScrollBar()->setRange(0, std::max(0, total - q->viewport()->height()));
            q->verticalScrollBar()->setPageStep(q->viewport()->height());
            q->verticalScrollBar()->setSingleStep(40);
            break;
        }
        buildChunk(*toBuild);
    }
    q->viewport()->update();
}

// Built chunks are made anew from their nodes, because their documents were laid out with the
// earlier style. Unbuilt ones pick up the new style when their turn comes.
void ReadingViewPrivate::restyle()
{
    restylePending = false;
    styled = false;
    ensureStyle();
    for (ReadingChunk& chunk : chunks)
        if (chunk.built)
            buildChunk(chunk);
    tagRow.reset();
    // No real width equals -1, so relayout takes the width as changed.
    builtWidth = -1;
    relayout();
}

// Gives every chunk its real height, leaving relayout nothing to build and only positions to set.
void ReadingViewPrivate::buildAll()
{
    for (ReadingChunk& chunk : chunks)
        if (!chunk.built)
            buildChunk(chunk);
    relayout();
}

// Needs a built chunk and a valid index. The place is in viewport coordinates and holds only until
// the next scroll or layout.
QRectF ReadingViewPrivate::blockRect(const ReadingChunk& chunk, int index) const
{
    qreal y = chunk.top;
    for (int i = 0; i < index; ++i)
        y += chunk.build.blocks[size_t(i)].height + kReadingBlockSpacing;
    const ReadingBlock& block = chunk.build.blocks[size_t(index)];
    return QRectF(style.sidePadding, y - scrollY(), contentWidth(), block.height);
}

QRectF ReadingViewPrivate::tagRowRect() const
{
    return QRectF(style.sidePadding, kTopMargin - scrollY(), contentWidth(), tagRow ? tagRow->size().height() : 0);
}

QPointF ReadingViewPrivate::documentOrigin(const ReadingBlock& block, const QRectF& rect) const
{
    // Scrolling code right moves its document left: an inset of 12 and a scrollX of 30 put the
    // origin 18 left of the block.
    return rect.topLeft() + QPointF(block.insetLeft - block.scrollX, block.insetTop);
}

qreal ReadingViewPrivate::maxScrollX(const ReadingBlock& block) const
{
    // Code 900 wide seen through 576 can scroll by 324; code that fits gives 0.
    return std::max<qreal>(0, block.codeWidth - block.codeViewport(contentWidth()));
}

} // namespace velumo
