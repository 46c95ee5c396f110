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
    label->setText(QStringLiteral("ok"));
    EXPECT_FALSE(label->isElided());

    EXPECT_EQ(plainTextToolTip(QStringLiteral("/home/u/Notes")), QStringLiteral("/home/u/Notes"));
    const QString markup = plainTextToolTip(QStringLiteral("/home/u/<b>Notes</b>"));
    EXPECT_TRUE(markup.contains(QStringLiteral("&lt;b&gt;Notes&lt;/b&gt;")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<b>")));
}

TEST(ElidedLabel, IsAsTallAsTheLineItsTextMakes)
{
    // "＋" and Chinese come from a fallback font whose line is taller than many interface fonts' own.
    test::ThemedWindow window;
    for (const char* text : {"Tag", "＋ Tag", "＋ 新建目录"}) {
        auto* label = new ElidedLabel(QString::fromUtf8(text), 13, window.get());
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        EXPECT_GE(label->sizeHint().height(), line.height()) << text;
        EXPECT_EQ(label->minimumSizeHint().height(), label->sizeHint().height()) << text;
        QFont larger = label->font();
        larger.setPixelSize(26);
        label->setFont(larger);
        EXPECT_GE(label->sizeHint().height(), 2 * line.height() - 2) << text << ": follows its font";
    }
}

} // namespace
} // namespace velumo
