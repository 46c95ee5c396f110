/*
 * Checks that a list view's scroll bars carry a style sheet coloured from the window's palette,
 * and that applying another theme to the window restyles both bars.
 */
#include "ui/widgets/scroll_bars.h"

#include "ui/theme/color_math.h"
#include "ui/theme/theme_style.h"
#include "widget_fixture.h"

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

namespace velumo {
namespace {

QString handleOf(const char* themeId)
{
    // The muted colour at 0.35 opacity, as CSS text, so a substring search in the bar's style
    // sheet finds it.
    return cssColor(withAlpha(Palette::byId(QString::fromLatin1(themeId))->muted, 0.35));
}

TEST(ScrollBars, TakeTheThemesLookAndFollowItsChanges)
{
    test::ThemedWindow window("xuan");
    auto* view = new QListView;
    (new QVBoxLayout(window.get()))->addWidget(view);
    QStringList rows;
    // Two hundred rows overflow the 600 pixel window, which makes the vertical bar visible.
    for (int i = 0; i < 200; ++i)
        rows << QString::number(i);
    view->setModel(new QStringListModel(rows, view));
    themeScrollBars(view);
    // Repeated on purpose: a second call must not add another scrollBarTheme object.
    themeScrollBars(view);
    QApplication::processEvents();

    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), 10) << "thin, not the desktop style's bar";
    EXPECT_TRUE(bar->styleSheet().contains(handleOf("xuan")));
    EXPECT_EQ(view->findChildren<QObject*>(QStringLiteral("scrollBarTheme")).size(), 1);

    applyTheme(window.get(), buildTheme(Palette::byId(QStringLiteral("moye"))));
    QApplication::processEvents();
    // If both themes gave the same colour, the next checks would pass on bars that never changed.
    EXPECT_NE(handleOf("xuan"), handleOf("moye"));
    EXPECT_TRUE(bar->styleSheet().contains(handleOf("moye")));
    EXPECT_TRUE(view->horizontalScrollBar()->styleSheet().contains(handleOf("moye")));
}

} // namespace
} // namespace velumo
