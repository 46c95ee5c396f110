/*
 * Finds the palette that applies at a widget and keeps zones in step with it. Palette::of() climbs
 * to the nearest carried theme, gathering zones on the way, then runs the theme's palette through
 * them. Each zone remembers its last outside palette and the result, so repeated lookups give the
 * same pointer, and refreshSelf() compares pointers to decide whether the zone needs its own
 * QPalette. It builds that QPalette on the parent's, so outer zones must be refreshed before inner
 * ones.
 */
#include "ui/theme/palette_zone.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QVarLengthArray>

namespace velumo {

PalettePtr Palette::of(const QWidget* context)
{
    QVarLengthArray<const PaletteZone*, 4> zones;
    const Theme* theme = nullptr;
    for (const QWidget* widget = context; widget && !theme; widget = widget->parentWidget()) {
        // The starting widget counts too: asking for a zone itself gives the palette inside it,
        // which is why refreshSelf() asks for its parent.
        if (const auto* zone = qobject_cast<const PaletteZone*>(widget))
            zones.append(zone);
        theme = Theme::carriedBy(widget);
    }
    if (!theme && qApp)
        theme = Theme::carriedBy(qApp);
    // Every window is themed before it is shown; without a theme the default palette stands in.
    PalettePtr palette = theme ? theme->palette : Palette::byId(QString());
    // Zones were gathered from the inside out, so they are applied in reverse: the outermost
    // derives from the theme, and each inner one from that result.
    for (auto it = zones.crbegin(); it != zones.crend(); ++it)
        palette = (*it)->derived(palette);
    return palette;
}

Deco Deco::of(const QWidget* context)
{
    return forPalette(*Palette::of(context));
}

BodyFont BodyFont::of(const QWidget* context)
{
    const Theme* theme = Theme::of(context);
    return theme ? theme->bodyFont : BodyFont{};
}

PaletteZone::PaletteZone(Derive derive, QWidget* child, QWidget* parent)
    : QWidget(parent), m_derive(std::move(derive))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // setChild() uses layout(), so the layout must be in place first.
    setChild(child);
    refreshSelf();
}

void PaletteZone::setChild(QWidget* child)
{
    // Without this check, setting the current child again would delete the widget being installed.
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void PaletteZone::setDerive(Derive derive)
{
    m_derive = std::move(derive);
    // The cached result came from the old function; if it were kept, the same outside palette
    // would still return it.
    m_lastOutside.reset();
    m_lastInside.reset();
    refresh();
}

PalettePtr PaletteZone::derived(const PalettePtr& outside) const
{
    // Only the latest outside palette is remembered. Holding it also keeps it alive, so a new
    // palette cannot take its address and match by accident.
    if (outside != m_lastOutside) {
        m_lastOutside = outside;
        m_lastInside = m_derive ? m_derive(outside) : outside;
    }
    return m_lastInside;
}

QWidget* PaletteZone::outer(QWidget* context)
{
    QWidget* result = context;
    // The climb goes on to the top, so the last zone met, the outermost, decides. If that zone has
    // no parent, the zone itself is returned.
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (qobject_cast<PaletteZone*>(widget))
            result = widget->parentWidget() ? widget->parentWidget() : widget;
    }
    return result;
}

void PaletteZone::refresh()
{
    refreshSelf();
    refreshZonesIn(this);
}

void PaletteZone::refreshZonesIn(QWidget* root)
{
    // findChildren lists parents before their descendants, so each zone derives from a refreshed outside.
    const auto zones = root->findChildren<PaletteZone*>();
    for (PaletteZone* zone : zones)
        zone->refreshSelf();
}

void PaletteZone::refreshSelf()
{
    const PalettePtr outside = Palette::of(parentWidget());
    const PalettePtr inside = derived(outside);
    if (inside == outside) {
        // A default QPalette clears the roles set earlier, so the zone inherits from its parent
        // again.
        setPalette(QPalette());
    } else {
        QPalette palette = parentWidget() ? parentWidget()->palette() : QPalette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            palette.setColor(role, inside->text);
        palette.setColor(QPalette::Highlight, withAlpha(inside->accent, 0.3));
        palette.setColor(QPalette::Midlight, inside->hover);
        setPalette(palette);
    }
    update();
}

bool PaletteZone::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A new parent can mean another theme or other enclosing zones, so this zone and those inside
    // it derive again.
    if (event->type() == QEvent::ParentChange)
        refresh();
    return handled;
}

SelInk::SelInk(bool selected, QWidget* child, QWidget* parent)
    : PaletteZone(nullptr, child, parent), m_selected(selected)
{
    // The base is built without a derive function because the lambda reads m_selected, which is
    // initialised only after the base.
    setDerive([this](const PalettePtr& palette) { return m_selected ? palette->onSel() : palette; });
}

void SelInk::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The lambda is the same as before; setting it again drops the cached palette of the old state
    // and refreshes the zones.
    setDerive([this](const PalettePtr& palette) { return m_selected ? palette->onSel() : palette; });
}

} // namespace velumo
