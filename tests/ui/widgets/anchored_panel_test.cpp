#include "ui/widgets/anchored_panel.h"

#include "ui/theme/palette_zone.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace velumo {
namespace {

TEST(AnchoredPanelPosition, PlacesBelowOrAboveAndKeepsEightPixelsInside)
{
    const QSize window(800, 600);
    const struct {
        QRect anchor;
        QSize panel;
        bool above;
        QPoint expected;
    } cases[] = {
        {{100, 40, 60, 20}, {200, 150}, false, {100, 64}},     // left edges aligned, 4 below
        {{500, 500, 60, 20}, {200, 150}, true, {360, 342}},    // right edges aligned, 8 above
        {{10, 500, 30, 20}, {200, 150}, true, {8, 342}},       // above, next to the left edge
        {{700, 40, 60, 20}, {200, 150}, false, {592, 64}},     // right edge: 800 − 200 − 8
        {{100, 560, 60, 20}, {200, 150}, false, {100, 442}},   // bottom edge: 600 − 150 − 8
        {{100, 10, 60, 20}, {200, 150}, true, {8, 8}},         // above the top edge
        {{300, 40, 60, 20}, {790, 590}, false, {8, 8}},        // larger than the window less 16: pinned
        {{300, 40, 60, 20}, {900, 100}, true, {8, 8}},         // wider than the window, above
        {{300, 300, 60, 20}, {100, 700}, false, {300, 8}},     // only too tall
    };
    for (const auto& c : cases)
        EXPECT_EQ(anchoredPanelPosition(c.anchor, c.panel, window, c.above), c.expected)
            << c.anchor.x() << "," << c.anchor.y() << " " << c.panel.width() << "x" << c.panel.height();
}

TEST(ShowAnchoredPanel, AnswersTheCloseValueOrNoneWhenDismissed)
{
    test::ThemedWindow window;
    auto* anchor = new QPushButton(QStringLiteral("Theme"));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(anchor, 0, Qt::AlignLeft | Qt::AlignTop);
    QApplication::processEvents();

    const PanelBuilder builder = [](QWidget* parent, PanelClose close) {
        auto* choice = new QPushButton(QStringLiteral("washi"), parent);
        choice->setObjectName(QStringLiteral("choice"));
        choice->setFixedSize(120, 80);
        QObject::connect(choice, &QPushButton::clicked, [close] { close(QStringLiteral("washi")); });
        return choice;
    };
    test::Started<std::optional<QVariant>> chosen(showAnchoredPanel(anchor, builder));
    ASSERT_TRUE(test::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popup = QApplication::activePopupWidget();
    auto* choice = popup->findChild<QPushButton*>(QStringLiteral("choice"));
    const QPoint panelTopLeft = window.get()->mapFromGlobal(choice->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(panelTopLeft, anchoredPanelPosition(QRect(anchor->mapTo(window.get(), QPoint()), anchor->size()),
                                                  QSize(120, 80), window.get()->size(), false));
    QTest::mouseClick(choice, Qt::LeftButton);
    EXPECT_EQ(chosen.wait(), QVariant(QStringLiteral("washi")));

    test::Started<std::optional<QVariant>> dismissed(showAnchoredPanel(anchor, builder, true));
    ASSERT_TRUE(test::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.wait(), std::nullopt);
}

// The content is built inside the anchor's window, so its first build already reads that window's language
// and palette (not the default locale and the light default theme), also from a re-themed zone (leather's
// dark sidebar, whose light inks would not read on the panel).
TEST(ShowAnchoredPanel, BuildsTheContentInTheWindowsLanguageAndPalette)
{
    test::ThemedWindow window("leather", "zh");
    auto* anchor = new QPushButton(QStringLiteral("Theme"));
    auto* zone = new PaletteZone([](const PalettePtr& palette) { return palette->sidebar ? palette->sidebar : palette; }, anchor);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(zone, 0, Qt::AlignLeft | Qt::AlignTop);
    QApplication::processEvents();
    ASSERT_EQ(Palette::of(anchor), Palette::byId(QStringLiteral("leather"))->sidebar);

    bool chinese = false;
    PalettePtr palette;
    const PanelBuilder builder = [&](QWidget* parent, PanelClose) {
        chinese = L::of(*parent).isChinese();
        palette = Palette::of(parent);
        return new QWidget(parent);
    };
    test::Started<std::optional<QVariant>> shown(showAnchoredPanel(anchor, builder));
    ASSERT_TRUE(test::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_TRUE(chinese);
    EXPECT_EQ(palette, Palette::byId(QStringLiteral("leather")));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(shown.wait(), std::nullopt);
}

} // namespace
} // namespace velumo
