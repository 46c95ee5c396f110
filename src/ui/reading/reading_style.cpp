/*
 * Gathers a theme's palette and fonts into one ReadingStyle and derives the character formats of
 * the page's text from it. Both factories go through makeStyle, which fixes the body and code
 * sizes but leaves the heading size to headingFormat. The free functions below convert between
 * pixel and point sizes and turn colour and size tags into formats; they need no ReadingStyle.
 */
#include "ui/reading/reading_style.h"

#include "ui/editor/source_text_style.h"
#include "ui/editor/text_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/wysiwyg/wysiwyg_style.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace velumo {

namespace {

QFont withPixelSize(QFont font, qreal size)
{
    return fontOfPixelSize(std::move(font), size);
}

QFont monoFont(const QString& family)
{
    // The wanted family comes first and the fallbacks follow in order; the style hint guides Qt's
    // matching when none of them is installed.
    QFont font(family);
    QStringList families{family};
    families += Fonts::monoFallback();
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    return withPixelSize(font, kReadingCodeSize);
}

ReadingStyle makeStyle(PalettePtr palette, const BodyFont& body, const QFont& appFont, const QString& mono)
{
    ReadingStyle style;
    style.palette = std::move(palette);
    style.body = withPixelSize(body.apply(appFont), kReadingBodySize);
    // The theme's heading face, as the rich-text editor draws headings.
    style.heading = body.applyHeading(appFont);
    style.heading.setWeight(QFont::DemiBold);
    style.mono = monoFont(mono);
    // Read through style.palette, because the parameter was moved from above.
    style.sidePadding = Deco::forPalette(*style.palette).sidePadding;
    return style;
}

} // namespace

ReadingStyle ReadingStyle::of(const QWidget* context)
{
    return makeStyle(Palette::of(context), BodyFont::of(context), context ? context->font() : QApplication::font(),
                     Fonts::mono(context));
}

ReadingStyle ReadingStyle::forPalette(PalettePtr palette)
{
    return makeStyle(std::move(palette), BodyFont{}, QApplication::font(), Fonts::defaultMono);
}

QTextCharFormat ReadingStyle::bodyFormat() const
{
    QTextCharFormat format;
    // FontPropertiesAll also writes properties the font never set explicitly, so the format
    // describes the whole font rather than only its differences.
    format.setFont(body, QTextCharFormat::FontPropertiesAll);
    format.setForeground(palette->text);
    return format;
}

QTextCharFormat ReadingStyle::headingFormat(int level) const
{
    QTextCharFormat format;
    format.setFont(withPixelSize(heading, readingHeadingSize(level)), QTextCharFormat::FontPropertiesAll);
    format.setForeground(palette->text);
    return format;
}

QTextCharFormat ReadingStyle::inlineCodeFormat() const
{
    QTextCharFormat format;
    format.setFont(mono, QTextCharFormat::FontPropertiesAll);
    format.setForeground(palette->textSecondary);
    format.setBackground(palette->sunken);
    return format;
}

QTextCharFormat ReadingStyle::codeFormat() const
{
    QTextCharFormat format;
    format.setFont(mono, QTextCharFormat::FontPropertiesAll);
    format.setForeground(palette->text);
    return format;
}

void setPixelSize(QTextCharFormat& format, qreal pixels)
{
    const QFont font = fontOfPixelSize(QFont(), pixels);
    // Both sizes are cleared first, since pixelSizeOf prefers the pixel property: going from 15 to
    // a size kept in points would otherwise still read as 15.
    format.clearProperty(QTextFormat::FontPixelSize);
    format.clearProperty(QTextFormat::FontPointSize);
    // QFont reports a pixel size of -1 when its size was given in points.
    if (font.pixelSize() > 0)
        format.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
    else
        format.setFontPointSize(font.pointSizeF());
}

qreal pixelSizeOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A point is 1/72 inch, so 9.375 points at 96 dots per inch are 12.5 pixels. 96 stands in when
    // there is no screen.
    return format.fontPointSize() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
}

qreal readingHeadingSize(int level)
{
    static constexpr qreal sizes[] = {22, 18, 16, 15, 15, 15};
    // Level 0 is read as 1 and gives 22; level 9 is read as 6 and gives 15.
    return sizes[std::clamp(level, 1, 6) - 1];
}

qreal readingFontScale(const QString& factor)
{
    // Tells text that is no number from a real 0; the former is passed on as an empty Value.
    bool ok = false;
    const double value = factor.trimmed().toDouble(&ok);
    // displayFontScale takes the stored size (15 × scale) and applies the same limits.
    return displayFontScale(ok ? kit::richtext::Value(value * kWysiwygBodySize) : kit::richtext::Value());
}

QTextCharFormat styleTagFormat(const QString& tag, const Palette& palette)
{
    // Starts empty, so the result carries just what the tag changes. "size:2" sets 15 × 2 = 30
    // pixels.
    QTextCharFormat format;
    if (tag.startsWith(QLatin1String("color:"))) {
        if (const std::optional<QColor> color = displayColor(tag.mid(6), palette))
            format.setForeground(*color);
    } else if (tag.startsWith(QLatin1String("size:"))) {
        setPixelSize(format, kReadingBodySize * readingFontScale(tag.mid(5)));
    }
    return format;
}

} // namespace velumo
