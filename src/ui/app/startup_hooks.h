#pragma once
// The services that start-up hands over to or starts after the root view runs, provided by other folders.
// Each is wired here with one line; until its service exists it does nothing (and the quick panel's
// start answers at once). None of them throws.

#include <QCoro/QCoroTask>

namespace velumo {

class WorkspaceController;

namespace kit {
class Engine;
}

namespace startup {

// Fills every slot of screenSlots() (ui/actions/actions.h) and richEditorSlot() (ui/editor_pane/rich_editor_slot.h)
// with the screens that provide them; the only place that fills them, called before the root view is built.
void installScreens();
// The quick panel engine's entry, for an engine started with the argument "panel"; the quick note's draft is
// kept in `appDataDir`.
void runPanel(kit::Engine& engine, const QString& appDataDir);
// The update feed and the daily check; not awaited.
void startUpdater(WorkspaceController& controller);
// The status menu's texts, kept up to date, and its quick-panel item answered.
void startStatusMenu(WorkspaceController& controller);
// The quick panel service; never fails (it reports failures itself).
QCoro::Task<> startQuickPanel(WorkspaceController& controller);

} // namespace startup
} // namespace velumo
