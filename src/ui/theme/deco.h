#pragma once
// Deco: the decoration settings of a paper theme (corner scale, rules, textures, seal, frame, ruled paper,
// tile band, leather, sheets, headings, checkboxes, links, tags, selection marks).
//
// One fixed row exists per base theme id; a dark variant takes its light partner's row, without the page
// texture unless the row keeps it. Rows are plain values; everything here is pure and QtGui only.

#include "ui/theme/box_shadow.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace velumo {

struct Palette;

enum class PaperTexture { none, grain, fiber, longFiber, laid, leather, cardboard };
enum class SelectStyle { fill, text, bookmark };
enum class CheckStyle { standard, round, square };
enum class LinkStyle { none, underline, wavy };

// "PaperTexture.grain", "SelectStyle.fill", …
QString enumText(PaperTexture value);
QString enumText(SelectStyle value);
QString enumText(CheckStyle value);
QString enumText(LinkStyle value);

// The texture of its name ("grain"); std::nullopt for any other text.
std::optional<PaperTexture> paperTextureFromName(const QString& name);

// The heading look of the page editors.
struct HeadingDeco {
    int h1Weight = 600;
    int h2Weight = 600;                  // deeper levels always use 600
    double h1LetterSpacing = 0;          // ems; 0 = none
    std::optional<QString> h1Ornament;   // shown under level-1 headings in the accent
    bool h2Italic = false;
    std::optional<QColor> h2Band;        // level-2 headings in white on a band of this colour
    bool h1Centered = false;
    bool dropCap = false;
};

// Ruled or grid paper behind the rich-text editor page.
struct Ruled {
    double spacing = 0;
    QColor lineLight;
    QColor lineDark;
    std::optional<QColor> marginLight;
    std::optional<QColor> marginDark;
    std::optional<QColor> gridLight;
    std::optional<QColor> gridDark;
};

struct Deco {
    double radiusScale = 1;
    double borderWidth = 1;
    PaperTexture pageTexture = PaperTexture::none;
    PaperTexture sidebarTexture = PaperTexture::none;
    std::optional<QString> sealGlyph;
    bool sealFilled = false;
    std::optional<QColor> sealColor;     // none: the palette's accent
    bool framed = false;
    bool tileBand = false;
    bool leather = false;
    bool sheets = false;
    bool boldControls = false;
    bool hardEdges = false;
    bool titleBarRule = true;
    double sidePadding = 40;
    SelectStyle folderSelect = SelectStyle::fill;
    SelectStyle pageSelect = SelectStyle::fill;
    std::optional<Ruled> ruled;
    std::optional<double> leftPadding;
    HeadingDeco heading;
    CheckStyle checkStyle = CheckStyle::standard;
    LinkStyle linkStyle = LinkStyle::none;
    bool pillTags = false;
    bool keepPaperInDark = true;

    // The decoration row of a palette (by its id's base id; the default row for unknown bases), without the
    // page texture for a dark variant whose row does not keep it.
    static Deco forPalette(const Palette& palette);
    // forPalette of the widget's palette (Palette::of).
    static Deco of(const QWidget* context);

    // A corner radius: size times radiusScale.
    double r(double size) const { return size * radiusScale; }
    // The shadow of popups and pickers on this palette.
    QList<BoxShadow> popupShadow(const Palette& palette) const;

private:
    Deco withoutPaper() const;
};

// The row of a base id in the decoration table, or the default row (deco_table.cpp).
const Deco& decoRow(const QString& baseId);

} // namespace velumo
