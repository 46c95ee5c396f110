#pragma once
// The raw rows of the palette table (palette_table.cpp), turned into Palette records by palette.cpp.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

// Colour columns, 0xRRGGBB: paper2, listPaper, surface, paper, sunken, raised, line, hover, highlight,
// codeBg, text, textSecondary, muted, accent, accentSoft.
using PaletteColumns = QList<unsigned>;

// One row per theme, in the order of themeIdTable() (domain/theme_ids.h), which gives its partner and kind.
struct PaletteRow {
    QString id;
    PaletteColumns colors;
    std::optional<unsigned> selInk;
};

struct NestedPaletteRow {
    enum Field { sidebar, titleBar };
    QString holder;
    Field field;
    bool isDark;
    PaletteColumns colors;
};

struct PaletteTextColorRow {
    QStringList usedBy;
    QList<unsigned> colors;
};

const QList<PaletteRow>& paletteRows();
const QList<NestedPaletteRow>& nestedPaletteRows();
const QList<PaletteTextColorRow>& paletteTextColorRows();

} // namespace velumo
