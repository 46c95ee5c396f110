#pragma once
// Palette: the colours of one paper theme, read by every view instead of fixed colours.
//
// The 26 built-in palettes (13 light, 13 dark, each paired with a partner of the other kind) are constants
// made once per process and shared read-only; every palette is immutable and handed out as a PalettePtr.
// Palettes are compared by identity (pointer equality): the derived palettes of onSel(), titleBar() and
// lerp() are new records unless they return the palette itself, which they do when nothing changes.
// QtGui only. Finding the palette of a widget (Palette::of) and re-theming a subtree (PaletteZone, SelInk)
// live with the widgets in palette_zone.h.

#include <QColor>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace velumo {

struct Palette;
using PalettePtr = std::shared_ptr<const Palette>;

struct Palette : std::enable_shared_from_this<Palette> {
    QString id;
    QString pairId;                    // the partner theme of the other kind
    bool isDark = false;               // dark brightness and the dark variants of the decorations
    QColor paper2;                     // title-bar paper, desk behind sheets, under a curled corner
    QColor listPaper;                  // page list background (themes without sheets)
    PalettePtr sidebar;                // palette of the sidebar zone, or null
    PalettePtr titleBarPalette;        // palette of the title bar, or null
    std::optional<QColor> selInk;      // ink for the content of selected rows
    QColor surface;                    // window surface
    QColor paper;                      // page paper
    QColor sunken;                     // sunken areas and tracks
    QColor raised;                     // popups, dialogs, pickers
    QColor line;                       // dividers, outlines, borders
    QColor hover;                      // hover and focus tint
    QColor highlight;                  // pressed and selected tint
    QColor codeBg;                     // code blocks and inline code
    QColor text;                       // main text
    QColor textSecondary;              // icons and secondary text
    QColor muted;                      // muted text and hints
    QColor accent;                     // accent: cursor, selection, active marks
    QColor accentSoft;                 // soft accent fill: notices, chips, match highlights
    QList<QColor> textColors;          // the 12 preset text colours, in preset order

    // The colour fields from paper2 to accentSoft, in declaration order, with their names.
    struct ColorField {
        const char* name;
        QColor Palette::*member;
    };
    static const QList<ColorField>& colorFields();

    // The 26 palettes in table order (the order of every unsplit list of themes).
    static const QList<PalettePtr>& all();
    // The palette of a theme id; any other text gives the "xuan" palette.
    static PalettePtr byId(const QString& id);
    // The palette of the widget's context: the theme of the nearest themed ancestor, re-themed by every
    // PaletteZone between it and the widget (palette_zone.cpp).
    static PalettePtr of(const QWidget* context);

    // Interpolation for theme animations: colours blend channel by channel; id, pairId, isDark, the nested
    // palettes and selInk come from other when t >= 0.5 (or t is not a number). Null other: this palette.
    PalettePtr lerp(const PalettePtr& other, double t) const;
    // The palette for content on a selected row: this palette when it has no selInk, else a copy drawn as
    // the other kind with text, textSecondary, muted and accent all in the ink, without nested palettes.
    PalettePtr onSel() const;
    // The title bar's palette: titleBarPalette when present, else this palette with paper2 as its paper.
    PalettePtr titleBar() const;
    // A ground for muted text: `ground` itself when muted text reads on it (4.5:1), else codeBg, the page's
    // darker shade. The themes whose paper and sunken colours are the cover around the pages rather than
    // page tones ("azulejo", "legal", "leather") draw their paper-toned chips and backgrounds this way.
    QColor groundForMuted(const QColor& ground) const;
    // Accent-coloured text (text buttons, warnings, destructive menu items) on `ground`: the accent where it
    // reads (4.5:1), else the text colour (bauhaus-dark's red on its dialogs and menus reaches only 4.3:1).
    QColor accentOn(const QColor& ground) const;

    PalettePtr self() const { return shared_from_this(); }

private:
    PalettePtr withPaper2(const QColor& paper) const;
};

} // namespace velumo
