/*
 * Lays real labels out in a themed window and reads back whether their text was cut and how much
 * room they ask for. Whether text is cut depends on the width the label really has, so the events
 * are processed after a width is set and before the state is read. Expected widths and heights are
 * measured with the label's own font, so the tests hold for whatever fonts are installed.
 */
#include "ui/widgets/elided_label.h"

#include "widget_fixture.h"

#include <QTextLayout>
#include <QVBoxLayout>

namespace velumo {
namespace {

TEST(ElidedLabel, CutsLongTextAndLeavesToolTipsPlain)
{
    test::ThemedWindow window;
    auto* label = new ElidedLabel(QStringLiteral("<b>A rather long folder name that will not fit</b>"), 13);
    label->setFixedWidth(60);
    (new QVBoxLayout(window.get()))->addWidget(label);
    QApplication::processEvents();
    EXPECT_TRUE(label->isElided());
    // The state is read below with no event processing in between, so a new text must count at
    // once.
    label->setText(QStringLiteral("ok"));
    EXPECT_FALSE(label->isElided());

    EXPECT_EQ(plainTextToolTip(QStringLiteral("/home/u/Notes")), QStringLiteral("/home/u/Notes"));
    // Qt shows a tool tip that looks like rich text as markup, so tags in a path must come back
    // escaped.
    const QString markup = plainTextToolTip(QStringLiteral("/home/u/<b>Notes</b>"));
    EXPECT_TRUE(markup.contains(QStringLiteral("&lt;b&gt;Notes&lt;/b&gt;")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<b>")));
}

// A label with a short form shows it whole where the text does not fit, and cuts it only where it does not
// fit either.
TEST(ElidedLabel, ShowsItsShortFormWholeBeforeCuttingAnything)
{
    test::ThemedWindow window;
    auto* label = new ElidedLabel(QStringLiteral("+++ New Folder"), 13);
    label->setShortText(QStringLiteral("New Folder"));
    (new QVBoxLayout(window.get()))->addWidget(label);
    const QFontMetrics metrics = label->fontMetrics();
    const int full = metrics.horizontalAdvance(label->text());
    const int shortForm = metrics.horizontalAdvance(QStringLiteral("New Folder"));
    // The short form shown whole counts as not elided; four pixels less cuts even that.
    for (const auto& [width, cut] : {std::pair{full, false}, std::pair{shortForm, false}, std::pair{shortForm - 4, true}}) {
        label->setFixedWidth(width);
        QApplication::processEvents();
        EXPECT_EQ(label->isElided(), cut) << width;
    }
    // The fixed width last set, shortForm - 4, does not shrink the hint.
    EXPECT_EQ(label->sizeHint().width(), full + 1) << "it asks for room for the whole text";
}

TEST(ElidedLabel, IsAsTallAsTheLineItsTextMakes)
{
    // "＋" and Chinese come from a fallback font whose line is taller than many interface fonts' own.
    test::ThemedWindow window;
    for (const char* text : {"Tag", "＋ Tag", "＋ 新建目录"}) {
        auto* label = new ElidedLabel(QString::fromUtf8(text), 13, window.get());
        // The layout picks fallback fonts for the glyphs, so its line height is what this text
        // really takes.
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        EXPECT_GE(label->sizeHint().height(), line.height()) << text;
        EXPECT_EQ(label->minimumSizeHint().height(), label->sizeHint().height()) << text;
        QFont larger = label->font();
        larger.setPixelSize(26);
        label->setFont(larger);
        // Going from 13 to 26 should about double the line; the 2 leaves room for rounding in the
        // metrics.
        EXPECT_GE(label->sizeHint().height(), 2 * line.height() - 2) << text << ": follows its font";
    }
}

} // namespace
} // namespace velumo
