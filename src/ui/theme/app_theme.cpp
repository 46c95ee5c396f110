/*
 * Turns a palette and font options into one filled-in Theme value. Font families are resolved
 * first, then the decoration is derived from the palette, and the radii and popup borders are read
 * from that decoration. Colours are copied from the palette or computed from it, so the same
 * palette and fonts give the same theme. Nothing here touches a widget; applyTheme and
 * applyApplicationTheme put the result on Qt.
 */
#include "ui/theme/app_theme.h"

#include "platform/font_library.h"
#include "ui/theme/color_math.h"

namespace velumo {

namespace {

// Text on the accent: near-black or white, whichever stands out more from it. Bright accents such as
// EA8470 take near-black; so does the red E6443A of bauhaus-dark, on which white reaches only 4.0:1.
QColor onAccentOf(const QColor& accent)
{
    const QColor nearBlack = rgb(0x111111);
    const QColor white(Qt::white);
    // Equal contrast goes to white, since near-black must be strictly better.
    return contrastRatio(nearBlack, accent) > contrastRatio(white, accent) ? nearBlack : white;
}

} // namespace

const QString Fonts::defaultMono = QStringLiteral("JetBrains Mono");

const QStringList& Fonts::monoFallback()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList families = {
        QStringLiteral("JetBrains Mono"), QStringLiteral("SF Mono"),         QStringLiteral("Menlo"),
        QStringLiteral("Consolas"),       QStringLiteral("DejaVu Sans Mono"), QStringLiteral("PingFang SC"),
        QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")};
    return families;
}

Theme buildTheme(const PalettePtr& palette, const BuildThemeOptions& options)
{
    // The palette is dereferenced unchecked, so callers must pass a non-null one.
    const Palette& p = *palette;
    Theme theme;
    theme.palette = palette;

    const ThemeFonts fonts = ThemeFonts::of(p.id);
    const QStringList uiFamilies = ThemeFonts::resolve(fonts.ui, options.fontReady, options.standIn);
    const bool followTheme = options.bodyFont == QLatin1String("theme");
    // With "system" neither branch runs: both family lists stay empty, which BodyFont reads as the
    // platform's font. Heading families are filled only when following the theme.
    if (followTheme) {
        theme.bodyFont.bodyFamilies = ThemeFonts::resolve(fonts.body, options.fontReady, options.standIn);
        theme.bodyFont.headingFamilies = ThemeFonts::resolve(fonts.heading, options.fontReady, options.standIn);
    } else if (options.bodyFont != QLatin1String("system")) {
        // A chosen font counts whether or not it is registered yet; it takes over once it is.
        theme.bodyFont.bodyFamilies = QStringList{FontLibrary::family(options.bodyFont)};
    }
    theme.monoFamily = options.sourceFont == QLatin1String("jetbrains-mono") ? Fonts::defaultMono
                                                                            : FontLibrary::family(options.sourceFont);
    if (!uiFamilies.isEmpty())
        theme.fontFamily = uiFamilies.constFirst();
    // With no interface family, mid(1) is empty too, leaving "PingFang SC" as the only fallback
    // and fontFamily unset.
    theme.fontFallback = uiFamilies.mid(1) + QStringList{QStringLiteral("PingFang SC")};

    theme.dark = p.isDark;
    theme.deco = Deco::forPalette(p);
    theme.buttonRadius = theme.deco.r(4);
    theme.onAccent = onAccentOf(p.accent);
    // Filled by position, so the order must match ColorScheme's fields; the accent serves as both
    // seed and primary.
    theme.colorScheme = {p.accent, theme.dark, p.accent, theme.onAccent, p.surface, p.text, p.line};

    theme.scaffoldBackground = p.surface;
    theme.dividerColor = p.line;
    theme.hoverColor = p.hover;
    theme.focusColor = p.hover;
    theme.highlightColor = p.highlight;
    theme.splashColor = withAlpha(p.highlight, 0);
    theme.textColor = p.text;
    theme.cursorColor = p.accent;
    theme.selectionColor = withAlpha(p.accent, 0.22);

    theme.popupMenu.background = p.raised;
    theme.popupMenu.radius = theme.deco.r(8);
    // Other themes leave borderColor unset and borderWidth at 0.
    if (theme.deco.hardEdges) {
        theme.popupMenu.borderColor = p.text;
        theme.popupMenu.borderWidth = theme.deco.borderWidth;
    }
    theme.popupMenu.textColor = p.text;
    theme.dialogBackground = p.raised;

    theme.switches.thumbOff = p.muted;
    theme.switches.thumbOn = p.isDark ? p.surface : QColor(Qt::white);
    theme.switches.trackOff = p.sunken;
    theme.switches.trackOn = p.accent;
    theme.switches.outlineOff = p.muted;
    theme.switches.outlineOn = p.accent;
    return theme;
}

} // namespace velumo
