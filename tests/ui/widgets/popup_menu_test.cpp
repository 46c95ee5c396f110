#include "ui/widgets/popup_menu.h"

#include "widget_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace velumo {
namespace {

using test::Started;

TEST(PopupMenuPosition, StaysEightPixelsInsideTheWindow)
{
    const QRect window(100, 50, 800, 600);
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
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.wait(), std::nullopt);
}

TEST(ShowContextMenu, ACustomEntryEndsTheMenuWithItsOwnValue)
{
    test::ThemedWindow window;
    QList<MenuEntry> entries = pageEntries();
    entries.append(menuCustom(
        [](QWidget* parent, MenuEntry::Choose choose) {
            auto* button = new QPushButton(QStringLiteral("red"), parent);
            button->setObjectName(QStringLiteral("swatch"));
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

} // namespace
} // namespace velumo
