#include "ui/theme/apply_theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

Theme themeOf(const char* id)
{
    return buildTheme(Palette::byId(QString::fromLatin1(id)));
}

QColor textOf(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// Ways a screen adds widgets to a window that is already themed; each answers the innermost label.
struct Addition {
    const char* name;
    std::function<QLabel*(QWidget& window)> add;
};

const Addition kAdditions[] = {
    {"constructed with the window as parent", [](QWidget& window) { return new QLabel(QStringLiteral("a"), &window); }},
    {"built without a parent, then put into the window's layout",
     [](QWidget& window) {
         auto* label = new QLabel(QStringLiteral("b"));
         window.layout()->addWidget(label);
         return label;
     }},
    {"a subtree built apart, then added",
     [](QWidget& window) {
         auto* box = new QWidget;
         auto* inner = new QWidget(box);
         auto* label = new QLabel(QStringLiteral("c"), inner);
         window.layout()->addWidget(box);
         return label;
     }},
    {"moved over from an unthemed window",
     [](QWidget& window) {
         QWidget other;
         auto* label = new QLabel(QStringLiteral("d"), &other);
         label->setParent(&window);
         return label;
     }},
};

} // namespace

TEST(ApplyThemeTest, WidgetsAddedLaterTakeTheWindowsPaletteAndFont)
{
    const Theme dark = themeOf("moye");
    const Theme light = themeOf("bauhaus");
    ASSERT_NE(dark.palette->text, light.palette->text);
    for (const Addition& addition : kAdditions) {
        SCOPED_TRACE(addition.name);
        QWidget window;
        new QVBoxLayout(&window);
        applyTheme(&window, dark);
        QLabel* label = addition.add(window);
        window.show();
        EXPECT_EQ(textOf(label), textOf(&window));
        EXPECT_EQ(textOf(label), dark.palette->text);
        EXPECT_EQ(label->palette().color(QPalette::Window), window.palette().color(QPalette::Window));
        ASSERT_NE(window.font().families(), QApplication::font().families());
        EXPECT_EQ(label->font().families(), window.font().families());

        // They follow a later change of theme like the widgets that were there first.
        applyTheme(&window, light);
        EXPECT_EQ(textOf(label), light.palette->text);
    }
}

TEST(ApplyThemeTest, ColoursAWidgetSetItselfStay)
{
    QWidget window;
    new QVBoxLayout(&window);
    applyTheme(&window, themeOf("moye"));
    auto* label = new QLabel(QStringLiteral("tinted"));
    QPalette own = label->palette();
    own.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(own);
    window.layout()->addWidget(label);
    window.show();
    EXPECT_EQ(textOf(label), QColor(Qt::red));
    EXPECT_EQ(label->palette().color(QPalette::Window), window.palette().color(QPalette::Window));

    applyTheme(&window, themeOf("bauhaus"));
    EXPECT_EQ(textOf(label), QColor(Qt::red));
}

TEST(ApplyThemeTest, DialogsThatAskForItTakeTheirWindowsTheme)
{
    QWidget window;
    const Theme dark = themeOf("moye");
    applyTheme(&window, dark);
    auto* dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    auto* label = new QLabel(QStringLiteral("question"), dialog);
    EXPECT_EQ(textOf(label), dark.palette->text);
    auto* plain = new QDialog(&window);
    EXPECT_NE(textOf(plain), dark.palette->text) << "a window without propagation keeps the application palette";
}
