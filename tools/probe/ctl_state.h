#pragma once
// The workspace controller's state as `velumo-probe ctl` and `velumo-probe ui` print it.

#include "probe.h"

namespace velumo {
class WorkspaceController;
}

namespace velumo::probe {

Json stateJson(const WorkspaceController& controller);

} // namespace velumo::probe
