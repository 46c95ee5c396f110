#pragma once
// The paper of the source editor: the three looks (`SourcePaper`), their colours for a palette
// (`PaperColors`), and the painters of the ruled lines, the dashed gutter divider and the small glyph of
// each paper in the paper switcher. Pure QtGui; the widgets are in paper_frame.h and paper_switcher.h.

#include "ui/theme/box_shadow.h"
#include "ui/theme/palette.h"

#include <QColor>
#include <QList>
#include <QString>

class QPainter;
class QRectF;
class QSizeF;

namespace velumo {

enum class SourcePaper {
    ruled,   // a ruled sheet on the desk
    well,    // an inset well without rules
    tray,    // a ruled sheet lying in a tray
};

// "ruled", "well", "tray".
QString sourcePaperName(SourcePaper paper);
// The paper whose name is the text; tray for any other text.
SourcePaper sourcePaperOf(const QString& name);
// The three papers in switcher order.
const QList<SourcePaper>& sourcePapers();
// Whether the paper shows ruled lines behind the text.
inline bool isRuledPaper(SourcePaper paper) { return paper != SourcePaper::well; }

struct PaperColors {
    QColor ruleLine;     // ruled lines
    QColor marginLine;   // the gutter divider of ruled and tray paper
    QColor tray;         // tray background
    QColor well;         // well background
    QColor desk;         // around the ruled sheet
    QColor sheet;        // the sheet
    QColor edge;         // 1 px sheet and well border
    QColor insetShade;   // top of the inner shadow
    QColor insetLine;    // top line of the inner shadow
    QList<BoxShadow> sheetShadows;

    PaperColors(const Palette& palette, bool dark);
};

// The ruled lines over an area: 1 px lines in the colour across its full width at floor(y) + 0.5, for
// y = first, first + lineHeight, … below the area's bottom, where first = (top − offset) modulo lineHeight
// (non-negative). With offset the vertical scroll offset and top the text's top padding, the lines lie on
// the boundaries of the text's rows and move with them.
void paintRules(QPainter& painter, const QRectF& area, qreal offset, qreal lineHeight, qreal top,
                const QColor& color);
// The y of the first rule for paintRules (in the area's coordinates).
qreal firstRuleY(qreal offset, qreal lineHeight, qreal top);

// A vertical dashed line 1 px wide over the rectangle's height: dashes at x + 0.5 from y to y + 3 for
// y = 0, 6, 12, … (relative to the rectangle's top).
void paintDashedVLine(QPainter& painter, const QRectF& rect, const QColor& color);

// The glyph of a paper in a box of the size, in the colour (strokes 1 px, fills at alpha 60 of 255); the
// tray's inner sheet is filled with `surface`.
void paintPaperGlyph(QPainter& painter, const QSizeF& size, SourcePaper paper, const QColor& color,
                     const QColor& surface);

} // namespace velumo
