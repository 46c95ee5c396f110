#pragma once
// The application theme: what buildTheme makes of a palette — brightness, colour roles, component shapes,
// the theme's interface font, the body and heading fonts (BodyFont) and the code font — as a plain
// description. theme_style.h turns it into Qt's palette, font and style sheet, apply_theme.h puts it on a
// window. Pure; QtGui only.

#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "workspace/theme_fonts.h"

#include <QColor>
#include <QStringList>
#include <optional>

class QObject;
class QWidget;

namespace velumo {

// The code font used wherever code is shown.
struct Fonts {
    // The monospace family of the theme of the widget's context ("JetBrains Mono" when it has none).
    static QString mono(const QWidget* context);
    // The families tried after it: "JetBrains Mono", "SF Mono", "Menlo", "Consolas", "DejaVu Sans Mono",
    // "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC".
    static const QStringList& monoFallback();
    static const QString defaultMono;   // "JetBrains Mono"
};

struct ColorScheme {
    QColor seed;
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor surface;
    QColor onSurface;
    QColor outline;
};

struct PopupMenuStyle {
    QColor background;
    double radius = 0;
    std::optional<QColor> borderColor;   // set only for hard-edged themes
    double borderWidth = 0;
    QColor textColor;
    double textSize = 13;
};

struct SwitchStyle {
    QColor thumbOff;
    QColor thumbOn;
    QColor trackOff;
    QColor trackOn;
    QColor outlineOff;
    QColor outlineOn;
    double outlineWidth = 1.5;
};

struct Theme {
    PalettePtr palette;                  // carried for every view (Palette::of)
    BodyFont bodyFont;                   // carried for the page editors (BodyFont::of)
    Deco deco;                           // Deco::forPalette of the palette
    bool dark = false;
    ColorScheme colorScheme;
    QColor onAccent;
    std::optional<QString> fontFamily;   // the first interface family
    QStringList fontFallback;            // the other interface families, then "PingFang SC"
    QString monoFamily;                  // the code font
    double buttonRadius = 0;             // text, filled, outlined and elevated buttons
    QColor scaffoldBackground;
    QColor dividerColor;
    double dividerSpace = 1;
    double dividerThickness = 1;
    QColor hoverColor;
    QColor focusColor;
    QColor highlightColor;
    QColor splashColor;                  // transparent: no ink splash
    QColor textColor;                    // body and display text
    QColor cursorColor;
    QColor selectionColor;
    PopupMenuStyle popupMenu;
    QColor dialogBackground;
    SwitchStyle switches;

    // The theme of the nearest themed ancestor of the widget, else the application's theme, else null
    // (apply_theme.h).
    static const Theme* of(const QWidget* context);
    // The theme this very widget or the application carries, or null.
    static const Theme* carriedBy(const QObject* object);
};

struct BuildThemeOptions {
    QString bodyFont = QStringLiteral("theme");          // "theme", "system" or a font id
    ThemeFonts::Ready fontReady;                          // null: no downloadable font is ready
    QString sourceFont = QStringLiteral("jetbrains-mono"); // "jetbrains-mono" or a font id
    ThemeFonts::StandIn standIn;                          // installed faces for fonts not ready; null: none
};

// The application theme for a palette.
Theme buildTheme(const PalettePtr& palette, const BuildThemeOptions& options = {});

} // namespace velumo
