#pragma once
// The look of the rich-text editor under a paper theme: the body style, caret and selection colours,
// paddings and ruled line pitch, the heading styles by level, the link format, and the displayed scale
// of a run's stored font size. Pure; QtGui only.

#include "kit/richtext/model/value.h"
#include "kit/richtext/view/editor_style.h"

#include <QMarginsF>
#include <QString>
#include <QTextCharFormat>

namespace velumo {

struct BodyFont;
struct Deco;
struct Palette;

// The size of body text, in pixels.
constexpr qreal kWysiwygBodySize = 15;

kit::richtext::EditorStyle wysiwygEditorStyle(const Palette& palette, const Deco& deco, const BodyFont& body,
                                              const QString& monoFamily);

// A heading's text style, alignment and padding by level (1 to 6; others count as the nearest).
kit::richtext::TextStyle headingTextStyle(int level, const Palette& palette, const Deco& deco, const BodyFont& body);
QMarginsF headingPadding(int level, const Deco& deco);
Qt::Alignment headingAlignment(int level, const Deco& deco);

// The format of link text (also of resolved wiki links): the accent, underlined as the theme's link style.
QTextCharFormat linkFormat(const Palette& palette, const Deco& deco);

// The scale a run's stored "font_size" (15 × scale) is shown at: within 0.25 to 8; a value that is not a
// finite positive number counts as 1. The stored value is never changed.
qreal displayFontScale(const kit::richtext::Value& fontSize);

} // namespace velumo
