// The reading view's hit testing: the text place, link, tool tip, click action and code block under a
// point of the viewport.
#include "ui/reading/reading_view_p.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>

namespace velumo {

QTextDocument* ReadingViewPrivate::documentAt(const TextPos& pos) const
{
    // The tag row is kept outside chunks, so its marker must be handled before pos.chunk is used
    // as an index.
    if (pos.chunk == kTagRowChunk)
        return tagRow.get();
    const ReadingChunk& chunk = chunks[size_t(pos.chunk)];
    // Null for an unbuilt chunk, which has no blocks to index, and for a block without a document.
    return chunk.built ? chunk.build.blocks[size_t(pos.block)].document.get() : nullptr;
}

// Picks the nearest text place by height alone. A point in the gap above a document takes that
// document's start, and a point below the last one takes its end. Empty only when there is no
// document to walk.
std::optional<TextPos> ReadingViewPrivate::posAt(const QPointF& point) const
{
    std::optional<TextPos> found;
    std::optional<TextPos> last;
    forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
        if (point.y() < rect.top()) {
            pos.pos = 0;
            found = pos;
            return true;
        }
        if (point.y() <= rect.bottom()) {
            // A fuzzy hit can still return -1, which becomes the start of the document.
            pos.pos = std::max(0, document->documentLayout()->hitTest(point - origin, Qt::FuzzyHit));
            found = pos;
            return true;
        }
        // characterCount includes the final paragraph separator, so the last valid cursor position
        // is one less.
        pos.pos = document->characterCount() - 1;
        last = pos;
        return false;
    });
    return found ? found : last;
}

QString ReadingViewPrivate::anchorAt(const QPointF& point) const
{
    QString href;
    forEachDocument([&](TextPos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
        if (!rect.contains(point))
            return false;
        // The layout works in the document's own coordinates, so the origin, which includes insets
        // and sideways scrolling, is taken off the point.
        href = document->documentLayout()->anchorAt(point - origin);
        return true;
    });
    return href;
}

QString ReadingViewPrivate::toolTipAt(const QPointF& point) const
{
    QString tip;
    forEachDocument([&](TextPos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
        if (!rect.contains(point))
            return false;
        const int pos = document->documentLayout()->hitTest(point - origin, Qt::ExactHit);
        if (pos >= 0) {
            // The character after the hit position, else the one before it.
            QTextCursor cursor(document);
            // charFormat describes the character before the cursor. A hit at 4 therefore tries
            // position 5 for character 4, then position 4 for character 3. Position 0 has no
            // character before it, and characterCount is already past the last valid position.
            for (const int after : {pos + 1, pos}) {
                if (tip.isEmpty() && after > 0 && after < document->characterCount()) {
                    cursor.setPosition(after);
                    tip = cursor.charFormat().toolTip();
                }
            }
        }
        return true;
    });
    return tip;
}

// Action indexes restart in each chunk, so the same anchor can occur in several; the block under
// the point tells which chunk's list to use. The action is returned as a copy, so it stays
// callable when a rebuild replaces that list.
std::function<void()> ReadingViewPrivate::actionOf(const QPointF& point, const QString& href) const
{
    const int index = readingActionOf(href);
    if (index < 0)
        return {};
    for (const ReadingChunk& chunk : chunks) {
        if (!chunk.built)
            continue;
        for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
            if (blockRect(chunk, b).contains(point) && size_t(index) < chunk.build.actions.size())
                return chunk.build.actions[size_t(index)];
        }
    }
    return {};
}

std::optional<ReadingViewPrivate::CodeHit> ReadingViewPrivate::codeAt(const QPointF& point) const
{
    for (int c = 0; c < int(chunks.size()); ++c) {
        const ReadingChunk& chunk = chunks[size_t(c)];
        // chunk.top is measured in the whole content, while the point is in the viewport, hence
        // the scroll offset.
        if (!chunk.built || point.y() < chunk.top - scrollY() || point.y() > chunk.top + chunk.height - scrollY())
            continue;
        for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
            const ReadingBlock& block = chunk.build.blocks[size_t(b)];
            const QRectF rect = blockRect(chunk, b);
            if (block.kind != ReadingBlock::Kind::code || !rect.contains(point))
                continue;
            const bool scrolls = block.codeWidth > block.codeViewport(rect.width());
            // The last value is true only in the bottom strip of a block whose code is wider than
            // its view: with a bottom edge at 200, that means y above 184.
            return CodeHit{c, b, scrolls && point.y() > rect.bottom() - 4 - 12};
        }
    }
    return std::nullopt;
}

} // namespace velumo
