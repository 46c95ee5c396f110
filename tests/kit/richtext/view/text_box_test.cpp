#include "kit/richtext/view/text_box.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// "small", a line with a run set three times as large, "small" again (soft line breaks between).
NodePtr threeLines()
{
    Delta delta(QStringLiteral("small\n"));
    delta.append(QStringLiteral("BIG"), {{QStringLiteral("big"), true}});
    delta.append(QStringLiteral("\nsmall"));
    return Node::create(QStringLiteral("paragraph"), {{QStringLiteral("delta"), delta.toValue()}});
}

} // namespace

// A line holding larger text is as much taller as its text is larger, so it never overlaps the lines
// around it; a fixed pitch (ruled paper) keeps every line at the pitch.
TEST(RichTextTextBox, LineHeightFollowsTheLargestRunUnlessThePitchIsFixed)
{
    EditorStyle style;
    TextBox::Params params;
    params.style = &style;
    params.textStyle.font.setPixelSize(15);
    params.textStyle.lineHeight = 1.6;
    params.width = 400;
    const RunDecorator big = [](const Node&, int, const TextInsert& run, RunDecoration decoration) {
        if (run.attributes.value(QStringLiteral("big")).isTrue())
            decoration.format.setProperty(QTextFormat::FontPixelSize, 45);
        return decoration;
    };
    const NodePtr node = threeLines();

    struct Case {
        const char* name;
        bool decorated;
        qreal pitch;
        qreal height;
    };
    for (const Case& c : {Case{"plain", false, 0, 3 * 24.0}, Case{"large run", true, 0, 24 + 72 + 24.0},
                          Case{"ruled", true, 30, 90}}) {
        params.decorator = c.decorated ? &big : nullptr;
        params.linePitch = c.pitch;
        const TextBox box(*node, params);
        ASSERT_EQ(box.lineCount(), 3) << c.name;
        EXPECT_NEAR(box.height(), c.height, 0.5) << c.name;
        if (c.pitch == 0) {
            const QRectF first = box.caretRect(0);
            const QRectF second = box.rangeRects(6, 9).first();
            const QRectF third = box.caretRect(10);
            EXPECT_LE(first.bottom(), second.top() + 0.5) << c.name;
            EXPECT_LE(second.bottom(), third.top() + 0.5) << c.name;
        }
    }
}

// A run's background (inline code, a find highlight) is as high as its own text, not as the line that a
// larger run on it made taller.
TEST(RichTextTextBox, RunBackgroundsKeepTheirTextsHeight)
{
    EditorStyle style;
    TextBox::Params params;
    params.style = &style;
    params.textStyle.font.setPixelSize(15);
    params.textStyle.lineHeight = 1.6;
    params.width = 600;
    const RunDecorator decorator = [](const Node&, int, const TextInsert& run, RunDecoration decoration) {
        if (run.attributes.value(QStringLiteral("big")).isTrue())
            decoration.format.setProperty(QTextFormat::FontPixelSize, 60);
        if (run.attributes.value(QStringLiteral("code")).isTrue())
            decoration.format.setBackground(Qt::red);
        return decoration;
    };
    params.decorator = &decorator;
    Delta delta(QStringLiteral("Huge"), {{QStringLiteral("big"), true}});
    delta.append(QStringLiteral(" and "));
    delta.append(QStringLiteral("code"), {{QStringLiteral("code"), true}});
    const NodePtr node = Node::create(QStringLiteral("paragraph"), {{QStringLiteral("delta"), delta.toValue()}});
    const TextBox box(*node, params);
    ASSERT_EQ(box.lineCount(), 1);

    QImage image(600, int(std::ceil(box.height())), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        box.draw(painter, QPointF(0, 0), -1, -1, -1, style);
    }
    // The tallest red column over the code run (glyphs cover some of each column).
    const QRectF code = box.rangeRects(9, 13).first();
    int red = 0;
    for (int x = int(code.left()) + 1; x < int(code.right()); ++x) {
        int column = 0;
        for (int y = 0; y < image.height(); ++y)
            column += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        red = std::max(red, column);
    }
    EXPECT_GT(red, 10);
    EXPECT_LT(red, 30);
    EXPECT_GT(box.height(), 90);
}
