/*
 * Holds the last reported preference and signals when it flips.
 */
#include "platform/system_color_scheme.h"

#include "platform/portal_color_scheme_p.h"

namespace velumo {

SystemColorScheme::SystemColorScheme(bool listen, QObject* parent) : QObject(parent)
{
    if (listen)
        portal::watchColorScheme(this, [this](bool dark) { setPrefersDark(dark); });
}

void SystemColorScheme::setPrefersDark(bool dark)
{
    // A first answer of light equals the initial value, so it emits nothing.
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

} // namespace velumo
