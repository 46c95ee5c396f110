/*
 * Builds the fonts and line heights of source text and line numbers, and decides how source text
 * is highlighted. Both text styles go through monoFont and then fontOfPixelSize, so they share one
 * family list and one way of setting fractional sizes. For highlighting, a page format is first
 * reduced to a grammar name, which counts only if the highlighter knows it; the scope formats are
 * built separately from a palette. Nothing is cached, so a changed theme or palette needs a new
 * call.
 */
#include "ui/editor/source_text_style.h"

#include "kit/highlight/syntax_highlight.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace velumo {

QFont fontOfPixelSize(QFont font, qreal pixels)
{
    // QFont::setPixelSize takes an int, so only whole sizes can go this way; a fractional one
    // would lose its fraction.
    if (pixels == std::round(pixels)) {
        font.setPixelSize(int(pixels));
        return font;
    }
    // Qt turns a point size into pixels with the logical DPI of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 DPI is assumed. There 13.5 px becomes 13.5 × 72 / 96 = 10.125 points.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    return font;
}

namespace {

QFont monoFont(qreal pixels, const QWidget* context)
{
    QFont font;
    // The theme's family comes first and the fallbacks follow, so first() below always has an
    // element.
    QStringList families{Fonts::mono(context)};
    families += Fonts::monoFallback();
    font.setFamily(families.first());
    // Set after setFamily, so that the whole list with its fallbacks is what stays in the font.
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return fontOfPixelSize(font, pixels);
}

} // namespace

TextStyle sourceTextStyle(const QColor& color, const QWidget* context)
{
    // The height comes to 24.975 px, a fraction, so code that stacks rows must not assume whole
    // pixels.
    return {monoFont(kSourceFontSize, context), color, sourceLineHeight()};
}

TextStyle lineNumberStyle(const QColor& color, qreal lineHeight, const QWidget* context)
{
    return {monoFont(kLineNumberFontSize, context), color, lineHeight};
}

qreal sourceLineHeight()
{
    return kSourceFontSize * kSourceLineFactor;
}

std::optional<QString> highlightLanguage(const PageFormat& format)
{
    QString name;
    switch (format.kind()) {
    case PageFormat::Kind::text:
        return std::nullopt;
    case PageFormat::Kind::markdown:
        name = QStringLiteral("markdown");
        break;
    case PageFormat::Kind::json:
        name = QStringLiteral("json");
        break;
    case PageFormat::Kind::yaml:
        name = QStringLiteral("yaml");
        break;
    case PageFormat::Kind::code:
        name = format.language();
        if (name == QLatin1String("html"))
            name = QStringLiteral("xml");
        else if (name == QLatin1String("toml"))
            name = QStringLiteral("ini");
        else if (name == QLatin1String("actionscript"))
            name = QStringLiteral("javascript");
        break;
    }
    // The test comes after the renaming, so it is the replacement that needs a grammar: "toml"
    // passes if "ini" is known. The fixed names of markdown, json and yaml are tested too.
    if (!highlightMode(name))
        return std::nullopt;
    return name;
}

bool highlightMode(const QString& name)
{
    return kit::highlight::grammarName(name).has_value();
}

QHash<QString, QTextCharFormat> highlightTheme(const Palette& palette, bool dark)
{
    const QColor green = dark ? rgb(0xADB98A) : rgb(0x5F6B34);
    const QColor blue = dark ? rgb(0x93B6CF) : rgb(0x3D6684);
    // Weight 400 and upright text are left unset in the format rather than written as values. Of
    // the other weights, 600 gives DemiBold and the rest give Bold.
    auto style = [](const QColor& color, int weight = 400, bool italic = false) {
        QTextCharFormat format;
        format.setForeground(color);
        if (weight != 400)
            format.setFontWeight(weight == 600 ? QFont::DemiBold : QFont::Bold);
        if (italic)
            format.setFontItalic(true);
        return format;
    };
    const QColor& text = palette.text;
    const QColor& secondary = palette.textSecondary;
    const QColor& muted = palette.muted;
    // Only the green and blue depend on `dark` directly; the other colours follow the palette
    // passed in, so the two arguments must belong to the same theme. Each format holds its own
    // colour and does not follow later palette changes.
    return {
        {QStringLiteral("root"), style(text)},
        {QStringLiteral("comment"), style(muted, 400, true)},
        {QStringLiteral("quote"), style(secondary, 400, true)},
        {QStringLiteral("keyword"), style(text, 600)},
        {QStringLiteral("selector-tag"), style(text, 600)},
        {QStringLiteral("built_in"), style(secondary)},
        {QStringLiteral("type"), style(secondary)},
        {QStringLiteral("literal"), style(blue)},
        {QStringLiteral("number"), style(blue)},
        {QStringLiteral("string"), style(green)},
        {QStringLiteral("regexp"), style(green)},
        {QStringLiteral("symbol"), style(blue)},
        {QStringLiteral("attr"), style(secondary)},
        {QStringLiteral("attribute"), style(secondary)},
        {QStringLiteral("variable"), style(text)},
        {QStringLiteral("template-variable"), style(text)},
        {QStringLiteral("meta"), style(muted)},
        {QStringLiteral("title"), style(text, 600)},
        {QStringLiteral("title.function"), style(text, 600)},
        {QStringLiteral("title.class"), style(text, 600)},
        {QStringLiteral("params"), style(text)},
        {QStringLiteral("tag"), style(secondary)},
        {QStringLiteral("name"), style(text, 600)},
        {QStringLiteral("section"), style(text, 700)},
        {QStringLiteral("bullet"), style(muted)},
        {QStringLiteral("emphasis"), style(text, 400, true)},
        {QStringLiteral("strong"), style(text, 700)},
        {QStringLiteral("code"), style(secondary)},
        {QStringLiteral("link"), style(palette.accent)},
        {QStringLiteral("formula"), style(secondary)},
        {QStringLiteral("addition"), style(green)},
        {QStringLiteral("deletion"), style(palette.accent)},
    };
}

} // namespace velumo
