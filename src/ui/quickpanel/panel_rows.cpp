/*
 * Supplies the rows of the panel's two lists, the search hits and the excerpts of a page's
 * matches, and paints them. Each model keeps its own copy of the rows with the selection, and
 * answers through roles that its delegate reads at paint time. Replacing the rows resets the
 * model, while a moved selection only asks for a repaint. For an excerpt, geometryOf fixes font,
 * line height and text width for both sizeHint and paint, and wrap breaks the text for both.
 */
#include "ui/quickpanel/panel_rows.h"

#include "ui/editor/source_paper.h"
#include "ui/editor/source_text_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"
#include "ui/widgets/item_key.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>
#include <cmath>

namespace velumo {

namespace {

constexpr int kRenderedFontPx = 14;
constexpr double kRenderedLineHeight = 1.75;
constexpr int kTextGap = 14;
constexpr int kCardPadding = 8;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with the factor
// 0.08 ends at 0.04.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

PalettePtr paletteOf(const QStyleOptionViewItem& option)
{
    return Palette::of(option.widget);
}

QFont sourceFont(const QWidget* widget)
{
    return sourceTextStyle(QColor(), widget).font;
}

QFont renderedFont(const QWidget* widget)
{
    QFont font = widget ? widget->font() : QFont();
    font.setPixelSize(kRenderedFontPx);
    return font;
}

// Rounded up to whole pixels, so that rows and ruled lines are placed on integers: rendered text
// has 14 × 1.75 = 24.5, which becomes 25.
int lineHeightOf(bool rendered)
{
    return int(std::ceil(rendered ? kRenderedFontPx * kRenderedLineHeight : sourceLineHeight()));
}

// The excerpt's lines at the width, at most MatchDelegate::kMaxLines: the number of lines and whether
// the text was cut.
struct Wrapped {
    int lines = 0;
    bool cut = false;
};

// Lays out one line more than the limit, which is how it learns that text is left over; the extra
// line is then taken off the count. Lines may be created only between beginLayout and endLayout.
Wrapped wrap(QTextLayout& layout, int width, int lineHeight)
{
    Wrapped wrapped;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, wrapped.lines * lineHeight + (lineHeight - line.height()) / 2));
        ++wrapped.lines;
        if (wrapped.lines > MatchDelegate::kMaxLines) {
            wrapped.cut = true;
            break;
        }
    }
    layout.endLayout();
    wrapped.lines = std::min(wrapped.lines, int(MatchDelegate::kMaxLines));
    return wrapped;
}

// Converts the highlighted runs to layout formats, from an exclusive end to a length: a run from 4
// to 9 becomes start 4, length 5. Plain runs need no format, as the layout's font and the
// painter's pen apply there.
QVector<QTextLayout::FormatRange> formatsOf(const QString& text, const QList<QPair<int, int>>& ranges, const Palette& palette)
{
    QVector<QTextLayout::FormatRange> formats;
    for (const HighlightRun& run : highlightRuns(text, ranges)) {
        if (!run.highlighted)
            continue;
        QTextLayout::FormatRange format;
        format.start = run.start;
        format.length = run.end - run.start;
        format.format.setForeground(palette.accent);
        format.format.setBackground(palette.accentSoft);
        format.format.setFontWeight(QFont::DemiBold);
        formats.append(format);
    }
    return formats;
}

// Draws the excerpt at `origin`, at most kMaxLines lines; the last line of a cut text ends with "…".
void drawExcerpt(QPainter& painter, const PanelMatch& match, const QFont& font, const QPointF& origin, int width,
                 int lineHeight, const Palette& palette)
{
    QTextLayout layout(match.text, font);
    // Set before the lines are made, because the heavier weight changes the widths at which the
    // text wraps.
    layout.setFormats(formatsOf(match.text, match.ranges, palette));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const Wrapped wrapped = wrap(layout, width, lineHeight);
    painter.setPen(palette.text);
    const int whole = wrapped.cut ? wrapped.lines - 1 : wrapped.lines;
    for (int i = 0; i < whole; ++i)
        layout.lineAt(i).draw(&painter, origin);
    if (wrapped.cut) {
        const QTextLine last = layout.lineAt(whole);
        // Takes everything to the end of the text, not just this line's part: the part alone fits
        // the width and would get no "…".
        const QString rest = match.text.mid(last.textStart());
        const QString elided = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
        painter.setFont(font);
        painter.drawText(QRectF(origin.x(), origin.y() + whole * lineHeight, width, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
}

// Counts the lines for the row height, with the same wrap mode as drawExcerpt. It answers at least
// 1, so a row always has room for one line.
int excerptLines(const PanelMatch& match, const QFont& font, int width, int lineHeight)
{
    QTextLayout layout(match.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    return std::max(1, wrap(layout, width, lineHeight).lines);
}

} // namespace

// Splits the text into plain and highlighted runs that follow each other without gaps. The ranges
// must be in ascending order; one that is empty, overlaps an accepted one or leaves the text is
// dropped. For a text of 10 with (2,4), (3,6) and (7,9), the second is dropped because 3 < 4,
// which gives plain 0–2, highlighted 2–4, plain 4–7, highlighted 7–9 and plain 9–10. An empty text
// gives no runs.
QList<HighlightRun> highlightRuns(const QString& text, const QList<QPair<int, int>>& ranges)
{
    QList<HighlightRun> runs;
    const int size = int(text.size());
    int done = 0;
    for (const auto& [start, end] : ranges) {
        if (start < done || end > size || start >= end)
            continue;
        if (start > done)
            runs.append({done, start, false});
        runs.append({start, end, true});
        done = end;
    }
    if (done < size)
        runs.append({done, size, false});
    return runs;
}

QIcon searchIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128), 2.6));
    painter.drawEllipse(QRectF(6, 6, 15, 15));
    painter.drawLine(QPointF(18.5, 18.5), QPointF(26, 26));
    // Painting has to end before the pixmap is changed and copied.
    painter.end();
    // Set after the drawing, so the coordinates above count in the full 32 pixels; the icon then
    // measures 16 logical pixels and is sharp on dense screens.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

void HitModel::setTexts(QString contentMatch, std::function<QString(const QString&)> newPage)
{
    m_contentMatch = std::move(contentMatch);
    m_newPage = std::move(newPage);
    // The rows stay but their wording changes, so all of them are repainted. An empty list has no
    // last index to name.
    if (!m_hits.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_hits.size()) - 1));
}

// Resets only when the hits differ, since a reset makes a view drop its own state; a new selection
// or hover alone just repaints. The selection is set inside the reset, so the view never reads new
// rows with the old one.
void HitModel::setHits(const QList<PanelHit>& hits, int selected, std::optional<int> hovered)
{
    if (hits != m_hits) {
        beginResetModel();
        m_hits = hits;
        m_selected = selected;
        m_hovered = hovered;
        endResetModel();
        return;
    }
    m_selected = selected;
    m_hovered = hovered;
    if (!m_hits.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_hits.size()) - 1));
}

int HitModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant HitModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const PanelHit& hit = m_hits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Falls back to the bare title until setTexts has supplied a wording for the new-page row.
        return hit.isNewPage() && m_newPage ? m_newPage(hit.title) : hit.title;
    case ItemKeyRole:
        return QStringLiteral("panelHit:%1").arg(index.row());
    case SelectedRole:
        return index.row() == m_selected;
    case HoveredRole:
        return m_hovered && *m_hovered == index.row();
    // The text on the right: nothing for a new page, the folder for a hit by name, and for a hit
    // by content the folder with the content wording, as in "Work · text", or the wording alone in
    // the root.
    case SecondRole:
        if (hit.isNewPage())
            return QString();
        if (hit.byName)
            return hit.folder;
        return hit.folder.isEmpty() ? m_contentMatch : hit.folder + QStringLiteral(" · ") + m_contentMatch;
    // Answers just whether this is the new-page row, which decides the icon, the weight and the
    // colour of the title.
    case HitRole:
        return hit.isNewPage();
    default:
        return {};
    }
}

void HitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const PalettePtr outer = paletteOf(option);
    const bool selected = index.data(HitModel::SelectedRole).toBool();
    const bool hovered = index.data(HitModel::HoveredRole).toBool();
    const bool newPage = index.data(HitModel::HitRole).toBool();
    // On a selected row the inks come from the palette made for the selection, while the fill
    // still comes from the outer one.
    const PalettePtr palette = selected ? outer->onSel() : outer;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap below the row belongs to its rectangle, as sizeHint adds it; it is kept free of the
    // fill here.
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -kGap);
    if (selected || hovered) {
        QColor fill = outer->highlight;
        // A hovered row gets a fainter form of the selection's fill, much fainter where the
        // palette sets selInk.
        if (!selected)
            fill = withAlpha(fill, outer->selInk ? 0.18 : 0.5);
        QPainterPath path;
        path.addRoundedRect(row, 6, 6);
        painter->fillPath(path, fill);
    }
    // Icon: a plus for the new-page row, a document outline for a page.
    const QRectF icon(row.left() + 12, row.center().y() - 8, 16, 16);
    if (newPage) {
        painter->setPen(QPen(palette->accent, 1.6));
        painter->drawLine(QPointF(icon.center().x(), icon.top() + 2), QPointF(icon.center().x(), icon.bottom() - 2));
        painter->drawLine(QPointF(icon.left() + 2, icon.center().y()), QPointF(icon.right() - 2, icon.center().y()));
    } else {
        painter->setPen(QPen(palette->muted, 1.3));
        QPainterPath page;
        const QRectF sheet = icon.adjusted(2.5, 0.5, -2.5, -0.5);
        page.moveTo(sheet.topLeft());
        page.lineTo(sheet.right() - 4, sheet.top());
        page.lineTo(sheet.right(), sheet.top() + 4);
        page.lineTo(sheet.bottomRight());
        page.lineTo(sheet.bottomLeft());
        page.closeSubpath();
        painter->drawPath(page);
        painter->drawLine(QPointF(sheet.left() + 2.5, sheet.top() + 7), QPointF(sheet.right() - 2.5, sheet.top() + 7));
        painter->drawLine(QPointF(sheet.left() + 2.5, sheet.top() + 10.5), QPointF(sheet.right() - 2.5, sheet.top() + 10.5));
    }

    QFont titleFont = option.font;
    titleFont.setPixelSize(14);
    titleFont.setWeight(newPage ? QFont::Normal : QFont::DemiBold);
    QFont secondFont = option.font;
    secondFont.setPixelSize(12);
    const QString second = index.data(HitModel::SecondRole).toString();
    const QFontMetricsF secondMetrics(secondFont);
    // The right text takes at most 45% of the row, 180 of 400, so the title keeps its space. The
    // extra pixel keeps rounding from eliding a text that fits.
    const double secondWidth = second.isEmpty() ? 0 : std::min(secondMetrics.horizontalAdvance(second) + 1, row.width() * 0.45);
    // In a row of 400 starting at 0 the icon ends at 28 and the title starts at 38. With a right
    // text of 100 the title is 400 − 12 − 100 − 12 − 28 − 10 = 238 wide and ends at 276, 12 before
    // the right text at 288.
    const QRectF textBox(icon.right() + 10, row.top(), row.right() - 12 - secondWidth - (second.isEmpty() ? 0 : 12) - icon.right() - 10,
                         row.height());
    painter->setFont(titleFont);
    painter->setPen(newPage ? palette->accent : palette->text);
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textBox.width()));
    if (!second.isEmpty()) {
        painter->setFont(secondFont);
        painter->setPen(palette->muted);
        const QRectF secondBox(row.right() - 12 - secondWidth, row.top(), secondWidth, row.height());
        // Elided at the left, so the end stays readable: the innermost folder or the content
        // wording.
        painter->drawText(secondBox, Qt::AlignRight | Qt::AlignVCenter,
                          secondMetrics.elidedText(second, Qt::ElideLeft, secondWidth));
    }
    painter->restore();
}

QSize HitDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(100, kRowHeight + kGap);
}

// The look takes part in the comparison because it changes the row heights, which a repaint alone
// would not measure again. With everything equal, nothing is emitted.
void MatchModel::setMatches(const QList<PanelMatch>& matches, int selected, bool rendered, const QString& paper)
{
    if (matches != m_matches || rendered != m_rendered || paper != m_paper) {
        beginResetModel();
        m_matches = matches;
        m_selected = selected;
        m_rendered = rendered;
        m_paper = paper;
        endResetModel();
        return;
    }
    if (selected != m_selected) {
        m_selected = selected;
        if (!m_matches.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_matches.size()) - 1));
    }
}

std::optional<int> MatchModel::matchAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return std::nullopt;
    return index.row();
}

int MatchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant MatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_matches.at(index.row()).text;
    case ItemKeyRole:
        return QStringLiteral("panelMatch:%1").arg(index.row());
    case SelectedRole:
        return index.row() == m_selected;
    case FirstRole:
        // The first card has nothing above it to be set apart from, so it gets neither the "⋮" row
        // nor the separating line.
        return index.row() == 0;
    default:
        return {};
    }
}

namespace {

struct CardGeometry {
    bool rendered = false;
    QFont font;
    int lineHeight = 0;
    int gap = 0;      // the "⋮" row above every card but the first (source look)
    int textLeft = 0;
    int textWidth = 0;
};

// The cast requires the view to show the MatchModel itself; an index from a proxy model would be
// read as the wrong type.
CardGeometry geometryOf(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* model = static_cast<const MatchModel*>(index.model());
    CardGeometry geometry;
    geometry.rendered = model->rendered();
    geometry.font = geometry.rendered ? renderedFont(option.widget) : sourceFont(option.widget);
    geometry.lineHeight = lineHeightOf(geometry.rendered);
    const bool first = index.data(MatchModel::FirstRole).toBool();
    // One whole text line, so the lines of a source card stay in step with the row above.
    geometry.gap = geometry.rendered || first ? 0 : geometry.lineHeight;
    geometry.textLeft = geometry.rendered ? 16 : MatchDelegate::kGutter + kTextGap;
    // The widget's width is preferred to the option's rectangle, so that measuring and painting
    // wrap the text at the same place.
    const int width = option.widget ? option.widget->width() : option.rect.width();
    // A rendered card in a widget of 300 has 300 − 16 − 16 = 268 for its text. The floor of 40
    // keeps a very narrow panel from giving a zero or negative width.
    geometry.textWidth = std::max(40, width - geometry.textLeft - 16);
    return geometry;
}

} // namespace

void MatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const PalettePtr palette = paletteOf(option);
    const auto* model = static_cast<const MatchModel*>(index.model());
    const PanelMatch& match = model->match(index.row());
    const CardGeometry geometry = geometryOf(option, index);
    const bool selected = index.data(MatchModel::SelectedRole).toBool();
    painter->save();
    const QRect rect = option.rect;
    // The card proper, without the "⋮" row above it; selection, line number and text are placed
    // from its top.
    const QRect card = rect.adjusted(0, geometry.gap, 0, 0);

    if (!geometry.rendered) {
        // On the source paper (drawn around the list): a gutter with its divider, and on the ruled papers a
        // rule under every text line.
        const bool well = model->paper() == QLatin1String("well");
        const PaperColors paper(*palette, palette->isDark);
        // Runs over the full row height with the gap included, so the divider continues unbroken
        // from card to card.
        painter->fillRect(QRect(rect.left() + kGutter - 1, rect.top(), 1, rect.height()), well ? palette->line : paper.marginLine);
        if (!well) {
            // Starts at 1, so a rule lies at the bottom of each line: a line height of 22 in a
            // card of 66 puts them at 21.5, 43.5 and 65.5 below its top, and the fourth, at 88,
            // ends the loop.
            for (int k = 1; k * geometry.lineHeight <= card.height() + 0.5; ++k) {
                const double y = card.top() + std::floor(k * geometry.lineHeight) - 0.5;
                painter->fillRect(QRectF(rect.left(), y, rect.width(), 1), paper.ruleLine);
            }
        }
        if (geometry.gap > 0) {
            const TextStyle number = lineNumberStyle(palette->muted, geometry.lineHeight, option.widget);
            painter->setFont(number.font);
            painter->setPen(number.color);
            painter->drawText(QRect(rect.left(), rect.top(), kGutter - 10, geometry.gap), Qt::AlignRight | Qt::AlignVCenter,
                              QString(QChar(0x22EE)));
        }
    } else if (!index.data(MatchModel::FirstRole).toBool()) {
        painter->fillRect(QRect(rect.left() + 12, rect.top(), rect.width() - 24, 1), palette->line);
    }

    if (selected) {
        // Painted after the rules and before the text, so the tint covers the paper but not the
        // letters.
        painter->fillRect(card, withAlpha(palette->accent, 0.08));
        painter->fillRect(QRect(card.left(), card.top(), 2, card.height()), palette->accent);
    }
    if (!geometry.rendered) {
        const TextStyle number = lineNumberStyle(palette->muted, geometry.lineHeight, option.widget);
        painter->setFont(number.font);
        painter->setPen(number.color);
        // match.line counts from 0, the number shown from 1. It stands beside the excerpt's first
        // text line only, however many lines the excerpt wraps to.
        painter->drawText(QRect(rect.left(), card.top(), kGutter - 10, geometry.lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(match.line + 1));
    }
    // Only the top padding is needed to place the text; sizeHint counts it twice, for top and
    // bottom.
    const int padding = geometry.rendered ? kCardPadding : 0;
    drawExcerpt(*painter, match, geometry.font, QPointF(rect.left() + geometry.textLeft, card.top() + padding),
                geometry.textWidth, geometry.lineHeight, *palette);
    painter->restore();
}

QSize MatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CardGeometry geometry = geometryOf(option, index);
    const PanelMatch& match = static_cast<const MatchModel*>(index.model())->match(index.row());
    const int lines = excerptLines(match, geometry.font, geometry.textWidth, geometry.lineHeight);
    const int padding = geometry.rendered ? 2 * kCardPadding : 0;
    // A rendered excerpt of 3 lines gives 0 + 3 × 25 + 16 = 91. A source card after the first has
    // no padding but one more line height for its gap.
    return QSize(geometry.textWidth, geometry.gap + lines * geometry.lineHeight + padding);
}

} // namespace velumo
