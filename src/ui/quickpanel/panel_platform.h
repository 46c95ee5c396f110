#pragma once
// The real platform of the quick panel's main-side service: the engine service that starts the panel's
// engine next to the controller's, the process's native windows, the X11 global hotkey and the host's
// "activate". UI thread only.

#include "quickpanel/quick_panel_service.h"

namespace velumo {

class WorkspaceController;

// The platform for the controller's engine; without an engine (or its engine service) the panel cannot
// be created, and the service's start fails.
QuickPanelService::Platform realPanelPlatform(WorkspaceController& controller);

} // namespace velumo
