/*
 * Maps the source editor's papers to names and back, derives their colours from a palette, and
 * draws rules, dashes and glyphs as pixel fills and lines. A name is looked up by trying each
 * listed paper, so the list and the names must stay in step. The painters keep no state: scroll
 * offset, line height and colours come in with each call, and firstRuleY gives paintRules its
 * starting point.
 */
#include "ui/editor/source_paper.h"

#include "ui/theme/color_math.h"

#include <QPainter>
#include <QRectF>
#include <cmath>

namespace velumo {

QString sourcePaperName(SourcePaper paper)
{
    switch (paper) {
    case SourcePaper::ruled:
        return QStringLiteral("ruled");
    case SourcePaper::well:
        return QStringLiteral("well");
    case SourcePaper::tray:
        break;
    }
    return QStringLiteral("tray");
}

SourcePaper sourcePaperOf(const QString& name)
{
    // A paper left out of sourcePapers() is not found here, and its name would read back as tray.
    for (const SourcePaper paper : sourcePapers()) {
        if (sourcePaperName(paper) == name)
            return paper;
    }
    return SourcePaper::tray;
}

const QList<SourcePaper>& sourcePapers()
{
    static const QList<SourcePaper> papers{SourcePaper::ruled, SourcePaper::well, SourcePaper::tray};
    return papers;
}

PaperColors::PaperColors(const Palette& p, bool dark)
    : ruleLine(lerpColor(p.surface, p.muted, dark ? 0.24 : 0.2)),
      marginLine(lerpColor(p.surface, p.accent, dark ? 0.3 : 0.28)),
      tray(dark ? p.paper : lerpColor(p.paper, p.sunken, 0.7)),
      well(dark ? lerpColor(p.paper, p.surface, 0.7) : lerpColor(p.sunken, p.surface, 0.55)),
      desk(p.paper),
      sheet(p.surface),
      edge(p.line),
      insetShade(argb(dark ? 0x8C000000u : 0x29463220u)),
      insetLine(argb(dark ? 0x4D000000u : 0x12463220u))
{
    if (dark)
        sheetShadows = {{argb(0x80000000u), QPointF(0, 1), 2}, {argb(0x59000000u), QPointF(0, 8), 22}};
    else
        sheetShadows = {{argb(0x1A463220u), QPointF(0, 1), 2}, {argb(0x14463220u), QPointF(0, 6), 18}};
}

qreal firstRuleY(qreal offset, qreal lineHeight, qreal top)
{
    // std::fmod keeps the sign of its first operand, so scrolling past the top padding needs one
    // line height added. With top 16, offset 30 and line height 25, -14 becomes 11, the next row
    // boundary.
    const qreal remainder = std::fmod(top - offset, lineHeight);
    return remainder < 0 ? remainder + lineHeight : remainder;
}

void paintRules(QPainter& painter, const QRectF& area, qreal offset, qreal lineHeight, qreal top,
                const QColor& color)
{
    // With a zero step the loop below would never advance.
    if (lineHeight <= 0)
        return;
    // A 1 px line at floor(y) + 0.5 covers exactly the pixel row floor(y).
    for (qreal y = firstRuleY(offset, lineHeight, top); y < area.height(); y += lineHeight)
        painter.fillRect(QRectF(area.left(), area.top() + std::floor(y), area.width(), 1), color);
}

void paintDashedVLine(QPainter& painter, const QRectF& rect, const QColor& color)
{
    // The last dash is cut at the rectangle's end: at height 20 the dashes start at 0, 6, 12 and
    // 18, and the last is 2 px long.
    for (qreal y = 0; y < rect.height(); y += 6)
        painter.fillRect(QRectF(rect.left(), rect.top() + y, 1, std::min<qreal>(3, rect.height() - y)), color);
}

namespace {

void textLines(QPainter& painter, const QRectF& rect)
{
    // Draws with the pen the caller has set. The margin of 0.5 drops a line that would lie on the
    // lower border: from 0.5 to 12.5 the lines are at 3.5, 6.5 and 9.5.
    for (qreal y = rect.top() + 3; y < rect.bottom() - 0.5; y += 3)
        painter.drawLine(QPointF(rect.left() + 1.5, y), QPointF(rect.right() - 1.5, y));
}

} // namespace

void paintPaperGlyph(QPainter& painter, const QSizeF& size, SourcePaper paper, const QColor& color,
                     const QColor& surface)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QRectF outer(QPointF(0.5, 0.5), QPointF(w - 0.5, h - 0.5));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen stroke(color, 1);
    QColor fill = color;
    fill.setAlpha(60);
    switch (paper) {
    case SourcePaper::ruled:
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
        textLines(painter, outer);
        break;
    case SourcePaper::well:
        painter.setPen(stroke);
        painter.setBrush(fill);
        painter.drawRect(outer);
        painter.drawLine(QPointF(outer.left(), 2), QPointF(outer.right(), 2));
        break;
    case SourcePaper::tray: {
        painter.setPen(Qt::NoPen);
        painter.fillRect(outer, fill);
        // Drawn after the tinted background, so that the sheet's surface brush covers the tint
        // inside it.
        const QRectF inner(QPointF(3.5, 3), QPointF(w - 3.5, h - 0.5));
        painter.setPen(stroke);
        painter.setBrush(surface);
        painter.drawRect(inner);
        textLines(painter, inner);
        break;
    }
    }
    painter.restore();
}

} // namespace velumo
