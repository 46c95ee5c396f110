#include "ui/widgets/elided_label.h"

#include "widget_fixture.h"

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

} // namespace
} // namespace velumo
