/*
 * Decides the colours and measures of the trash screens from a style and a palette. The style
 * comes from the controller's settings as a stored name, which trashStyleOf() turns into a value.
 * Each look function asks trashGridOf() first, and a grid there overrides whatever style is
 * chosen. The results are plain values; of the functions here only paintTrashBackground() draws,
 * handing stripes and grid lines to the shared painters.
 */
#include "ui/trash/trash_look.h"

#include "domain/theme_ids.h"
#include "l10n/l.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/trash/trash_painters.h"
#include "workspace/workspace_controller.h"

#include <QPainter>

namespace velumo {

const QList<TrashStyle>& trashStyles()
{
    static const QList<TrashStyle> styles{TrashStyle::dim, TrashStyle::dashed, TrashStyle::striped};
    return styles;
}

// These names are what the settings store and what trashStyleOf() compares with, so changing one
// turns saved choices into dim. Dim leaves the switch to share the final return, which gives every
// path a value.
QString trashStyleName(TrashStyle style)
{
    switch (style) {
    case TrashStyle::dashed:
        return QStringLiteral("dashed");
    case TrashStyle::striped:
        return QStringLiteral("striped");
    case TrashStyle::dim:
        break;
    }
    return QStringLiteral("dim");
}

// The inverse of trashStyleName(). The comparison is exact, so "striped" gives striped, while
// "Striped" or an empty text falls through to dim.
TrashStyle trashStyleOf(const QString& name)
{
    for (const TrashStyle style : trashStyles())
        if (trashStyleName(style) == name)
            return style;
    return TrashStyle::dim;
}

QString trashStyleLabel(TrashStyle style, const L& texts)
{
    switch (style) {
    case TrashStyle::dashed:
        return texts.trashStyleDashed();
    case TrashStyle::striped:
        return texts.trashStyleStriped();
    case TrashStyle::dim:
        break;
    }
    return texts.trashStyleDim();
}

TrashStyle trashStyle(const WorkspaceController& controller)
{
    return trashStyleOf(controller.settings().trashStyle());
}

std::optional<TrashGrid> trashGridOf(const Palette& palette)
{
    if (themeBaseId(palette.id) != QLatin1String("bauhaus"))
        return std::nullopt;
    if (palette.isDark)
        return TrashGrid{rgb(0x141414), rgb(0x262626), rgb(0x232323), rgb(0x5B8BEF)};
    return TrashGrid{rgb(0xEDEBE6), rgb(0xE0DDD6), rgb(0xFFFFFF), rgb(0x2350B0)};
}

// With the grid look the preview gets the plain surface and only the panes get grid lines. Of the
// styles, only dim tells the two apart: paper behind the preview, sunken behind the panes.
TrashBackground trashBackground(TrashStyle style, const Palette& palette, bool doc)
{
    if (const auto grid = trashGridOf(palette))
        return doc ? TrashBackground{palette.surface, {}, {}} : TrashBackground{grid->paper, {}, grid->line};
    switch (style) {
    case TrashStyle::dim:
        return {palette.groundForMuted(doc ? palette.paper : palette.sunken), {}, {}};
    case TrashStyle::dashed:
        return {palette.groundForMuted(palette.paper), {}, {}};
    case TrashStyle::striped:
        break;
    }
    return {palette.surface, withAlpha(palette.text, palette.isDark ? 0.07 : 0.05), {}};
}

void paintTrashBackground(QPainter& painter, const QRectF& box, const TrashBackground& background)
{
    painter.fillRect(box, background.fill);
    painter.save();
    // The stripes and the grid are drawn from (0, 0), so the origin moves to the box's corner; the
    // fill above takes the box in the caller's coordinates.
    painter.translate(box.topLeft());
    if (background.stripes)
        paintStripes(painter, box.size(), *background.stripes);
    if (background.grid)
        paintGridPaper(painter, box.size(), *background.grid);
    painter.restore();
}

// Selected wins over hovered in every look. A bottom margin and no top one sets the gap between
// cards, for example 8 px in the grid and 2 px in dim.
TrashCardLook trashCardLook(TrashStyle style, const Palette& palette, bool hovered, bool selected)
{
    TrashCardLook look;
    look.padding = QMargins(10, 10, 10, 10);
    if (const auto grid = trashGridOf(palette)) {
        look.fill = selected ? palette.highlight : hovered ? palette.hover : grid->card;
        look.radius = 0;
        look.padding = QMargins(12, 10, 12, 10);
        look.margins = QMargins(12, 0, 12, 8);
        // The conditional covers the whole test: only a selected card in a light palette takes the
        // selection ink, or the text colour if there is none. A selected card in the dark one
        // keeps the accent.
        look.bar = selected && !palette.isDark ? palette.selInk.value_or(palette.text) : grid->accent;
        look.reink = selected;
        return look;
    }
    switch (style) {
    case TrashStyle::dim:
        // At rest the fill has alpha 0, so the pane's background shows through; hovering gives
        // 0.55 and selection 1.
        look.fill = withAlpha(palette.surface, selected ? 1 : hovered ? 0.55 : 0);
        look.margins = QMargins(8, 0, 8, 2);
        break;
    case TrashStyle::dashed:
        // Selection shows in the outline here, solid and in the accent colour, so the fill changes
        // only for a hovered card that isn't selected.
        look.fill = hovered && !selected ? lerpColor(palette.surface, palette.highlight, 0.5) : palette.surface;
        look.outline = selected ? palette.accent : withAlpha(palette.muted, 0.4);
        look.dashedOutline = !selected;
        look.margins = QMargins(10, 0, 10, 6);
        break;
    case TrashStyle::striped:
        look.fill = withAlpha(palette.highlight, selected ? 1 : hovered ? 0.5 : 0);
        look.margins = QMargins(8, 0, 8, 2);
        break;
    }
    return look;
}

std::optional<TrashSheet> trashSheet(TrashStyle style, const Palette& palette)
{
    if (trashGridOf(palette) || style == TrashStyle::dim)
        return std::nullopt;
    if (style == TrashStyle::dashed)
        return TrashSheet{palette.surface, withAlpha(palette.muted, 0.45), 1.5, true};
    return TrashSheet{palette.surface, withAlpha(palette.muted, 0.15), 2, false};
}

// The grid leaves badgeBorder unset and the styles leave leftBar unset, so a bar has either a
// boxed label or an edge bar, not both.
TrashReadOnlyBarLook trashReadOnlyBarLook(TrashStyle style, const Palette& palette)
{
    TrashReadOnlyBarLook look;
    look.bottomLine = palette.line;
    if (const auto grid = trashGridOf(palette)) {
        look.fill = grid->paper;
        look.leftBar = grid->accent;
        look.label = grid->accent;
        look.message = palette.textSecondary;
        look.sidePadding = 14;
        return look;
    }
    if (style == TrashStyle::striped) {
        look.fill = palette.accentSoft;
        look.bottomLine = withAlpha(palette.accent, 0.3);
        look.badgeBorder = palette.accent;
        // Derived from the fill, so it must come after the fill is set.
        look.label = palette.accentOn(look.fill);
        look.message = look.label;
        return look;
    }
    look.fill = palette.groundForMuted(style == TrashStyle::dim ? palette.sunken : palette.paper);
    look.badgeBorder = palette.line;
    look.label = palette.textSecondary;
    look.message = palette.muted;
    return look;
}

} // namespace velumo
