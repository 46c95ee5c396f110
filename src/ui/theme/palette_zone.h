#pragma once
// Re-theming a subtree of widgets with another palette.
//
// A PaletteZone holds one child widget and gives it the palette its derive function makes of the palette
// outside the zone: Palette::of any widget inside answers the derived palette, and the zone's QPalette
// gives Qt's own widgets the derived text, hover and selection colours. When derive returns the palette
// it was given, the zone changes nothing. SelInk is the zone of a row drawn selected: its content takes
// Palette::onSel while selected. Zones nest; the theme outside all of them is found with outer().
// UI thread only.

#include "ui/theme/palette.h"

#include <QWidget>
#include <functional>

namespace velumo {

class PaletteZone : public QWidget {
    Q_OBJECT
public:
    using Derive = std::function<PalettePtr(const PalettePtr&)>;

    // Takes ownership of child (which may be null and set later with setChild).
    PaletteZone(Derive derive, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);

    // The palette inside the zone for the given palette outside it; the same record for the same input, so
    // identity comparisons hold across calls.
    PalettePtr derived(const PalettePtr& outside) const;

    // The nearest widget at or above context that lies outside every enclosing zone (context itself when
    // it is in no zone): dialogs and context menus open from it so that they take the window's theme.
    static QWidget* outer(QWidget* context);

    // Re-derives this zone and every zone inside it from the current palette outside.
    void refresh();
    // Re-derives every zone inside root (used when a theme is applied).
    static void refreshZonesIn(QWidget* root);

protected:
    void setDerive(Derive derive);
    bool event(QEvent* event) override;

private:
    void refreshSelf();

    Derive m_derive;
    QWidget* m_child = nullptr;
    mutable PalettePtr m_lastOutside;
    mutable PalettePtr m_lastInside;
};

// The content of a row: re-themed with Palette::onSel while selected (only palettes with a selection ink
// change).
class SelInk : public PaletteZone {
    Q_OBJECT
public:
    SelInk(bool selected, QWidget* child, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

private:
    bool m_selected;
};

} // namespace velumo
