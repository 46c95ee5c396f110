#pragma once
// The looks of the trash screens. The user chooses one of three trash styles (dimmed paper, dashed tray,
// striped); themes whose base is "bauhaus" replace all three by their grid-paper look. Everything that
// depends on the style or the grid is decided here, as pure functions of the style and the palette, so the
// screens only paint what these answer. QtGui only.

#include <QColor>
#include <QMargins>
#include <QString>
#include <QList>
#include <optional>

class QPainter;
class QRectF;

namespace velumo {

class L;
struct Palette;
class WorkspaceController;

enum class TrashStyle { dim, dashed, striped };

// The three styles in their order.
const QList<TrashStyle>& trashStyles();
// The stored name of a style ("dim", "dashed", "striped").
QString trashStyleName(TrashStyle style);
// The style of a stored name; any other text gives dim.
TrashStyle trashStyleOf(const QString& name);
// The label of a style ("Dimmed paper", "Dashed tray", "Striped").
QString trashStyleLabel(TrashStyle style, const L& texts);
// The style of the controller's settings.
TrashStyle trashStyle(const WorkspaceController& controller);

// The grid-paper look: four opaque colours.
struct TrashGrid {
    QColor paper;
    QColor line;
    QColor card;
    QColor accent;
};
// The grid of a palette whose theme's base id is "bauhaus"; none for every other theme.
std::optional<TrashGrid> trashGridOf(const Palette& palette);

// What lies behind a pane: a fill, and optionally diagonal stripes or a 16-px grid over it.
struct TrashBackground {
    QColor fill;
    std::optional<QColor> stripes;
    std::optional<QColor> grid;
};
// The background of the trash list and the folder column, or (`doc`) the one behind the preview.
TrashBackground trashBackground(TrashStyle style, const Palette& palette, bool doc = false);
// Paints a background into `box`.
void paintTrashBackground(QPainter& painter, const QRectF& box, const TrashBackground& background);

// What a card draws.
struct TrashCardLook {
    QColor fill;
    std::optional<QColor> outline;    // 1-px outline, radius as the card's
    bool dashedOutline = false;
    std::optional<QColor> bar;        // a 6-px bar along the left edge (grid)
    double radius = 8;
    QMargins padding;                 // inside the card
    QMargins margins;                 // around the card (left, top, right, bottom)
    bool reink = false;               // the content takes the palette's selection ink
};
TrashCardLook trashCardLook(TrashStyle style, const Palette& palette, bool hovered, bool selected);

// The preview's sheet: a tray inset 28 px left and right and 24 px at the top, reaching the bottom, its
// top corners rounded by 10 and outlined on the top and both sides.
struct TrashSheet {
    QColor fill;
    QColor outline;
    double strokeWidth = 1.5;
    bool dashed = true;
};
// The sheet of a style; none for dim and for the grid.
std::optional<TrashSheet> trashSheet(TrashStyle style, const Palette& palette);
inline constexpr QMargins kTrashSheetInset{28, 24, 28, 0};

// The preview's read-only bar.
struct TrashReadOnlyBarLook {
    QColor fill;
    QColor bottomLine;
    std::optional<QColor> leftBar;    // 6 px (grid)
    std::optional<QColor> badgeBorder; // none: the label has no box (grid)
    QColor label;
    QColor message;
    int sidePadding = 16;
};
TrashReadOnlyBarLook trashReadOnlyBarLook(TrashStyle style, const Palette& palette);

} // namespace velumo
