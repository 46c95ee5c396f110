#include "ui/actions/app_actions.h"

#include "l10n/l.h"
#include "platform/platform_services.h"
#include "ui/workspace/controller_fixture.h"

#include <QCoreApplication>

namespace velumo {
namespace {

// A controller with status-menu texts sent to a host that records them.
struct StatusMenuFixture : test::ControllerFixture {
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::MethodChannel host{QStringLiteral("velumo/platform"), &hostEnd};
    PlatformServices platform{&appEnd};
    QList<QVariantMap> sent;
    std::optional<QString> hotkey;
    int toggles = 0;

    StatusMenuFixture()
    {
        kit::BinaryMessenger::link(appEnd, hostEnd);
        host.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("setStatusMenu"))
                sent.append(call.arguments.toMap());
            co_return QVariant();
        });
    }

    StatusMenu::Panel panel()
    {
        return {[this] { return hotkey; }, [this] { ++toggles; }};
    }

    QList<QVariantMap> takeSent()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        return std::exchange(sent, {});
    }
};

TEST_F(StatusMenuFixture, SendsOnlyWhenTheTextsChange)
{
    StatusMenu menu(*controller, platform, panel());
    const QList<QVariantMap> first = takeSent();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].value(QStringLiteral("open")).toString(), QStringLiteral("Open Velumo"));
    EXPECT_EQ(first[0].value(QStringLiteral("quit")).toString(), QStringLiteral("Quit Velumo"));
    EXPECT_EQ(first[0].value(QStringLiteral("panel")).toString(), QString());   // no quick panel runs
    EXPECT_EQ(first[0].value(QStringLiteral("panelKey")).toString(), QString());

    menu.send();
    Q_EMIT controller->changed();
    EXPECT_TRUE(takeSent().isEmpty());

    controller->setLanguage(QStringLiteral("zh"));
    const QList<QVariantMap> chinese = takeSent();
    ASSERT_EQ(chinese.size(), 1);
    EXPECT_EQ(chinese[0].value(QStringLiteral("open")).toString(), QStringLiteral("打开 Velumo"));

    hotkey = QStringLiteral("Alt+Space");
    Q_EMIT controller->changed();
    const QList<QVariantMap> withPanel = takeSent();
    ASSERT_EQ(withPanel.size(), 1);
    EXPECT_EQ(withPanel[0].value(QStringLiteral("panel")).toString(), QStringLiteral("快速面板"));
    EXPECT_EQ(withPanel[0].value(QStringLiteral("panelKey")).toString(), QStringLiteral("Alt+Space"));
}

TEST_F(StatusMenuFixture, TheHostsQuickPanelItemTogglesOnlyARunningPanel)
{
    StatusMenu menu(*controller, platform, panel());
    const QVariant answer = kit::waitFor(host.invokeMethod(QStringLiteral("statusQuickPanel")));
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(toggles, 0);
    hotkey = QStringLiteral("Alt+Space");
    kit::waitFor(host.invokeMethod(QStringLiteral("statusQuickPanel")));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(kit::waitFor(host.invokeMethod(QStringLiteral("somethingElse"))).isNull());
}

// On quit the window, and the services attached to it, go before the controller and its status menu.
TEST_F(StatusMenuFixture, OutlivesTheWindowsServices)
{
    auto* services = new PlatformServices(&appEnd);
    auto* menu = new StatusMenu(*controller, *services, panel(), controller.get());
    takeSent();
    delete services;
    controller->setLanguage(QStringLiteral("zh"));
    EXPECT_TRUE(takeSent().isEmpty());
    delete menu;
}

} // namespace
} // namespace velumo
