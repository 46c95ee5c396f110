/*
 * Checks how widgets find the workspace controller provided on one of their ancestors, and the two
 * ways a lookup can miss: a null pointer or an exception.
 */
#include "ui/widgets/workspace_provider.h"

#include "support/null_system_trash.h"
#include "workspace/workspace_controller.h"

#include <QDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

TEST(WorkspaceProvider, FoundFromAnyWidgetInsideItsScopeAndMissingOutside)
{
    QTemporaryDir appData;
    // Declared before the widgets, so it is destroyed after them and the provided pointer stays
    // valid.
    WorkspaceController controller(AppEnv{appData.path(), std::make_shared<test::NullSystemTrash>()});
    QWidget root;
    QWidget inner(&root);
    // A window of its own, linked to root only through its parent, inner.
    QDialog dialog(&inner);
    provideWorkspace(&root, &controller);
    EXPECT_EQ(&workspaceProvider(&inner), &controller);
    EXPECT_EQ(&workspaceProvider(&dialog), &controller) << "dialogs opened inside the window find it too";

    QWidget outside;
    EXPECT_EQ(maybeWorkspace(&outside), nullptr);
    try {
        workspaceProvider(&outside);
        FAIL() << "reading the provider outside its scope must fail";
    } catch (const UnimplementedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("workspaceProvider 未注入"));
    }
    // Providing null withdraws the controller again.
    provideWorkspace(&root, nullptr);
    EXPECT_EQ(maybeWorkspace(&inner), nullptr);
}
