/*
 * Translates a paper theme (palette, decorations, body font) into the kit's text styles, margins
 * and link format. The functions keep no state, so the same theme gives the same look. One choice
 * runs through them: with a positive ruled spacing, line heights and heading padding derive from
 * that spacing so that text stays on the rules; otherwise fixed sizes and factors apply.
 */
#include "ui/wysiwyg/wysiwyg_style.h"

#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/theme/font_weight.h"
#include "ui/theme/palette.h"
#include "ui/theme/app_theme.h"

#include <cmath>

namespace velumo {

namespace rt = kit::richtext;

namespace {

QFont sizedFont(QFont font, qreal pixels)
{
    // Qt accepts only pixel sizes above zero, and whole ones, so 16.5 becomes 17.
    font.setPixelSize(std::max(1, qRound(pixels)));
    return font;
}

} // namespace

rt::EditorStyle wysiwygEditorStyle(const Palette& palette, const Deco& deco, const BodyFont& body,
                                   const QString& monoFamily)
{
    rt::EditorStyle style;
    style.body.font = sizedFont(body.apply(QFont()), kWysiwygBodySize);
    style.body.color = palette.text;
    style.padding = QMarginsF(deco.leftPadding.value_or(deco.sidePadding), 0, deco.sidePadding, 0);
    style.cursorColor = palette.accent;
    style.selectionColor = palette.accent;
    style.selectionColor.setAlphaF(0.18);
    style.placeholderColor = palette.muted;
    if (deco.ruled && deco.ruled->spacing > 0) {
        style.fixedLinePitch = deco.ruled->spacing;
        // The line height is a factor of the font size: a spacing of 30 over 15 pixel text gives
        // 2.
        style.body.lineHeight = deco.ruled->spacing / kWysiwygBodySize;
    } else {
        style.body.lineHeight = 1.75;
    }
    QFont code(monoFamily);
    // The requested family comes first, and a fallback equal to it is left out.
    QStringList families{monoFamily};
    for (const QString& family : Fonts::monoFallback())
        if (!families.contains(family))
            families.append(family);
    code.setFamilies(families);
    code.setPixelSize(13);
    style.codeFont = code;
    style.codeColor = palette.textSecondary;
    style.codeBackground = palette.codeBg;
    style.linkColor = palette.accent;
    return style;
}

rt::TextStyle headingTextStyle(int level, const Palette& palette, const Deco& deco, const BodyFont& body)
{
    // The clamp also keeps the index into kPlain within its six entries.
    level = std::clamp(level, 1, 6);
    const HeadingDeco& heading = deco.heading;
    const bool ruled = deco.ruled && deco.ruled->spacing > 0;
    const qreal s = ruled ? deco.ruled->spacing : 0;
    static const qreal kPlain[] = {24, 19, 16.5, 15, 15, 15};
    // With a spacing of 30, level 1 is 28 pixels, level 2 is 24 and the others 22; the line height
    // s / size below brings each back to a 30 pixel line.
    const qreal size = ruled ? s - (level == 1 ? 2 : level == 2 ? 6 : 8) : kPlain[level - 1];

    rt::TextStyle style;
    style.font = sizedFont(body.applyHeading(QFont()), size);
    style.font.setWeight(cssWeight(level == 1 ? heading.h1Weight : level == 2 ? heading.h2Weight : 600));
    style.lineHeight = ruled ? s / size : 1.45;
    if (level == 1 && heading.h1LetterSpacing != 0)
        style.letterSpacing = heading.h1LetterSpacing * size;
    if (level == 2 && heading.h2Italic)
        style.font.setItalic(true);
    style.color = palette.text;
    if (level == 2 && heading.h2Band) {
        style.color = Qt::white;
        style.background = *heading.h2Band;
    }
    return style;
}

QMarginsF headingPadding(int level, const Deco& deco)
{
    // One whole ruled line above and nothing below, so the text that follows stays in step with
    // the rules.
    if (deco.ruled && deco.ruled->spacing > 0)
        return QMarginsF(0, deco.ruled->spacing, 0, 0);
    return QMarginsF(0, level <= 2 ? 14 : 8, 0, 4);
}

Qt::Alignment headingAlignment(int level, const Deco& deco)
{
    return level == 1 && deco.heading.h1Centered ? Qt::AlignHCenter : Qt::AlignLeft;
}

QTextCharFormat linkFormat(const Palette& palette, const Deco& deco)
{
    QTextCharFormat format;
    format.setForeground(palette.accent);
    QColor line = palette.accent;
    switch (deco.linkStyle) {
    case LinkStyle::none:
        // Set explicitly, so that merging this format over an underlined one removes the
        // underline.
        format.setFontUnderline(false);
        break;
    case LinkStyle::underline:
        line.setAlphaF(0.4);
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        format.setUnderlineColor(line);
        break;
    case LinkStyle::wavy:
        line.setAlphaF(0.5);
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(line);
        break;
    }
    return format;
}

qreal displayFontScale(const rt::Value& fontSize)
{
    const std::optional<double> size = fontSize.number();
    if (!size || !std::isfinite(*size) || *size <= 0)
        return 1;
    // A stored 30 shows at 2, a stored 3 (0.2) is raised to 0.25, and 300 (20) is cut to 8.
    return std::clamp(*size / kWysiwygBodySize, 0.25, 8.0);
}

} // namespace velumo
