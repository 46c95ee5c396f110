/*
 * Pins the state of a controller before a library is opened: no session, page or error, and
 * revision zero.
 */
#include "ui/workspace/workspace_controller.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

TEST(WorkspaceControllerState, StartsEmptyWithSettingsAndFontsOfTheDataFolder)
{
    QTemporaryDir appData;
    // Settings and fonts are placed under this folder; the null trash suffices because nothing is
    // deleted here.
    WorkspaceController controller(AppEnv{appData.path(), nullptr});
    EXPECT_EQ(controller.settings().path(), QDir(appData.path()).filePath("settings.json"));
    EXPECT_EQ(controller.fonts().root(), QDir(appData.path()).filePath("fonts"));
    EXPECT_EQ(controller.session(), nullptr);
    EXPECT_FALSE(controller.busy());
    EXPECT_FALSE(controller.error());
    EXPECT_EQ(controller.folder(), QString());
    EXPECT_FALSE(controller.pageId());
    EXPECT_EQ(controller.mode(), ViewMode::edit);
    EXPECT_EQ(controller.revision(), 0);
}
