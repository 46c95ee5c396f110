#pragma once
// The look of a block editor: the body text style, mark formats, caret and selection colours, page
// padding and the optional fixed line pitch of ruled layouts. Plain values, copied into the editor.

#include "kit/richtext/model/value.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QTextCharFormat>
#include <functional>

namespace velumo::kit::richtext {

// The text style of a block: font, colours and line height.
struct TextStyle {
    QFont font;
    QColor color = Qt::black;
    // Painted behind each line of the block's text when valid (for example a banded heading).
    QColor background;
    // Line height as a multiple of the font's pixel size; 0 keeps the font's natural line height.
    // The leading is distributed evenly above and below the text.
    qreal lineHeight = 0;
    // Extra spacing between letters in pixels.
    qreal letterSpacing = 0;
};

struct EditorStyle {
    TextStyle body;
    QColor cursorColor = QColor(0x38, 0x5b, 0xf7);
    QColor selectionColor = QColor(0x38, 0x5b, 0xf7, 46);
    QColor placeholderColor = QColor(0x99, 0x99, 0x99);
    // Space around the blocks inside the scrolled page (left and right pad every block; top and bottom
    // come before the first and after the last block).
    QMarginsF padding = QMarginsF(24, 0, 24, 0);
    // When above zero every text line of every block is exactly this high and starts on a multiple of it
    // within its block, so that rules painted on line boundaries meet the text.
    qreal fixedLinePitch = 0;
    // Inline code: font family and size, colours.
    QFont codeFont = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
    QColor codeColor = QColor(0x55, 0x55, 0x55);
    QColor codeBackground = QColor(0xf0, 0xf0, 0xee);
    QColor linkColor = QColor(0x38, 0x5b, 0xf7);

    // The character format of a run: the block's base format with the run's marks ("bold", "italic",
    // "underline", "strikethrough", "code", "href") applied.
    QTextCharFormat markFormat(const QTextCharFormat& base, const Attributes& marks) const;
};

// The format of a block's text before marks.
QTextCharFormat baseFormat(const TextStyle& style);

// The font's family followed by its fallback families.
QStringList fontFamiliesOf(const QFont& font);

// Pixel size of a font, also for fonts given in points.
qreal pixelSizeOf(const QFont& font);

} // namespace velumo::kit::richtext
