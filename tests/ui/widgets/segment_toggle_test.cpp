/*
 * Drives the segment toggle and the select field with real mouse clicks in a themed window. Each
 * control gets pairs of id and label: it shows the label and reports the id through its changed
 * signal. The select field's list opens as a menu question of the window's dialog service, so the
 * test answers it there.
 */
#include "ui/widgets/segment_toggle.h"

#include "ui/widgets/select_field.h"
#include "widget_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace velumo {
namespace {

TEST(SegmentToggle, ThumbAlignmentByPosition)
{
    // Positions run from -1 at the left to 1 at the right, so the middle of three is 0. A single
    // segment has no range to spread over and sits in the centre.
    EXPECT_DOUBLE_EQ(SegmentToggle::thumbAlignment(2, 0), -1);
    EXPECT_DOUBLE_EQ(SegmentToggle::thumbAlignment(2, 1), 1);
    EXPECT_DOUBLE_EQ(SegmentToggle::thumbAlignment(1, 0), 0);
    EXPECT_DOUBLE_EQ(SegmentToggle::thumbAlignment(3, 1), 0);
}

TEST(SegmentToggle, ClicksReportTheSegmentAndTheThumbFollowsTheValue)
{
    test::ThemedWindow window;
    auto* toggle = new SegmentToggle;
    toggle->setSegments({{QStringLiteral("edit"), QStringLiteral("Edit")}, {QStringLiteral("source"), QStringLiteral("Read")}});
    (new QVBoxLayout(window.get()))->addWidget(toggle, 0, Qt::AlignCenter);
    QApplication::processEvents();
    auto* thumb = toggle->findChild<QWidget*>(QStringLiteral("segmentThumb"));
    ASSERT_TRUE(thumb);

    // An id that no segment has falls back to the first segment, so the x read below is the
    // leftmost position.
    toggle->setValue(QStringLiteral("missing"));
    EXPECT_EQ(toggle->currentIndex(), 0);
    const int left = thumb->x();

    QSignalSpy changed(toggle, &SegmentToggle::changed);
    // Four pixels from either edge lands in the last or first segment whatever the label widths
    // are.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() - 4, toggle->height() / 2));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("source"));
    EXPECT_EQ(changed[1][0].toString(), QStringLiteral("edit"));   // also the current one

    toggle->setValue(QStringLiteral("source"));
    // Polled because the thumb may need several passes of the event loop to arrive; 3 pixels are
    // allowed for the gap at the edge.
    EXPECT_TRUE(test::spinUntil([&] { return thumb->x() + thumb->width() >= toggle->width() - 3; }));
    EXPECT_GT(thumb->x(), left);
}

TEST(SelectField, ShowsTheMatchingLabelAndReportsTheChosenItem)
{
    test::ThemedWindow window;
    auto* field = new SelectField;
    field->setItems({{QStringLiteral("a"), QStringLiteral("Alpha")}, {QStringLiteral("b"), QStringLiteral("Beta")}});
    field->setValue(QStringLiteral("z"));
    (new QVBoxLayout(window.get()))->addWidget(field);
    QApplication::processEvents();
    // Unlike the toggle, an unknown value selects no item here: the label stays empty.
    EXPECT_EQ(field->shownLabel(), QString());

    QSignalSpy changed(field, &SelectField::changed);
    QTest::mouseClick(field, Qt::LeftButton);
    const QuestionInfo info = test::waitForQuestion(window.dialogs());
    EXPECT_EQ(info.kind, QuestionKind::menu);
    EXPECT_TRUE(field->isMenuOpen());
    window.dialogs().answer(QStringLiteral("Beta"));
    // The answer is given by label but reported by id, and only once the event loop has run.
    ASSERT_TRUE(test::spinUntil([&] { return changed.size() == 1; }));
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("b"));
    EXPECT_FALSE(field->isMenuOpen());

    field->setValue(QStringLiteral("b"));
    EXPECT_EQ(field->shownLabel(), QStringLiteral("Beta"));
}

} // namespace
} // namespace velumo
