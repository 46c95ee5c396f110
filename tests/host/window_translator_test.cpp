#include "host/window_translator.h"

#include "ui/theme/app_theme.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/widget_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

using velumo::host::WindowTranslator;

TEST(WindowTranslator, QtTextsFollowTheLanguageOfTheWindowInFront)
{
    WindowTranslator translator;
    if (!translator.load())
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qttranslations5-l10n)";
    QWidget chinese;
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    QWidget english;
    english.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* dialogInside = new QWidget(&chinese, Qt::Dialog);

    QApplication::setActiveWindow(&chinese);
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QApplication::setActiveWindow(dialogInside);
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消")) << "a dialog takes its window's language";
    QApplication::setActiveWindow(&english);
    EXPECT_TRUE(translator.translate("QPlatformTheme", "Cancel").isEmpty()) << "English keeps Qt's own texts";
    QApplication::setActiveWindow(nullptr);
}

// A dialog made while no window is in front (a name prompt has just closed and the window manager has not
// made the main window active again: New Library's folder dialog) takes the language of the window that
// had the focus last.
TEST(WindowTranslator, BetweenTwoWindowsTheOneThatHadTheFocusLastDecides)
{
    WindowTranslator translator;
    if (!translator.load())
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qttranslations5-l10n)";
    QWidget chinese;
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* field = new QLineEdit(&chinese);
    chinese.show();
    QApplication::setActiveWindow(&chinese);
    field->setFocus();
    QApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(translator.translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

// Where the desktop offers no dialog of its own (none here), Qt's file dialogs take the palette and the
// language of the window they belong to: the folder chooser without the disabled "Directories" type row,
// the save dialog with Qt's title.
TEST(WindowTranslator, QtsFileDialogsTakeTheirWindowsLanguageAndPalette)
{
    WindowTranslator translator;
    if (!translator.load())
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qttranslations5-l10n)";
    QCoreApplication::installTranslator(&translator);
    velumo::test::ThemedWindow window("moye", "zh");
    QApplication::setActiveWindow(window.get());
    velumo::test::Started<std::optional<QString>> chosen(velumo::chooseFolder(window.get(), QStringLiteral("作为库打开")));
    auto* dialog = window.get()->findChild<QFileDialog*>();
    ASSERT_TRUE(velumo::test::spinUntil([&] { return (dialog = window.get()->findChild<QFileDialog*>()) && dialog->isVisible(); }));
    // The theme's dialog colour and its text colour, as every dialog of the window has them.
    EXPECT_EQ(dialog->palette().color(QPalette::Window), velumo::Theme::of(window.get())->dialogBackground);
    EXPECT_EQ(dialog->palette().color(QPalette::WindowText), window.get()->palette().color(QPalette::WindowText));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
    auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    EXPECT_EQ(places->model()->index(0, 0).data().toString(), QStringLiteral("计算机"));
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("fileTypeCombo"))->isVisible());
    window.dialogs().pick(std::nullopt);
    EXPECT_EQ(chosen.wait(), std::nullopt);

    // A save dialog, for which the program gives no title, keeps Qt's.
    QApplication::setActiveWindow(window.get());
    velumo::test::Started<std::optional<QString>> saved(velumo::chooseSaveFile(window.get(), QStringLiteral("页.pdf"), {}));
    ASSERT_TRUE(velumo::test::spinUntil([&] { return (dialog = window.get()->findChild<QFileDialog*>()) && dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle().toStdString(), translator.translate("QFileDialog", "Save As").toStdString());
    window.dialogs().pick(std::nullopt);
    EXPECT_EQ(saved.wait(), std::nullopt);
    QCoreApplication::removeTranslator(&translator);
    QApplication::setActiveWindow(nullptr);
}
