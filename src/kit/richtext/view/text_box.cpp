/*
 * Lays out the text of one block, finds where carets, ranges and lines lie or which offset a point
 * hits, and draws it. The constructor turns the block's runs into formats and hands them with the
 * text to m_pieces, which lays out pieces of the text on demand. Queries therefore ask for layout
 * as far as they need, look up the piece, and convert with toLayout() and fromLayout(). Offsets
 * count the block's text without composition text; layout positions count inside one piece and
 * include it. Rects are relative to the box's top left.
 */
#include "kit/richtext/view/text_box.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace velumo::kit::richtext {

namespace {

const QString kHref = QStringLiteral("href");

} // namespace

TextBox::TextBox(const Node& node, const Params& params) : m_width(params.width)
{
    const EditorStyle& style = *params.style;
    const Delta delta = node.delta();
    m_text = delta.plainText();
    m_length = int(m_text.size());
    m_background = params.textStyle.background;

    QTextCharFormat base = baseFormat(params.textStyle);
    QVector<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const TextInsert& run : delta.inserts()) {
        RunDecoration decoration;
        decoration.format = style.markFormat(base, run.attributes);
        // Forcing replaces the font families, size and colour and drops the background; other
        // properties set by the marks stay.
        if (params.forceTextStyle) {
            decoration.format.setFontFamilies(fontFamiliesOf(params.textStyle.font));
            // A QFont holds its size in points or in pixels and answers -1 for the other, so only
            // the one that is set is carried over.
            if (params.textStyle.font.pointSizeF() > 0)
                decoration.format.setFontPointSize(params.textStyle.font.pointSizeF());
            if (params.textStyle.font.pixelSize() > 0)
                decoration.format.setProperty(QTextFormat::FontPixelSize, params.textStyle.font.pixelSize());
            decoration.format.setForeground(params.textStyle.color);
            decoration.format.clearBackground();
        }
        if (run.attributes.value(kHref).isText()) {
            decoration.cursor = Qt::PointingHandCursor;
            decoration.onClick = params.linkClick;
        }
        // The decorator runs last, so it receives the link's cursor and click handler and can keep
        // or replace them; start is the run's offset in the block's text.
        if (params.decorator && *params.decorator)
            decoration = (*params.decorator)(node, start, run, std::move(decoration));
        const int length = int(run.text.size());
        formats.append({start, length, decoration.format});
        for (const RunDecoration::Overlay& overlay : decoration.overlays) {
            // Overlay offsets count from the run's start and are cut to the run: in a run of 10,
            // start 8 with length 5 covers 8 to 10, and start -2 with length 5 covers 0 to 3.
            const int from = std::clamp(overlay.start, 0, length);
            const int to = std::clamp(overlay.start + overlay.length, from, length);
            if (to > from) {
                // Starting from the run's format keeps its font and colour where the overlay sets
                // none.
                QTextCharFormat merged = decoration.format;
                merged.merge(overlay.format);
                formats.append({start + from, to - from, merged});
            }
        }
        // Only runs that react to the mouse are kept, so decorationAt() finds nothing in plain
        // text. The move comes last because the format and the overlays are read above.
        if (decoration.onClick || decoration.cursor)
            m_runs.push_back({start, length, std::move(decoration)});
        start += length;
    }

    QString shown = m_text;
    // QTextLayout breaks a line at the line separator, not at "\n". One character replaces one, so
    // an offset means the same place in both texts.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(params.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    // Run backgrounds (inline code, find highlights) are painted at their own text's height: the layout
    // would fill the whole line, which a larger run on the same line makes taller.
    for (QTextLayout::FormatRange& range : formats) {
        if (range.format.background().style() == Qt::NoBrush)
            continue;
        // What the run's format leaves unset in its font is filled in from the block's font, so
        // the metrics are those of the text as shown.
        const QFontMetricsF metrics(range.format.font().resolve(params.textStyle.font));
        // Collected in the order of the formats, so an overlay's background is later painted over
        // its run's. The format then loses its brush, or the layout would paint it as well.
        m_runBackgrounds.push_back({range.start, range.length, range.format.background(), metrics.ascent(),
                                    metrics.descent()});
        range.format.clearBackground();
    }
    std::optional<TextPreedit> preedit;
    if (params.preedit && params.preedit->node == node.id()) {
        m_preedit = *params.preedit;
        // Composition text goes to the layout only; m_text and m_length stay without it. Clamping
        // keeps its offset within the text.
        m_preedit->offset = std::clamp(m_preedit->offset, 0, m_length);
        preedit = TextPreedit{m_preedit->offset, m_preedit->text};
    }
    const LinePitch pitch{params.linePitch, params.textStyle.lineHeight, pixelSizeOf(params.textStyle.font)};
    m_pieces = std::make_unique<TextPieces>(std::move(shown), std::move(formats),
                                            TextPieces::Look{params.textStyle.font, option, m_width, pitch},
                                            std::move(preedit));
    m_madeHeight = m_pieces->height();

    // Text being composed counts as content: the placeholder would be drawn through it.
    if (m_length == 0 && !m_preedit && !params.placeholder.isEmpty()) {
        m_placeholder = std::make_unique<QTextLayout>(params.placeholder, params.textStyle.font);
        m_placeholder->setTextOption(option);
        QTextCharFormat format = base;
        format.setForeground(style.placeholderColor);
        m_placeholder->setFormats({{0, int(params.placeholder.size()), format}});
        layoutLines(*m_placeholder, m_width, pitch);
    }
}

TextBox::~TextBox() = default;

int TextBox::pieceAtOffset(int offset) const
{
    // The layout comes before the lookup, since the text this far may not have been laid out yet.
    m_pieces->layOutToOffset(offset);
    return m_pieces->pieceAtOffset(offset);
}

int TextBox::offsetAt(QPointF point) const
{
    m_pieces->layOutToY(point.y());
    const int index = m_pieces->pieceAtY(point.y());
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const auto layout = m_pieces->layout(index);
    const int count = layout->lineCount();
    if (count == 0)
        return 0;
    // A point belongs to the line whose band holds it; bands meet halfway between neighbouring lines.
    const qreal y = point.y() - piece.top;
    int line = count - 1;
    for (int i = 0; i + 1 < count; ++i) {
        const QTextLine current = layout->lineAt(i);
        const qreal boundary = (current.y() + current.height() + layout->lineAt(i + 1).y()) / 2;
        if (y < boundary) {
            line = i;
            break;
        }
    }
    return std::clamp(m_pieces->fromLayout(piece, layout->lineAt(line).xToCursor(point.x())), 0, m_length);
}

// Counts lines over the whole text: the piece's first line plus the line's number inside the
// piece. An offset for which the layout has no line falls to the piece's last line.
int TextBox::lineOf(int offset) const
{
    offset = std::clamp(offset, 0, m_length);
    const int index = pieceAtOffset(offset);
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const QTextLine line = m_pieces->layout(index)->lineForTextPosition(m_pieces->toLayout(piece, offset));
    if (line.isValid())
        return piece.firstLine + line.lineNumber();
    return std::max(0, piece.firstLine + piece.lines - 1);
}

// The line, laid out first when needed and clamped to the lines there are, with its piece.
struct TextBox::LineAt {
    const TextPieces::Piece* piece = nullptr;
    // A QTextLine refers to its layout, so the layout is held here for as long as the line is
    // used.
    std::shared_ptr<const QTextLayout> layout;
    QTextLine line;
};

TextBox::LineAt TextBox::lineAt(int line) const
{
    m_pieces->layOutToLine(line);
    line = std::clamp(line, 0, std::max(0, m_pieces->laidLines() - 1));
    const int index = m_pieces->pieceOfLine(line);
    LineAt at;
    at.piece = &m_pieces->pieces()[std::size_t(index)];
    at.layout = m_pieces->layout(index);
    // Otherwise the line stays invalid, which the callers check before they read it.
    if (line - at.piece->firstLine < at.layout->lineCount())
        at.line = at.layout->lineAt(line - at.piece->firstLine);
    return at;
}

int TextBox::offsetOnLine(int line, qreal x) const
{
    const LineAt at = lineAt(line);
    if (!at.line.isValid())
        return 0;
    return std::clamp(m_pieces->fromLayout(*at.piece, at.line.xToCursor(x)), 0, m_length);
}

int TextBox::lineStart(int line) const
{
    const LineAt at = lineAt(line);
    if (!at.line.isValid())
        return 0;
    return m_pieces->fromLayout(*at.piece, at.line.textStart());
}

// With "hello world" wrapped behind the space, the first line covers 0 to 6 and its end is 5. The
// last line of the text has no break behind it and keeps its full end.
int TextBox::lineEnd(int line) const
{
    const LineAt at = lineAt(line);
    if (!at.line.isValid())
        return 0;
    const int start = m_pieces->fromLayout(*at.piece, at.line.textStart());
    int end = m_pieces->fromLayout(*at.piece, at.line.textStart() + at.line.textLength());
    // A wrapped line ends before the break's space or separator, where the caret belongs.
    if (end > start && end <= m_length && at.piece->firstLine + at.line.lineNumber() + 1 < m_pieces->lineCount())
        --end;
    return std::clamp(end, 0, m_length);
}

QRectF TextBox::caretRect(int offset) const
{
    offset = std::clamp(offset, 0, m_length);
    const int index = pieceAtOffset(offset);
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const auto layout = m_pieces->layout(index);
    int position = m_pieces->toLayout(piece, offset);
    // While composing, the caret follows the composition's own cursor: at offset 5 in a piece
    // starting at 0, with that cursor at 2, it stands at layout position 7.
    if (m_preedit && piece.holdsPreedit && offset == m_preedit->offset)
        position = m_preedit->offset - piece.start + m_preedit->cursor;
    QTextLine line = layout->lineForTextPosition(position);
    // A position without a line takes the layout's last line; a layout without lines gives a caret
    // 16 high at the box's origin.
    if (!line.isValid())
        line = layout->lineAt(std::max(0, layout->lineCount() - 1));
    if (!line.isValid())
        return QRectF(0, 0, 1, 16);
    const qreal x = line.cursorToX(position);
    return QRectF(x, piece.top + line.y(), 1, line.height());
}

// An empty range gives a rect one wide. Where a line wraps, such a range touches the end of one
// line and the start of the next and gives both, the upper one first.
QList<QRectF> TextBox::rangeRects(int start, int end) const
{
    QList<QRectF> rects;
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, 0, m_length);
    m_pieces->layOutToOffset(end);
    const auto& pieces = m_pieces->pieces();
    // A range that begins where a piece begins touches the end of the piece before it too, as it touches
    // the end of the line before it.
    for (int index = m_pieces->pieceAtOffset(std::max(0, start - 1));
         index < int(pieces.size()) && pieces[std::size_t(index)].start <= end; ++index) {
        const TextPieces::Piece& piece = pieces[std::size_t(index)];
        const auto layout = m_pieces->layout(index);
        // In a range over several pieces these positions can lie outside this piece; the bounds of
        // its lines cut them below.
        const int from = m_pieces->toLayout(piece, start);
        const int to = m_pieces->toLayout(piece, end);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineFrom = std::max(from, line.textStart());
            const int lineTo = std::min(to, line.textStart() + line.textLength());
            // Skips lines outside the range and lines that a non-empty range only touches: 3 to 6
            // gives nothing on a line starting at 6.
            if (lineFrom > lineTo || (lineFrom == lineTo && start != end))
                continue;
            const qreal x1 = line.cursorToX(lineFrom);
            const qreal x2 = line.cursorToX(lineTo);
            // In right-to-left text the later position can have the smaller x, hence the minimum
            // and the absolute width.
            rects.append(QRectF(std::min(x1, x2), piece.top + line.y(), std::max<qreal>(1, std::abs(x2 - x1)),
                                line.height()));
        }
    }
    return rects;
}

int TextBox::graphemeStep(int offset, bool forward) const
{
    // Graphemes are short: in a long text, a window around the offset finds the boundary the whole text has.
    const bool window = m_length > TextPieces::kWholeText;
    const int from = window ? std::max(0, offset - 64) : 0;
    const int to = window ? std::min(m_length, offset + 64) : m_length;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text.constData() + from, to - from);
    // The finder counts from the window's start: offset 1000 in a long text has its window at 936
    // and the finder at 64, and a boundary at 65 gives 1001.
    finder.setPosition(offset - from);
    const int step = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    // The finder answers -1 when there is no boundary in that direction, which means the end or
    // the start of the text.
    if (step < 0)
        return forward ? m_length : 0;
    return from + step;
}

int TextBox::nextOffset(int offset, bool word) const
{
    if (offset >= m_length)
        return m_length;
    if (!word)
        return graphemeStep(offset, true);
    const int index = pieceAtOffset(offset);
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const int next = m_pieces->layout(index)->nextCursorPosition(m_pieces->toLayout(piece, offset), QTextLayout::SkipWords);
    // At least one character on, so that repeated steps make progress; the check at the top keeps
    // offset + 1 within the text.
    return std::clamp(m_pieces->fromLayout(piece, next), offset + 1, m_length);
}

int TextBox::previousOffset(int offset, bool word) const
{
    if (offset <= 0)
        return 0;
    if (!word)
        return graphemeStep(offset, false);
    // The piece holding the character before the offset.
    const int index = pieceAtOffset(offset - 1);
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const int previous =
        m_pieces->layout(index)->previousCursorPosition(m_pieces->toLayout(piece, offset), QTextLayout::SkipWords);
    // The mirror of nextOffset(): at least one character back, and the check at the top keeps
    // offset - 1 from going below 0.
    return std::clamp(m_pieces->fromLayout(piece, previous), 0, offset - 1);
}

// A run of 4 from offset 3 answers for 3 to 6; offset 7 belongs to what follows. The pointer leads
// into m_runs, so the box must outlive its use. Without a match runStart and runLength stay
// untouched.
const RunDecoration* TextBox::decorationAt(int offset, int* runStart, int* runLength) const
{
    for (const DecoratedRun& run : m_runs) {
        if (offset >= run.start && offset < run.start + run.length) {
            if (runStart)
                *runStart = run.start;
            if (runLength)
                *runLength = run.length;
            return &run.decoration;
        }
    }
    return nullptr;
}

void TextBox::draw(QPainter& painter, QPointF origin, int selectionStart, int selectionEnd, int caret,
                   const EditorStyle& style) const
{
    // Only what the painter's device shows is laid out and drawn.
    QRectF shown(-1e9, -1e9, 2e9, 2e9);
    // The device's area goes back through the painter's transform, is narrowed by the clip and
    // moves to the box's own coordinates, in which the tops of the pieces count. Without a device
    // the huge default lets everything count as shown.
    if (const QPaintDevice* device = painter.device()) {
        shown = painter.deviceTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        if (painter.hasClipping())
            shown &= painter.clipBoundingRect();
        shown.translate(-origin);
    }
    m_pieces->layOutToY(shown.bottom());
    const auto& pieces = m_pieces->pieces();
    for (int index = m_pieces->pieceAtY(shown.top());
         index < int(pieces.size()) && pieces[std::size_t(index)].top <= shown.bottom(); ++index)
        drawPiece(painter, origin, index, selectionStart, selectionEnd, style);
    if (selectionEnd == selectionStart && selectionStart >= 0 && m_length == 0 && caret < 0) {
        // An empty block inside a larger selection shows a sliver so that the selection reads as continuous.
        painter.fillRect(QRectF(origin, QSizeF(4, std::max<qreal>(height(), 1))), style.selectionColor);
    }
    if (m_placeholder)
        m_placeholder->draw(&painter, origin);
    // Drawn last, over text and placeholder; a negative caret means none.
    if (caret >= 0) {
        const QRectF rect = caretRect(caret).translated(origin);
        painter.fillRect(QRectF(rect.x(), rect.y(), 2, rect.height()), style.cursorColor);
    }
}

// Paints from back to front: the block's background, the backgrounds of runs, then the text with
// its selection, which the layout draws together. Another order would cover the text or the run
// backgrounds.
void TextBox::drawPiece(QPainter& painter, QPointF origin, int index, int selectionStart, int selectionEnd,
                        const EditorStyle& style) const
{
    const TextPieces::Piece& piece = m_pieces->pieces()[std::size_t(index)];
    const auto layout = m_pieces->layout(index);
    const QPointF top = origin + QPointF(0, piece.top);
    if (m_background.isValid()) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Only as wide as the text on the line, not as the box.
            painter.fillRect(QRectF(top + QPointF(line.x(), line.y()), QSizeF(line.naturalTextWidth(), line.height())),
                             m_background);
        }
    }
    for (const RunBackground& background : m_runBackgrounds) {
        // The run can begin or end in another piece; lines it does not reach get from >= to and
        // are skipped.
        const int start = m_pieces->toLayout(piece, background.start);
        const int end = m_pieces->toLayout(piece, background.start + background.length);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            // line.y() + line.ascent() is the baseline. On a line at 0 with ascent 20, a run with
            // ascent 11 and descent 3 gets a band from 9 to 23, whatever the line's height.
            const qreal lineTop = line.y() + line.ascent() - background.ascent;
            painter.fillRect(QRectF(top + QPointF(std::min(x1, x2), lineTop),
                                    QSizeF(std::abs(x2 - x1), background.ascent + background.descent)),
                             background.brush);
        }
    }
    QVector<QTextLayout::FormatRange> selections;
    if (selectionEnd > selectionStart) {
        // A selection that began in an earlier piece starts at 0 here. Composition text is shown
        // but is not part of layout->text(), so its length is added: 10 characters with 2 composed
        // allow an end of 12.
        const int from = std::max(0, m_pieces->toLayout(piece, selectionStart));
        const int to = std::min(int(layout->text().size()) + (piece.holdsPreedit ? m_pieces->preeditLength() : 0),
                                m_pieces->toLayout(piece, selectionEnd));
        QTextCharFormat format;
        format.setBackground(style.selectionColor);
        if (to > from)
            selections.append({from, to - from, format});
    }
    layout->draw(&painter, top, selections);
}

} // namespace velumo::kit::richtext
