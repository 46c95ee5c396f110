#include "ui/theme/apply_theme.h"

#include "ui/theme/color_math.h"
#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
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

// The program's dialogs ask for their window's theme; the windows Qt builds for it (a message box of its file
// dialog, its print dialog) do not, and take it before they are first shown, also when made inside a window
// Qt built; the edit field of an item view's row is filled in the theme's paper.
TEST(ApplyThemeTest, DialogsTakeTheirWindowsThemeAndSoDoTheOnesQtBuilds)
{
    QWidget window;
    const Theme dark = themeOf("moye");
    applyTheme(&window, dark);
    auto* dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    auto* label = new QLabel(QStringLiteral("question"), dialog);
    EXPECT_EQ(textOf(label), dark.palette->text);

    auto* qts = new QDialog(&window);
    auto* text = new QLabel(QStringLiteral("x.pdf already exists"), qts);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Replace it?"),
                                QMessageBox::Yes | QMessageBox::No, qts);
    qts->show();
    box->show();
    EXPECT_EQ(textOf(text), dark.palette->text);
    EXPECT_EQ(textOf(box), dark.palette->text);
    // The field naming a row of an item view (its colours read in every theme: Legibility).
    EXPECT_TRUE(themeStyleSheet(dark).contains(QStringLiteral("QAbstractItemView QLineEdit { background: %1; color: %2;")
                                                   .arg(cssColor(dark.palette->surface), cssColor(dark.textColor))));
}

// The outlines the platform style derives from the window colour (check boxes, radio buttons, line edits)
// stand out from the window in every theme (3:1, as marks that are not text).
TEST(ApplyThemeTest, ControlOutlinesStandOutInEveryTheme)
{
    for (const PalettePtr& palette : Palette::all()) {
        SCOPED_TRACE(palette->id.toStdString());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* radio = new QRadioButton(&window);
        auto* check = new QCheckBox(&window);
        auto* field = new QLineEdit(&window);
        for (QWidget* control : std::initializer_list<QWidget*>{radio, check, field})
            layout->addWidget(control);
        applyTheme(&window, buildTheme(palette));
        window.show();
        const QImage image = window.grab().toImage();
        const QColor ground = window.palette().color(QPalette::Window);
        // The most standing-out pixel along the control's left edge, where its outline is.
        const auto outline = [&](QWidget* control, const QRect& mark) {
            const QRect box = mark.translated(control->mapTo(&window, QPoint()));
            double best = 1;
            for (int x = box.left(); x < box.left() + 4; ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, box.center().y()), ground));
            return best;
        };
        QStyleOptionButton option;
        option.initFrom(radio);
        const QRect radioMark = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        option.initFrom(check);
        const QRect checkMark = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        EXPECT_GE(outline(radio, radioMark), 3.0) << "radio button";
        EXPECT_GE(outline(check, checkMark), 3.0) << "check box";
        EXPECT_GE(outline(field, field->rect()), 3.0) << "line edit";
    }
}

// A tooltip shown for a widget of a themed window (its own window, made by Qt) is drawn in that window's
// theme: the raised colour inside a line-coloured border, dark themes included.
TEST(ApplyThemeTest, TooltipsTakeTheThemeOfTheirWindow)
{
    for (const char* id : {"moye", "bauhaus"}) {
        SCOPED_TRACE(id);
        const Theme theme = themeOf(id);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("anchor"), &window);
        applyTheme(&window, theme);
        window.show();
        QToolTip::showText(label->mapToGlobal(QPoint(2, 2)), QStringLiteral("Bold  Ctrl+B"), label);
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        ASSERT_TRUE(tip);
        const QImage image = tip->grab().toImage();
        EXPECT_EQ(image.pixelColor(0, image.height() / 2), theme.dividerColor);
        EXPECT_EQ(image.pixelColor(2, 2), theme.palette->raised);
        QToolTip::hideText();
    }
}
