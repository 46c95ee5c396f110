#include "host/window_translator.h"

#include <QApplication>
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
