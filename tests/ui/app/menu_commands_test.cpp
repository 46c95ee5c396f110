#include "ui/app/menu_commands.h"

#include "../widgets/widget_fixture.h"
#include "domain/library_model.h"
#include "kit/error.h"
#include "ui/actions/actions.h"
#include "workspace/controller_fixture.h"

namespace velumo {
namespace {

VELUMO_EXCEPTION(ScreenFailure);

using MenuCommands = test::ControllerFixture;

// A failure that a screen's action lets through, started from a menu item, becomes the controller's last
// error (what the banner and the welcome page show) instead of only a log line.
TEST_F(MenuCommands, AFailureOfAMenusActionBecomesTheLastError)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("a.md"), "# A\n"}});
    const PageMeta page = library().pageByPath(QStringLiteral("a.md")).value();
    test::ThemedWindow window;
    const ScreenSlots saved = screenSlots();
    screenSlots().showImportDialog = [](QWidget*, WorkspaceController&) -> QCoro::Task<> {
        throw ScreenFailure(QStringLiteral("import broke"));
        co_return;
    };
    screenSlots().runShareAction = [](QWidget*, WorkspaceController&, PageMeta, QString) -> QCoro::Task<> {
        throw ScreenFailure(QStringLiteral("share broke"));
        co_return;
    };
    const std::function<void()> commands[] = {
        [&] { menu::showImportDialog(window.get(), *controller); },
        [&] { menu::runShareAction(window.get(), *controller, page, QStringLiteral("pdf")); },
    };
    for (const auto& command : commands) {
        controller->clearError();
        command();
        EXPECT_TRUE(test::spinUntil([&] { return bool(controller->error()); }));
    }
    screenSlots() = saved;
}

} // namespace
} // namespace velumo
