/*
 * Turns the received appearance into a palette and a language and puts them on the root widget.
 * The constructor, a new appearance and a change of the system's colours all lead to apply, which
 * works out the whole look again but rebuilds the theme only when the palette differs.
 */
#include "ui/quickpanel/panel_root.h"

#include "platform/app_settings.h"
#include "platform/system_color_scheme.h"
#include "ui/quickpanel/panel_engine.h"
#include "ui/quickpanel/panel_view.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/apply_theme.h"

#include <QVBoxLayout>

namespace velumo {

PanelLook resolvePanelLook(const PanelAppearance& appearance, bool systemDark)
{
    PanelLook look;
    if (appearance.theme != QLatin1String("system")) {
        const PalettePtr palette = Palette::byId(appearance.theme);
        // The id comes from the palette found and not from the setting, so apply later compares
        // what was really resolved.
        look.paletteId = palette->id;
        look.dark = palette->isDark;
    } else {
        const PalettePtr palette = Palette::byId(systemDark ? appearance.darkTheme : appearance.lightTheme);
        look.paletteId = palette->id;
        look.dark = palette->isDark;
    }
    // Any value other than the two languages follows the platform: the locale "zh_TW" gives "zh",
    // "de_DE" gives "en".
    if (appearance.language == QLatin1String("zh") || appearance.language == QLatin1String("en"))
        look.language = appearance.language;
    else
        look.language = AppSettings::systemLocale().startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
    return look;
}

PanelRoot::PanelRoot(PanelEngine& engine, SystemColorScheme* colorScheme, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_colorScheme(colorScheme ? colorScheme : new SystemColorScheme(true, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before the first apply, which passes the library state and the paper on to it.
    m_view = new PanelView(engine, nullptr, this);
    layout->addWidget(m_view);
    connect(&m_engine, &PanelEngine::appearanceChanged, this, &PanelRoot::apply);
    connect(m_colorScheme, &SystemColorScheme::changed, this, &PanelRoot::apply);
    apply();
}

void PanelRoot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_themed)
        apply();
}

void PanelRoot::apply()
{
    const PanelAppearance& appearance = m_engine.appearance();
    const PanelLook look = resolvePanelLook(appearance, m_colorScheme->prefersDark());
    // The root carries the theme and language itself, so they hold wherever the engine puts it.
    QWidget* target = this;
    // A change of language alone skips this costly step. m_look still holds the previous look here
    // and is replaced further down, after the comparison.
    if (!m_themed || look.paletteId != m_look.paletteId) {
        // No font arguments: the panel uses only the themes' built-in families and the built-in code font.
        applyTheme(target, buildTheme(Palette::byId(look.paletteId)));
        m_themed = true;
    }
    const QLocale locale = look.language == QLatin1String("zh") ? QLocale(QLocale::Chinese, QLocale::China)
                                                                 : QLocale(QLocale::English, QLocale::UnitedStates);
    if (target->locale() != locale)
        target->setLocale(locale);
    m_look = look;
    // Passed on at every call, since both can change while palette and language stay the same.
    m_view->setHasLibrary(appearance.library.has_value());
    m_view->setPaper(appearance.sourcePaper);
}

} // namespace velumo
