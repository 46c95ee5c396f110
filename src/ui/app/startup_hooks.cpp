#include "ui/app/startup_hooks.h"

#include "kit/engines/engine.h"
#include "ui/workspace/workspace_controller.h"

namespace velumo::startup {

void runPanel(kit::Engine&) {}

void startUpdater() {}

void startStatusMenu(WorkspaceController&) {}

QCoro::Task<> startQuickPanel(WorkspaceController&)
{
    co_return;
}

} // namespace velumo::startup
