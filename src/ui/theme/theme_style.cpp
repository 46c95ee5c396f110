#include "ui/theme/theme_style.h"

#include "ui/theme/color_math.h"

namespace velumo {

namespace {

QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

QString px(double value)
{
    return QString::number(value, 'g', 4) + QStringLiteral("px");
}

} // namespace

QPalette themePalette(const Theme& theme)
{
    const Palette& p = *theme.palette;
    QPalette palette;
    const auto all = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    all(QPalette::Window, theme.scaffoldBackground);
    all(QPalette::WindowText, theme.textColor);
    all(QPalette::Base, p.paper);
    all(QPalette::AlternateBase, p.sunken);
    all(QPalette::Text, theme.textColor);
    all(QPalette::Button, p.raised);
    all(QPalette::ButtonText, theme.textColor);
    all(QPalette::BrightText, theme.onAccent);
    all(QPalette::Highlight, theme.selectionColor);
    all(QPalette::HighlightedText, theme.textColor);
    all(QPalette::ToolTipBase, p.raised);
    all(QPalette::ToolTipText, theme.textColor);
    all(QPalette::PlaceholderText, p.muted);
    all(QPalette::Link, p.accent);
    all(QPalette::LinkVisited, p.accent);
    all(QPalette::Light, p.raised);
    all(QPalette::Midlight, p.hover);
    all(QPalette::Mid, p.line);
    all(QPalette::Dark, p.line);
    all(QPalette::Shadow, p.line);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, p.muted);
    return palette;
}

QFont themeFont(const Theme& theme, QFont base)
{
    if (theme.fontFamily)
        base.setFamily(*theme.fontFamily);
    const QString main = base.family();
    base.setFamilies(main.isEmpty() ? theme.fontFallback : QStringList{main} + theme.fontFallback);
    return base;
}

QString themeStyleSheet(const Theme& theme, bool composited)
{
    const Palette& p = *theme.palette;
    const PopupMenuStyle& menu = theme.popupMenu;
    // A menu drawn without a compositor has no shadow to set it off from what lies under it: a square box
    // with a line round it instead.
    const bool boxed = !composited && !menu.borderColor;
    QString menuBorder = QStringLiteral("none");
    if (menu.borderColor)
        menuBorder = px(menu.borderWidth) + QStringLiteral(" solid ") + cssColor(*menu.borderColor);
    else if (boxed)
        menuBorder = QStringLiteral("1px solid ") + cssColor(p.line);
    const QString button = px(theme.buttonRadius);
    QString sheet;
    sheet += QStringLiteral("QMenu { background: %1; color: %2; border: %3; border-radius: %4; font-size: %5; padding: 4px; }\n")
                 .arg(cssColor(menu.background), cssColor(menu.textColor), menuBorder, px(boxed ? 0 : menu.radius), px(menu.textSize));
    sheet += QStringLiteral("QMenu::item { background: transparent; padding: 4px 16px; border-radius: %1; }\n")
                 .arg(px(theme.buttonRadius));
    sheet += QStringLiteral("QMenu::item:selected { background: %1; }\n").arg(cssColor(theme.hoverColor));
    sheet += QStringLiteral("QMenu::item:disabled { color: %1; }\n").arg(cssColor(p.muted));
    sheet += QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 4px 8px; }\n").arg(cssColor(theme.dividerColor));
    sheet += QStringLiteral("QDialog { background: %1; }\n").arg(cssColor(theme.dialogBackground));
    // The field that edits a row of an item view (the name of a new folder in Qt's file dialog) has no frame,
    // and the style sheet engine fills such a field white whatever its palette says: it is given the colours
    // of the window's surface, its selection as that shows over the surface (the engine drops its transparency).
    sheet += QStringLiteral("QAbstractItemView QLineEdit { background: %1; color: %2; selection-background-color: %3; "
                            "selection-color: %2; }\n")
                 .arg(cssColor(p.surface), cssColor(theme.textColor),
                      cssColor(lerpColor(p.surface, opaque(theme.selectionColor), theme.selectionColor.alphaF())));
    sheet += QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 4px 12px; }\n")
                 .arg(cssColor(p.raised), cssColor(theme.textColor), cssColor(theme.dividerColor), button);
    sheet += QStringLiteral("QPushButton:hover, QToolButton:hover { background: %1; }\n").arg(cssColor(theme.hoverColor));
    sheet += QStringLiteral("QPushButton:pressed, QToolButton:pressed { background: %1; }\n").arg(cssColor(theme.highlightColor));
    sheet += QStringLiteral("QPushButton:default { background: %1; color: %2; border-color: %1; }\n")
                 .arg(cssColor(theme.colorScheme.primary), cssColor(theme.colorScheme.onPrimary));
    sheet += QStringLiteral("QPushButton:disabled { color: %1; }\n").arg(cssColor(p.muted));
    // A disabled confirm button loses its accent fill: muted text does not read on the accent, and a filled
    // button would look as if it could be pressed.
    sheet += QStringLiteral("QPushButton:default:disabled { background: %1; color: %2; border-color: %3; }\n")
                 .arg(cssColor(p.raised), cssColor(p.muted), cssColor(theme.dividerColor));
    sheet += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1; padding: 2px; }\n").arg(button);
    // Tooltips take the window's rules through the widget they are shown for: the raised colour with a line
    // round it, square (a tooltip is a window of its own, drawn without a compositor's rounding).
    sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 3px 6px; }\n")
                 .arg(cssColor(p.raised), cssColor(theme.textColor), cssColor(theme.dividerColor));
    return sheet;
}

QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString textButtonStyle(const Palette& palette)
{
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 4px 12px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(cssColor(palette.accentOn(palette.raised)), cssColor(palette.hover));
}

MenuBarColors menuBarColors(const Palette& palette)
{
    const PalettePtr band = palette.titleBar();
    return {band->paper, band->text, band->line, band->hover, band->highlight, band->onSel()->text};
}

QString menuBarStyleSheet(const Palette& palette)
{
    const MenuBarColors colors = menuBarColors(palette);
    return QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; padding: 2px 6px; }"
                          "QMenuBar::item { background: transparent; padding: 3px 9px; border-radius: 4px; }"
                          "QMenuBar::item:selected { background: %4; }"
                          "QMenuBar::item:pressed { background: %5; color: %6; }")
        .arg(cssColor(colors.background), cssColor(colors.text), cssColor(colors.line), cssColor(colors.hover),
             cssColor(colors.pressed), cssColor(colors.pressedText));
}

} // namespace velumo
