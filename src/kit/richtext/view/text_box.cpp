#include "kit/richtext/view/text_box.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace velumo::kit::richtext {

namespace {

const QString kHref = QStringLiteral("href");

// The pixel size a character format sets, or fallback when it sets none.
qreal formatPixelSize(const QTextCharFormat& format, qreal fallback)
{
    if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize() * 96.0 / 72.0;
    return fallback;
}

// How high the lines of a layout are: a fixed pitch for every line, else the line height (a multiple of
// the font size) of the largest text on the line, at least that of the block's font; without a line
// height, each line's natural height.
struct LinePitch {
    qreal fixed = 0;
    qreal lineHeight = 0;
    qreal basePixelSize = 0;

    qreal of(const QTextLayout& layout, const QTextLine& line) const
    {
        if (fixed > 0)
            return fixed;
        if (lineHeight <= 0)
            return line.height();
        qreal largest = basePixelSize;
        const int from = line.textStart();
        const int to = from + line.textLength();
        for (const QTextLayout::FormatRange& range : layout.formats()) {
            if (range.start < to && range.start + range.length > from)
                largest = std::max(largest, formatPixelSize(range.format, basePixelSize));
        }
        return lineHeight * largest;
    }
};

// Places the lines of a layout at their pitch, the leading split evenly above and below the text.
// Answers the total height.
qreal layoutLines(QTextLayout& layout, qreal width, const LinePitch& pitch)
{
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        const qreal natural = line.height();
        const qreal height = pitch.of(layout, line);
        line.setPosition(QPointF(0, y + (height - natural) / 2));
        y += height;
    }
    layout.endLayout();
    return y;
}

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
        if (params.forceTextStyle) {
            decoration.format.setFontFamilies(fontFamiliesOf(params.textStyle.font));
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
        if (params.decorator && *params.decorator)
            decoration = (*params.decorator)(node, start, run, std::move(decoration));
        const int length = int(run.text.size());
        formats.append({start, length, decoration.format});
        for (const RunDecoration::Overlay& overlay : decoration.overlays) {
            const int from = std::clamp(overlay.start, 0, length);
            const int to = std::clamp(overlay.start + overlay.length, from, length);
            if (to > from) {
                QTextCharFormat merged = decoration.format;
                merged.merge(overlay.format);
                formats.append({start + from, to - from, merged});
            }
        }
        if (decoration.onClick || decoration.cursor)
            m_runs.push_back({start, length, std::move(decoration)});
        start += length;
    }

    QString shown = m_text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout.setText(shown);
    m_layout.setFont(params.textStyle.font);
    QTextOption option(params.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    m_layout.setTextOption(option);
    // Run backgrounds (inline code, find highlights) are painted at their own text's height: the layout
    // would fill the whole line, which a larger run on the same line makes taller.
    for (QTextLayout::FormatRange& range : formats) {
        if (range.format.background().style() == Qt::NoBrush)
            continue;
        const QFontMetricsF metrics(range.format.font().resolve(params.textStyle.font));
        m_runBackgrounds.push_back({range.start, range.length, range.format.background(), metrics.ascent(),
                                    metrics.descent()});
        range.format.clearBackground();
    }
    m_layout.setFormats(formats);
    if (params.preedit && params.preedit->node == node.id()) {
        m_preedit = *params.preedit;
        m_preedit->offset = std::clamp(m_preedit->offset, 0, m_length);
        m_layout.setPreeditArea(m_preedit->offset, m_preedit->text);
    }
    m_layout.setCacheEnabled(true);

    const LinePitch pitch{params.linePitch, params.textStyle.lineHeight, pixelSizeOf(params.textStyle.font)};
    m_height = layoutLines(m_layout, m_width, pitch);

    if (m_length == 0 && !m_preedit && !params.placeholder.isEmpty()) {
        m_placeholder = std::make_unique<QTextLayout>(params.placeholder, params.textStyle.font);
        m_placeholder->setTextOption(option);
        QTextCharFormat format = base;
        format.setForeground(style.placeholderColor);
        m_placeholder->setFormats({{0, int(params.placeholder.size()), format}});
        layoutLines(*m_placeholder, m_width, pitch);
    }
}

int TextBox::toLayout(int offset) const
{
    if (m_preedit && offset > m_preedit->offset)
        return offset + int(m_preedit->text.size());
    return offset;
}

int TextBox::fromLayout(int position) const
{
    if (!m_preedit || position <= m_preedit->offset)
        return position;
    return std::max(m_preedit->offset, position - int(m_preedit->text.size()));
}

int TextBox::offsetAt(QPointF point) const
{
    const int count = m_layout.lineCount();
    if (count == 0)
        return 0;
    // A point belongs to the line whose band holds it; bands meet halfway between neighbouring lines.
    int index = count - 1;
    for (int i = 0; i + 1 < count; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const qreal boundary = (line.y() + line.height() + m_layout.lineAt(i + 1).y()) / 2;
        if (point.y() < boundary) {
            index = i;
            break;
        }
    }
    const QTextLine line = m_layout.lineAt(index);
    return std::clamp(fromLayout(line.xToCursor(point.x())), 0, m_length);
}

int TextBox::lineOf(int offset) const
{
    const int position = toLayout(std::clamp(offset, 0, m_length));
    const QTextLine line = m_layout.lineForTextPosition(position);
    if (line.isValid())
        return line.lineNumber();
    return std::max(0, m_layout.lineCount() - 1);
}

int TextBox::offsetOnLine(int line, qreal x) const
{
    line = std::clamp(line, 0, std::max(0, m_layout.lineCount() - 1));
    if (m_layout.lineCount() == 0)
        return 0;
    return std::clamp(fromLayout(m_layout.lineAt(line).xToCursor(x)), 0, m_length);
}

int TextBox::lineStart(int line) const
{
    if (m_layout.lineCount() == 0)
        return 0;
    return fromLayout(m_layout.lineAt(std::clamp(line, 0, m_layout.lineCount() - 1)).textStart());
}

int TextBox::lineEnd(int line) const
{
    if (m_layout.lineCount() == 0)
        return 0;
    const QTextLine textLine = m_layout.lineAt(std::clamp(line, 0, m_layout.lineCount() - 1));
    int end = fromLayout(textLine.textStart() + textLine.textLength());
    // A wrapped line ends before the break's space or separator, where the caret belongs.
    if (end > lineStart(line) && end <= m_length && textLine.lineNumber() + 1 < m_layout.lineCount())
        --end;
    return std::clamp(end, 0, m_length);
}

QRectF TextBox::caretRect(int offset) const
{
    int position = toLayout(std::clamp(offset, 0, m_length));
    if (m_preedit && offset == m_preedit->offset)
        position = m_preedit->offset + m_preedit->cursor;
    QTextLine line = m_layout.lineForTextPosition(position);
    if (!line.isValid())
        line = m_layout.lineAt(std::max(0, m_layout.lineCount() - 1));
    if (!line.isValid())
        return QRectF(0, 0, 1, 16);
    const qreal x = line.cursorToX(position);
    return QRectF(x, line.y(), 1, line.height());
}

QList<QRectF> TextBox::rangeRects(int start, int end) const
{
    QList<QRectF> rects;
    start = toLayout(std::clamp(start, 0, m_length));
    end = toLayout(std::clamp(end, 0, m_length));
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const int lineFrom = line.textStart();
        const int lineTo = line.textStart() + line.textLength();
        const int from = std::max(start, lineFrom);
        const int to = std::min(end, lineTo);
        if (from > to || (from == to && start != end))
            continue;
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        rects.append(QRectF(std::min(x1, x2), line.y(), std::max<qreal>(1, std::abs(x2 - x1)), line.height()));
    }
    return rects;
}

int TextBox::nextOffset(int offset, bool word) const
{
    if (offset >= m_length)
        return m_length;
    if (!word) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
        finder.setPosition(offset);
        const int next = finder.toNextBoundary();
        return next < 0 ? m_length : next;
    }
    return std::clamp(fromLayout(m_layout.nextCursorPosition(toLayout(offset), QTextLayout::SkipWords)), offset + 1,
                      m_length);
}

int TextBox::previousOffset(int offset, bool word) const
{
    if (offset <= 0)
        return 0;
    if (!word) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
        finder.setPosition(offset);
        const int previous = finder.toPreviousBoundary();
        return previous < 0 ? 0 : previous;
    }
    return std::clamp(fromLayout(m_layout.previousCursorPosition(toLayout(offset), QTextLayout::SkipWords)), 0,
                      offset - 1);
}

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
    if (m_background.isValid()) {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            painter.fillRect(QRectF(origin + QPointF(line.x(), line.y()), QSizeF(line.naturalTextWidth(), line.height())),
                             m_background);
        }
    }
    for (const RunBackground& background : m_runBackgrounds) {
        const int start = toLayout(background.start);
        const int end = toLayout(background.start + background.length);
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            const qreal top = line.y() + line.ascent() - background.ascent;
            painter.fillRect(QRectF(origin + QPointF(std::min(x1, x2), top),
                                    QSizeF(std::abs(x2 - x1), background.ascent + background.descent)),
                             background.brush);
        }
    }
    QVector<QTextLayout::FormatRange> selections;
    if (selectionEnd > selectionStart) {
        QTextCharFormat format;
        format.setBackground(style.selectionColor);
        const int from = toLayout(selectionStart);
        selections.append({from, toLayout(selectionEnd) - from, format});
    } else if (selectionEnd == selectionStart && selectionStart >= 0 && m_length == 0 && caret < 0) {
        // An empty block inside a larger selection shows a sliver so that the selection reads as continuous.
        painter.fillRect(QRectF(origin, QSizeF(4, std::max<qreal>(m_height, 1))), style.selectionColor);
    }
    if (m_placeholder)
        m_placeholder->draw(&painter, origin);
    m_layout.draw(&painter, origin, selections);
    if (caret >= 0) {
        const QRectF rect = caretRect(caret).translated(origin);
        painter.fillRect(QRectF(rect.x(), rect.y(), 2, rect.height()), style.cursorColor);
    }
}

} // namespace velumo::kit::richtext
