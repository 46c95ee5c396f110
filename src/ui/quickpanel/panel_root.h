#pragma once
// PanelRoot: the panel engine's root view. It gives the panel's window the theme and language of the
// appearance the main engine last sent (themes built without font arguments: only built-in families and
// the built-in code font) and shows PanelView, which keeps its state across appearance changes.
// UI thread only.

#include <QWidget>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include "quickpanel/panel_records.h"


namespace velumo {

class PanelEngine;
class PanelView;
class SystemColorScheme;

// The palette id and dark flag of an appearance: a fixed theme's own palette, or while it follows the
// platform the light or dark choice. And the language: "en" or "zh" ("system" by the platform locale).
struct PanelLook {
    QString paletteId;
    bool dark = false;
    QString language;

    bool operator==(const PanelLook&) const = default;
};
PanelLook resolvePanelLook(const PanelAppearance& appearance, bool systemDark);

class PanelRoot : public QWidget {
    Q_OBJECT
public:
    // `colorScheme` (not owned, may be null: then one that reads the desktop portal is made).
    explicit PanelRoot(PanelEngine& engine, SystemColorScheme* colorScheme = nullptr, QWidget* parent = nullptr);

    PanelView* view() const { return m_view; }
    const PanelLook& look() const { return m_look; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    PanelEngine& m_engine;
    SystemColorScheme* m_colorScheme;
    PanelView* m_view;
    PanelLook m_look;
    bool m_themed = false;
};

} // namespace velumo
