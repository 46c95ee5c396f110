/*
 * Exercises the context menu from the placing of its box to the value it ends with. Each menu is
 * started without blocking, the test waits until its question is registered, and then it answers
 * through the window's dialogs or sends keys and clicks to the active popup. Entries are found by
 * object names equal to their values, and those values are also what the menu returns. A dismissed
 * menu gives an empty optional. One test reads the drawn pixels to check how labels and keys line
 * up.
 */
#include "ui/widgets/popup_menu.h"

#include "widget_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace velumo {
namespace {

using test::Started;

TEST(PopupMenuPosition, StaysEightPixelsInsideTheWindow)
{
    // The window does not start at the origin, so a position computed from its size alone would
    // fail.
    const QRect window(100, 50, 800, 600);
    // In the last case the two limits conflict: the right edge allows 100 + 800 − 900 − 8 = −8 at
    // most, the left edge asks for 108. The left and top limits win, so the start of the menu
    // stays in view.
    const struct {
        QPoint anchor;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{300, 200}, {160, 100}, {300, 200}},   // fits where it is
        {{850, 200}, {160, 100}, {732, 200}},   // right edge: 100 + 800 − 160 − 8
        {{300, 620}, {160, 100}, {300, 542}},   // bottom edge: 50 + 600 − 100 − 8
        {{20, 10}, {160, 100}, {108, 58}},      // left and top edges
        {{300, 200}, {900, 700}, {108, 58}},    // larger than the window: pinned at 8
    };
    for (const auto& c : cases)
        EXPECT_EQ(popupMenuPosition(c.anchor, c.size, window), c.expected);
}

QList<MenuEntry> pageEntries()
{
    return {menuItem(QStringLiteral("rename"), QStringLiteral("Rename…")), menuDivider(),
            menuItem(QStringLiteral("delete"), QStringLiteral("Move to Trash"), true)};
}

TEST(ShowContextMenu, AnswersTheChosenValueOrNone)
{
    test::ThemedWindow window;
    // An answer may be an entry's value or its label, but the menu always returns the value. An
    // unknown answer ends the menu just as no answer does.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {QStringLiteral("delete"), QStringLiteral("delete")},
        {QStringLiteral("Rename…"), QStringLiteral("rename")},   // by label
        {QStringLiteral("share"), std::nullopt},                  // no such entry: dismissed
        {std::nullopt, std::nullopt},
    };
    for (const auto& [answer, expected] : cases) {
        Started<std::optional<QString>> chosen(
            showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(40, 40)), pageEntries()));
        const QuestionInfo info = test::waitForQuestion(window.dialogs());
        EXPECT_EQ(info.kind, QuestionKind::menu);
        // The divider has no value and is not among the choices.
        EXPECT_EQ(info.choices, (QStringList{QStringLiteral("rename"), QStringLiteral("delete")}));
        window.dialogs().answer(answer);
        EXPECT_EQ(chosen.wait(), expected);
    }
}

TEST(ShowContextMenu, ClickingAnEntryChoosesItAndEscapeDismisses)
{
    test::ThemedWindow window;
    Started<std::optional<QString>> chosen(
        showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(40, 40)), pageEntries()));
    test::waitForQuestion(window.dialogs());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    QWidget* entry = popup->findChild<QWidget*>(QStringLiteral("delete"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->height(), 32);
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(chosen.wait(), QStringLiteral("delete"));

    Started<std::optional<QString>> dismissed(
        showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(40, 40)), pageEntries()));
    test::waitForQuestion(window.dialogs());
    // The key goes to the popup itself, which is the active one while the menu is open.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.wait(), std::nullopt);
}

TEST(ShowContextMenu, ACustomEntryEndsTheMenuWithItsOwnValue)
{
    test::ThemedWindow window;
    QList<MenuEntry> entries = pageEntries();
    // A custom entry is a function that builds a widget under the menu and gets a callback to end
    // the menu with a value. The list after it names the values the widget can give, which puts
    // them among the question's choices.
    entries.append(menuCustom(
        [](QWidget* parent, MenuEntry::Choose choose) {
            auto* button = new QPushButton(QStringLiteral("red"), parent);
            button->setObjectName(QStringLiteral("swatch"));
            // The callback is captured by value because the click comes after the building
            // function has returned.
            QObject::connect(button, &QPushButton::clicked, [choose] { choose(QStringLiteral("color:red")); });
            return button;
        },
        {QStringLiteral("color:red")}));
    Started<std::optional<QString>> chosen(showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(0, 0)), entries));
    const QuestionInfo info = test::waitForQuestion(window.dialogs());
    EXPECT_TRUE(info.choices.contains(QStringLiteral("color:red")));
    QTest::mouseClick(QApplication::activePopupWidget()->findChild<QPushButton*>(QStringLiteral("swatch")), Qt::LeftButton);
    EXPECT_EQ(chosen.wait(), QStringLiteral("color:red"));
}

// The runs of columns of a row where something is drawn on its background, as [first, last] pairs; runs less
// than `gap` apart are one.
QList<std::pair<int, int>> inkRuns(const QImage& row, int gap)
{
    // The pixel near the corner stands for the background, so nothing else may be drawn there.
    const QColor background = row.pixelColor(1, 1);
    QList<std::pair<int, int>> runs;
    for (int x = 0; x < row.width(); ++x) {
        bool ink = false;
        // One inked pixel is enough for a column, so the scan down it stops there.
        for (int y = 0; y < row.height() && !ink; ++y) {
            const QColor pixel = row.pixelColor(x, y);
            // The differences of the three channels are added up, at most 765; a sum up to 60
            // still counts as background, so faint shades do not start a run.
            ink = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                    + std::abs(pixel.blue() - background.blue()) > 60;
        }
        if (!ink)
            continue;
        // With a gap of 12, ink at column 40 and next at 52 is one run, with 11 blank columns
        // between; ink at 53 would start another.
        if (!runs.isEmpty() && x - runs.last().second <= gap)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// Keys stand in a column of their own at the right, apart from every label and aligned on their right edge.
TEST(ShowContextMenu, KeysStandInAColumnOfTheirOwn)
{
    test::ThemedWindow window;
    QList<MenuEntry> entries{menuItem(QStringLiteral("bold"), QStringLiteral("Bold")),
                             menuItem(QStringLiteral("strike"), QStringLiteral("Strikethrough")),
                             menuItem(QStringLiteral("divider"), QStringLiteral("Divider"))};
    entries[0].shortcut = QStringLiteral("Ctrl+B");
    entries[1].shortcut = QStringLiteral("Ctrl+Shift+X");
    Started<std::optional<QString>> chosen(showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(20, 20)), entries));
    test::waitForQuestion(window.dialogs());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    const auto runsOf = [&](const char* key) {
        QWidget* row = popup->findChild<QWidget*>(QString::fromLatin1(key));
        // A gap of 12 joins the letters and words of a label, yet is less than the 20 pixels
        // wanted between label and keys, so these stay two runs.
        return inkRuns(row->grab().toImage(), 12);
    };
    const auto bold = runsOf("bold");
    const auto strike = runsOf("strike");
    // The runs are read by index below, so a wrong count must stop the test here.
    ASSERT_EQ(bold.size(), 2);
    ASSERT_EQ(strike.size(), 2);
    EXPECT_EQ(bold[0].first, strike[0].first) << "labels start at one edge";
    // The last letters differ, B and X, and their ink need not end at exactly the same pixel.
    EXPECT_NEAR(bold[1].second, strike[1].second, 1) << "keys end at one edge";
    EXPECT_GE(strike[1].first - strike[0].second, 20) << "the longest label stays apart from its keys";
    // An entry without a shortcut draws its label alone.
    EXPECT_EQ(runsOf("divider").size(), 1);
    window.dialogs().answer(std::nullopt);
    EXPECT_EQ(chosen.wait(), std::nullopt);
}

// A submenu opens beside its row (by the keys here: Right), Escape closes it alone, and a choice in it ends
// the menu; an answer reaches its entries too.
TEST(ShowContextMenu, ASubmenuOpensBesideItsRowAndItsChoiceEndsTheMenu)
{
    test::ThemedWindow window;
    MenuEntry size = menuItem(QStringLiteral("size"), QStringLiteral("Font size"));
    size.submenu = {menuItem(QStringLiteral("size/small"), QStringLiteral("Small")),
                    menuItem(QStringLiteral("size/large"), QStringLiteral("Large"))};
    size.submenu[1].checked = true;
    const QList<MenuEntry> entries{menuItem(QStringLiteral("bold"), QStringLiteral("Bold")), size};

    Started<std::optional<QString>> byKeys(showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(20, 20)), entries));
    const QuestionInfo info = test::waitForQuestion(window.dialogs());
    // The row that opens the submenu is no choice itself; the submenu's entries take its place.
    EXPECT_EQ(info.choices, (QStringList{"bold", "size/small", "size/large"}));
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_TRUE(menu);
    // The first Down reaches "bold", the second "size", whose submenu Right then opens.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    QWidget* submenu = QApplication::activePopupWidget();
    // The submenu is a popup of its own and becomes the active one, so the keys that follow go to
    // it.
    ASSERT_NE(submenu, menu);
    ASSERT_TRUE(submenu->findChild<QWidget*>(QStringLiteral("size/large")));
    QWidget* row = menu->findChild<QWidget*>(QStringLiteral("size"));
    // Comparing centres lets the submenu overlap the edge of its row.
    EXPECT_GE(submenu->geometry().center().x(), row->mapToGlobal(row->rect().center()).x()) << "beside its row";
    QTest::keyClick(submenu, Qt::Key_Escape);
    EXPECT_TRUE(test::spinUntil([&] { return QApplication::activePopupWidget() == menu; }));
    EXPECT_FALSE(byKeys.finished);
    // The row "size" is still the current one after Escape, so Right alone opens the submenu
    // again.
    QTest::keyClick(menu, Qt::Key_Right);
    submenu = QApplication::activePopupWidget();
    ASSERT_NE(submenu, menu);
    QTest::mouseClick(submenu->findChild<QWidget*>(QStringLiteral("size/small")), Qt::LeftButton);
    EXPECT_EQ(byKeys.wait(), QStringLiteral("size/small"));
    // The choice was made in the submenu, but the menu that opened it must close too.
    EXPECT_TRUE(test::spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));

    Started<std::optional<QString>> answered(showContextMenu(window.get(), window.get()->mapToGlobal(QPoint(20, 20)), entries));
    test::waitForQuestion(window.dialogs());
    // The submenu is not opened here; the label of its entry is enough to reach it.
    window.dialogs().answer(QStringLiteral("Large"));
    EXPECT_EQ(answered.wait(), QStringLiteral("size/large"));
}

} // namespace
} // namespace velumo
