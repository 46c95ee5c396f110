// The reading view's selection: one range across chunks and blocks, its text and the clipboard.
#include "ui/reading/reading_view_p.h"

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>

namespace velumo {

namespace {

// Qt hands out selected text with U+2029 between paragraphs, U+2028 for line breaks and U+FFFC for
// inline objects; plain text wants newlines and no object marks.
QString readable(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

} // namespace

// The two ends in document order, whichever way the drag went. Both must be set, as they are
// dereferenced unchecked.
std::pair<TextPos, TextPos> ReadingViewPrivate::selection() const
{
    return *anchor < *focus ? std::pair{*anchor, *focus} : std::pair{*focus, *anchor};
}

// A selection from block 2, position 5, to block 4, position 3, gives 5 to the end in block 2, all
// of block 3, and 0 to 3 in block 4.
std::optional<std::pair<int, int>> ReadingViewPrivate::selectedRange(const TextPos& at, QTextDocument* document) const
{
    if (!hasSelection())
        return std::nullopt;
    const auto [from, to] = selection();
    const TextPos blockStart{at.chunk, at.block, 0};
    const TextPos fromBlock{from.chunk, from.block, 0};
    const TextPos toBlock{to.chunk, to.block, 0};
    if (blockStart < fromBlock || toBlock < blockStart)
        return std::nullopt;
    // characterCount() includes the closing paragraph separator: "abc" counts 4, and 3 is the last
    // position a cursor can take.
    const int end = document->characterCount() - 1;
    const int start = blockStart == fromBlock ? std::min(from.pos, end) : 0;
    const int stop = blockStart == toBlock ? std::min(to.pos, end) : end;
    if (stop <= start)
        return std::nullopt;
    return std::pair{start, stop};
}

QString ReadingViewPrivate::selectedText() const
{
    QStringList parts;
    forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF&, const QPointF&) {
        if (const auto range = selectedRange(pos, document)) {
            QTextCursor cursor(document);
            cursor.setPosition(range->first);
            cursor.setPosition(range->second, QTextCursor::KeepAnchor);
            parts.append(readable(cursor.selectedText()));
        }
        return false;
    });
    return parts.join(QLatin1Char('\n'));
}

QString ReadingView::selectedText() const
{
    return d->selectedText();
}

void ReadingView::selectAll()
{
    // Chunks not yet scrolled into view have no documents, so the walk below would miss their
    // text.
    d->buildAll();
    d->anchor = TextPos{kTagRowChunk, 0, 0};
    d->focus.reset();
    d->forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF&, const QPointF&) {
        if (!d->focus)
            d->anchor = pos; // the first block with text
        pos.pos = document->characterCount() - 1;
        d->focus = pos;
        return false;
    });
    // No document was visited, so the provisional anchor must not stay behind as half a selection.
    if (!d->focus)
        d->anchor.reset();
    viewport()->update();
}

void ReadingView::clearSelection()
{
    d->anchor.reset();
    d->focus.reset();
    viewport()->update();
}

void ReadingView::copy() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard's present content alone.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

} // namespace velumo
