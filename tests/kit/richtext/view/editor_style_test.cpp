#include "kit/richtext/view/editor_style.h"

#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

// Inline code keeps the code font's fallback families (CJK text inside code needs them).
TEST(RichTextEditorStyle, InlineCodeKeepsTheFallbackFamilies)
{
    EditorStyle style;
    style.codeFont = QFont(QStringLiteral("Mono One"));
    style.codeFont.setFamilies({QStringLiteral("Mono One"), QStringLiteral("Mono Two"), QStringLiteral("CJK Three")});
    const QTextCharFormat format = style.markFormat(QTextCharFormat(), {{QStringLiteral("code"), true}});
    EXPECT_EQ(format.fontFamilies().toStringList(),
              (QStringList{QStringLiteral("Mono One"), QStringLiteral("Mono Two"), QStringLiteral("CJK Three")}));
}
