#pragma once
// The text styles of source text and of line numbers, the fixed line height of source text, and the
// highlighting of source text: which grammar a page format is highlighted with, and the look of each
// highlight scope for a palette. Used by the source editor, the reading view's code blocks, the trash
// preview and the quick panel. QtGui only; UI thread (fonts).

#include "domain/page_format.h"
#include "ui/theme/palette.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTextCharFormat>
#include <optional>

class QWidget;

namespace velumo {

// A font with its colour and the height of one line in logical pixels (the text centred in it).
struct TextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 0;
};

// The size of source text and its line-height factor.
constexpr qreal kSourceFontSize = 13.5;
constexpr qreal kSourceLineFactor = 1.85;
constexpr qreal kLineNumberFontSize = 11.5;

// A font of a size in logical pixels (fractional sizes allowed).
QFont fontOfPixelSize(QFont font, qreal pixels);

// The monospace family of the context's theme with the code fallbacks, 13.5 px, line height 13.5 × 1.85.
TextStyle sourceTextStyle(const QColor& color, const QWidget* context = nullptr);
// The monospace family at 11.5 px with a line height of `lineHeight`, so that a number's row is exactly one
// source line high.
TextStyle lineNumberStyle(const QColor& color, qreal lineHeight, const QWidget* context = nullptr);
// The height of one line of source text: 13.5 × 1.85 logical pixels.
qreal sourceLineHeight();

// The highlighter's language for a page format: a code format's language ("html" → "xml", "toml" → "ini",
// "actionscript" → "javascript"), "yaml", "json" or "markdown"; none for plain text and for a language the
// highlighter has no grammar for.
std::optional<QString> highlightLanguage(const PageFormat& format);
// Whether the highlighter has a grammar of that language name.
bool highlightMode(const QString& name);

// The look of each highlight scope ("keyword", "string", …) for a palette; dark chooses the dark greens
// and blues.
QHash<QString, QTextCharFormat> highlightTheme(const Palette& palette, bool dark);

} // namespace velumo
