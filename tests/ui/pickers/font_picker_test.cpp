#include "ui/pickers/font_picker.h"

#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "ui/pickers/font_server_fixture.h"
#include "../widgets/widget_fixture.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace velumo {
namespace {

using FontPickerTest = test::FontServerFixture;

// The widget of a key in any open window (the picker is a popup of its own).
QWidget* findShown(const QString& key)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (QWidget* found = window->findChild<QWidget*>(key); found && found->isVisible())
            return found;
    return nullptr;
}

TEST_F(FontPickerTest, DeletingAFontAfterItsConfirmationRemovesItsFilesThoughThePickerClosed)
{
    ASSERT_TRUE(kit::waitFor(fonts().refresh()));
    ASSERT_TRUE(kit::waitFor(fonts().install(QStringLiteral("grotesk"))));
    const FontInfo grotesk = *fonts().byId(QStringLiteral("grotesk"));
    ASSERT_TRUE(fonts().isInstalled(grotesk));

    test::ThemedWindow window("xuan", "en");
    auto* anchor = new QPushButton(window.get());
    anchor->show();
    kit::spawn(showFontPicker(anchor, *m_controller));
    QWidget* remove = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (remove = findShown(QStringLiteral("fontRow:grotesk:delete"))); }));
    const QPointer<QWidget> picker = remove->window();
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    EXPECT_EQ(test::waitForQuestion(window.dialogs()).title, QStringLiteral("Delete font"));
    // The question takes the focus from the picker, which closes (a popup) and goes with its rows.
    picker->close();
    ASSERT_TRUE(test::spinUntil([&] { return picker.isNull(); }));
    window.dialogs().answer(QStringLiteral("confirm"));
    EXPECT_TRUE(test::spinUntil([&] { return !fonts().isInstalled(grotesk); }));
}

} // namespace
} // namespace velumo
