/*
 * Turns the editor's plain style values into Qt character formats. A block's text starts from
 * baseFormat, and markFormat lays the marks of one run over a copy of it. The order of the marks
 * matters there, since later ones overwrite colours set by earlier ones.
 */
#include "kit/richtext/view/editor_style.h"

#include <QFontInfo>
#include <QFontMetricsF>

namespace velumo::kit::richtext {

qreal pixelSizeOf(const QFont& font)
{
    // QFont answers -1 here for a font sized in points; such a size is converted at 96 dpi, so 12
    // pt gives 12 * 96 / 72 = 16 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * 96.0 / 72.0;
}

QStringList fontFamiliesOf(const QFont& font)
{
    QStringList families = font.families();
    if (families.isEmpty() || families.first() != font.family())
        families.prepend(font.family());
    // Keeps the first of equal names, so the main family stays in front.
    families.removeDuplicates();
    return families;
}

QTextCharFormat baseFormat(const TextStyle& style)
{
    QTextCharFormat format;
    format.setFont(style.font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color);
    if (style.letterSpacing != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(style.letterSpacing);
    }
    return format;
}

QTextCharFormat EditorStyle::markFormat(const QTextCharFormat& base, const Attributes& marks) const
{
    QTextCharFormat format = base;
    if (marks.isEmpty())
        return format;
    if (marks.value(QStringLiteral("bold")).isTrue())
        format.setFontWeight(QFont::Bold);
    if (marks.value(QStringLiteral("italic")).isTrue())
        format.setFontItalic(true);
    if (marks.value(QStringLiteral("underline")).isTrue())
        format.setFontUnderline(true);
    if (marks.value(QStringLiteral("strikethrough")).isTrue())
        format.setFontStrikeOut(true);
    if (marks.value(QStringLiteral("code")).isTrue()) {
        format.setFontFamilies(fontFamiliesOf(codeFont));
        format.setFontFixedPitch(true);
        if (codeFont.pixelSize() > 0)
            format.setProperty(QTextFormat::FontPixelSize, codeFont.pixelSize());
        else
            format.setFontPointSize(codeFont.pointSizeF());
        format.setForeground(codeColor);
        format.setBackground(codeBackground);
    }
    // Comes after the code mark, so inline code inside a link takes the link colour but keeps its
    // code font and background.
    if (marks.value(QStringLiteral("href")).isText()) {
        format.setForeground(linkColor);
        format.setFontUnderline(true);
    }
    return format;
}

} // namespace velumo::kit::richtext
