#include "ui/views/view_dialog.h"

#include "support/utf8.h"
#include "ui/widgets/select_field.h"
#include "ui/widgets/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace velumo;
using namespace velumo::test;
using kit::Json;

namespace {

const char* const kStored = R"({"pin":true,"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"Work",
    "query":{"color":[1],"text":"x","formats":["json"],"folders":["b"],"modifiedWithinDays":14}})";

template <typename T = QWidget>
T* control(QWidget* parent, const QString& key)
{
    T* found = parent->findChild<T*>(key);
    EXPECT_TRUE(found) << key.toStdString();
    return found;
}

void click(QWidget* parent, const QString& key)
{
    if (QWidget* widget = control(parent, key))
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The dialog that is open (one that has closed may still wait for its deletion).
ViewDialog* openDialog(const ThemedWindow& window)
{
    for (ViewDialog* dialog : window.get()->findChildren<ViewDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QStringList labels(const SelectField* field)
{
    QStringList result;
    for (const SelectItem& item : field->items())
        result << item.label;
    return result;
}

} // namespace

TEST(ViewDialog, EditsEveryRowAndKeepsWhatItDoesNotShow)
{
    ThemedWindow window;
    const SmartView view = SmartView::fromJson(Json::parse(kStored));
    Started<std::optional<SmartView>> shown(
        showViewDialog(window.get(), {"a", "b", "c"}, view, {"x", "y"}, false));
    auto* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    // The title is the dialog's heading; the window frame does not repeat it.
    EXPECT_EQ(control<QLabel>(dialog, "dialog:title")->text(), QStringLiteral("Edit"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Velumo"));
    EXPECT_EQ(dialog->focusWidget(), control(dialog, "viewName"));

    // A window of 14 days is offered after the usual ones and shown; "Any time" clears it.
    auto* days = control<SelectField>(dialog, "viewDays");
    EXPECT_EQ(labels(days), QStringList({"Any time", "Within 1 days", "Within 7 days", "Within 30 days", "Within 90 days",
                                         "Within 365 days", "Within 14 days"}));
    EXPECT_EQ(days->shownLabel(), QStringLiteral("Within 14 days"));
    window.dialogs().answer(QStringLiteral("Any time"));
    click(dialog, "viewDays");
    ASSERT_TRUE(spinUntil([&] { return !dialog->draft().days; }));

    // Formats are saved in the chips' order, whatever the order they were chosen in.
    EXPECT_TRUE(control<QPushButton>(dialog, "viewFormat:json")->isChecked());
    click(dialog, "viewFormat:code");
    click(dialog, "viewFormat:markdown");

    // Removing the only folder shows "Any"; the add button's menu appends another.
    click(dialog, "viewFolderRemove:b");
    ASSERT_TRUE(spinUntil([&] { return dialog->draft().folders.isEmpty(); }));
    QWidget* folderRow = control(dialog, "viewFolder")->parentWidget();
    EXPECT_TRUE(spinUntil([&] {
        const auto texts = folderRow->findChildren<QLabel*>();
        return std::any_of(texts.begin(), texts.end(), [](QLabel* l) { return l->text() == QLatin1String("Any"); });
    }));
    window.dialogs().answer(QStringLiteral("viewFolderOpt:c"));
    click(dialog, "viewFolder");
    ASSERT_TRUE(spinUntil([&] { return dialog->findChild<QWidget*>(QStringLiteral("viewFolderChip:c")) != nullptr; }));

    // A tag among the library's tags joins the row it was added in.
    window.dialogs().answer(QStringLiteral("y"));
    click(control(dialog, "viewTagsAny"), "addTag");
    ASSERT_TRUE(spinUntil([&] { return dialog->draft().tagsAny == QStringList{"y"}; }));
    EXPECT_TRUE(dialog->draft().tagsAll.isEmpty());

    // Return in a text field does not save; a blank name saves as the default name.
    auto* name = control<QLineEdit>(dialog, "viewName");
    name->selectAll();
    QTest::keyClicks(name, "   ");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    click(dialog, "viewSave");
    const std::optional<SmartView> saved = shown.wait();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->toJson().dump(),
              R"({"pin":true,"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"Untitled view",)"
              R"("query":{"color":[1],"text":"x","tagsAny":["y"],"formats":["markdown","json","code"],"folder":"c"},)"
              R"("sort":{"by":"modifiedAt","order":"desc"}})");
}

TEST(ViewDialog, NewViewInChineseAndCancel)
{
    ThemedWindow window("xuan", "zh");
    const SmartView view = SmartView::create(QStringLiteral("N"), ViewQuery());
    {
        Started<std::optional<SmartView>> shown(showViewDialog(window.get(), {}, view, {}, true));
        auto* dialog = openDialog(window);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(control<QLabel>(dialog, "dialog:title")->text(), q("新建智能视图"));
        // A library without folders offers no folder to add.
        EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("viewFolder")));
        control<QLineEdit>(dialog, "viewName")->clear();
        QTest::keyClicks(control(dialog, "viewText"), "  a b  ");
        click(dialog, "viewSave");
        const std::optional<SmartView> saved = shown.wait();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name(), q("未命名视图"));
        EXPECT_EQ(saved->query().text, QStringLiteral("a b"));
        EXPECT_EQ(saved->id(), view.id());
    }
    {
        Started<std::optional<SmartView>> shown(showViewDialog(window.get(), {"a"}, view, {}, false));
        auto* dialog = openDialog(window);
        ASSERT_TRUE(dialog);
        QTest::keyClicks(control(dialog, "viewName"), "changed");
        click(dialog, "dialog:cancel");
        EXPECT_FALSE(shown.wait());
    }
}
