/*
 * Tests a folder tree from its row model, through the painting of its guide lines, to the modal
 * dialog that asks for a folder. The model takes a flat list of paths and a clock, so its rows,
 * expansion and taps are checked without a window or real time. The dialog tests open a workspace,
 * start the question, wait until it is shown, and then click or answer before they collect the
 * result. The empty path is the root, so it must stay distinct from an empty optional, which means
 * that nothing was picked.
 */
#include "ui/widgets/folder_picker.h"

#include "kit/async/manual_scheduler.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/hover_row.h"
#include "widget_fixture.h"
#include "workspace/controller_fixture.h"

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace velumo {
namespace {

using Row = FolderPickerRow;

// "notes-old" begins with "notes" but does not lie under it, so comparing bare prefixes would
// wrongly treat it as part of that subtree.
const QStringList kFolders = {QStringLiteral("notes"), QStringLiteral("notes/a"), QStringLiteral("notes/a/deep"),
                              QStringLiteral("notes/b"), QStringLiteral("notes-old"), QStringLiteral("work")};

TEST(FolderPickerModel, ExcludeDropsTheFolderAndItsSubtreeButKeepsPrefixSiblings)
{
    // The second argument is the excluded folder, the third the selected one. Excluding "notes"
    // also takes away "notes/a", "notes/a/deep" and "notes/b", which leaves two children of the
    // root.
    FolderPickerModel model(kFolders, QStringLiteral("notes"), QString());
    EXPECT_EQ(model.childrenOf(QString()), (QStringList{QStringLiteral("notes-old"), QStringLiteral("work")}));
    EXPECT_TRUE(model.childrenOf(QStringLiteral("notes")).isEmpty());

    FolderPickerModel inner(kFolders, QStringLiteral("notes/a"), QString());
    EXPECT_EQ(inner.childrenOf(QStringLiteral("notes")), QStringList{QStringLiteral("notes/b")});
    // The excluded folder does not keep "notes/a/deep" as a child either.
    EXPECT_FALSE(inner.hasChildren(QStringLiteral("notes/a")));
}

TEST(FolderPickerModel, RowsFollowTheExpandedFoldersWithGuideFlags)
{
    // The ancestors of the selected folder start expanded, not the folder itself.
    FolderPickerModel model(kFolders, std::nullopt, QStringLiteral("notes/a/deep"));
    EXPECT_TRUE(model.isExpanded(QString()));
    EXPECT_TRUE(model.isExpanded(QStringLiteral("notes")));
    EXPECT_TRUE(model.isExpanded(QStringLiteral("notes/a")));
    EXPECT_FALSE(model.isExpanded(QStringLiteral("notes/a/deep")));
    // Each row holds its path, its depth, the guide flags and whether it is the last child. There
    // is one flag for each ancestor below the root, true where that ancestor has a later sibling:
    // "notes/a/deep" gets {true, true} because "notes-old" follows "notes" and "notes/b" follows
    // "notes/a".
    const QList<Row> expected = {
        {QString(), 0, {}, true},
        {QStringLiteral("notes"), 1, {}, false},
        {QStringLiteral("notes/a"), 2, {true}, false},
        {QStringLiteral("notes/a/deep"), 3, {true, true}, true},
        {QStringLiteral("notes/b"), 2, {true}, true},
        {QStringLiteral("notes-old"), 1, {}, false},
        {QStringLiteral("work"), 1, {}, true},
    };
    EXPECT_EQ(model.rows(), expected);

    // Collapsing the root leaves its own row, unchanged.
    model.toggle(QString());
    EXPECT_EQ(model.rows(), QList<Row>{expected.first()});
}

TEST(FolderPickerModel, ASecondQuickTapTogglesOnlyAFolderWithChildren)
{
    kit::ManualScheduler clock;
    FolderPickerModel model(kFolders, std::nullopt, QString(), &clock);
    // Nothing is picked at first, although the root is the selected folder given to the model.
    EXPECT_FALSE(model.picked());
    EXPECT_FALSE(model.tap(QStringLiteral("notes")));
    EXPECT_EQ(model.picked(), QStringLiteral("notes"));
    // 299 ms is the last moment that still counts as quick; the tap after 300 ms below does not.
    clock.advanceBy(299);
    EXPECT_TRUE(model.tap(QStringLiteral("notes")));
    EXPECT_TRUE(model.isExpanded(QStringLiteral("notes")));
    clock.advanceBy(100);
    // Opening a folder leaves the folders inside it collapsed.
    EXPECT_FALSE(model.isExpanded(QStringLiteral("notes/a")));
    // Each tap compares with the one before it, so a third quick tap toggles back.
    EXPECT_TRUE(model.tap(QStringLiteral("notes")));
    EXPECT_FALSE(model.isExpanded(QStringLiteral("notes")));

    clock.advanceBy(300);
    EXPECT_FALSE(model.tap(QStringLiteral("notes")));   // 300 ms is not quick
    clock.advanceBy(10);
    EXPECT_FALSE(model.tap(QStringLiteral("work")));    // another row
    clock.advanceBy(10);
    EXPECT_FALSE(model.tap(QStringLiteral("work")));    // quick, but nothing to toggle
    EXPECT_EQ(model.picked(), QStringLiteral("work"));
}

TEST(FolderPickerModel, GuideLinesStandWhereTheRowsNeedThem)
{
    // Three columns of 18 pixels, one for each level, with their lines in the middle at x = 9, 27
    // and 45. The branch leaves at half the height, y = 15.
    QImage image(3 * 18, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Depth 3 takes two guide flags for the outer levels; the last argument marks the row as a
    // last child, so its own line stops at the branch.
    paintTreeLines(painter, image.size(), Qt::black, 3, {true, false}, true);
    painter.end();
    const auto inked = [&](int x, int y) { return image.pixelColor(x, y) == Qt::black; };
    EXPECT_TRUE(inked(9, 2) && inked(9, 27));      // level 0 continues
    EXPECT_FALSE(inked(27, 2));                     // level 1 does not
    EXPECT_TRUE(inked(45, 2) && inked(45, 15));     // the row's own level, down to the middle
    EXPECT_FALSE(inked(45, 25));                    // last child: not below the middle
    EXPECT_TRUE(inked(50, 15) && inked(53, 15));    // the branch to the right edge
}

struct PickFolderFixture : test::ControllerFixture {
    test::ThemedWindow window;

    // Null while no dialog is modal, so a test waits for the question before it calls this or
    // `row`.
    QDialog* dialog() const { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }
    // Null means that the dialog has no row for the path, which is how the tests see a collapsed
    // or excluded folder.
    HoverRow* row(const QString& path) const
    {
        return dialog()->findChild<HoverRow*>(QStringLiteral("folderPicker:") + path);
    }
};

TEST_F(PickFolderFixture, TheRootCanBePickedAndMoveStaysOffUntilAPick)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a/x.md"), "x"}, {QStringLiteral("a/b/y.md"), "y"}});
    // The call is started and left running, so that the test can work the open dialog; `wait`
    // collects the answer at the end.
    test::Started<std::optional<QString>> asked(pickFolder(window.get(), *controller, QStringLiteral("Move to…")));
    const QuestionInfo info = test::waitForQuestion(window.dialogs());
    EXPECT_EQ(info.kind, QuestionKind::folderPicker);
    // The choices hold folders at every depth, even those whose rows are still hidden under a
    // collapsed parent.
    EXPECT_EQ(info.choices, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("a/b")}));
    auto* ok = dialog()->findChild<QPushButton*>(QStringLiteral("folderPicker:ok"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Move"));
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_TRUE(row(QString()));
    EXPECT_TRUE(row(QStringLiteral("a")));
    EXPECT_FALSE(row(QStringLiteral("a/b")));   // "a" is collapsed
    QTest::mouseClick(row(QString()), Qt::LeftButton);
    EXPECT_TRUE(row(QString())->isSelected());
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The picked root arrives as an empty string inside the optional, not as `std::nullopt`.
    EXPECT_EQ(asked.wait(), QString());
}

TEST_F(PickFolderFixture, TheToggleOpensAFolderAndAnExcludedFolderIsMissing)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a/b/y.md"), "y"}, {QStringLiteral("ab/z.md"), "z"}});
    test::Started<std::optional<QString>> asked(
        pickFolder(window.get(), *controller, QStringLiteral("Move to…"), QStringLiteral("a/b")));
    test::waitForQuestion(window.dialogs());
    EXPECT_TRUE(row(QStringLiteral("ab")));
    // "a" lost its only child to the exclusion: no toggle.
    EXPECT_FALSE(dialog()->findChild<QWidget*>(QStringLiteral("folderPicker:toggle:a")));
    window.dialogs().pick(QStringLiteral("a/b"));   // not offered: cancels
    EXPECT_EQ(asked.wait(), std::nullopt);

    // Without the exclusion "a" has a child again, and with it a toggle.
    test::Started<std::optional<QString>> again(pickFolder(window.get(), *controller, QStringLiteral("Move to…")));
    test::waitForQuestion(window.dialogs());
    auto* toggle = dialog()->findChild<QWidget*>(QStringLiteral("folderPicker:toggle:a"));
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The new row need not exist as soon as the click returns, so the event loop runs until it
    // does.
    EXPECT_TRUE(test::spinUntil([&] { return row(QStringLiteral("a/b")) != nullptr; }));
    window.dialogs().pick(QStringLiteral("a/b"));
    EXPECT_EQ(again.wait(), QStringLiteral("a/b"));
}

} // namespace
} // namespace velumo
