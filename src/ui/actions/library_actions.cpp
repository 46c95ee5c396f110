// Opening and creating libraries.
#include "ui/actions/actions.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/file_dialogs.h"
#include "workspace/workspace_controller.h"

#include <QPointer>
#include <QWidget>

namespace velumo {

namespace {

// Awaits the action and passes whatever it throws to the controller, so no exception leaves the
// spawned task. The controller is held weakly because it may be destroyed while the action is
// suspended; the failure is then dropped.
QCoro::Task<> reportingFailures(QPointer<WorkspaceController> controller, QCoro::Task<> action)
{
    try {
        co_await std::move(action);
    } catch (...) {
        if (controller)
            controller->reportFailure(std::current_exception());
    }
}

} // namespace

// The caller gets neither a result nor an exception back: the task owns the action, and failures
// surface only through reportFailure.
void startAction(WorkspaceController& controller, QCoro::Task<> action)
{
    kit::spawn(reportingFailures(&controller, std::move(action)));
}

QCoro::Task<> openLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    // The widget can be destroyed while the chooser is open, so it is checked again before the
    // answer is used.
    QPointer<QWidget> alive = context;
    const QString title = L::of(*context).openAsLibrary();
    const std::optional<QString> folder = co_await chooseFolder(context, title);
    if (!alive || !folder)
        co_return;
    co_await controller.openLibrary(*folder);
}

QCoro::Task<> newLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QString proposed = l.myLibrary();
    const QString title = l.newLibraryTitle();
    const std::optional<QString> next = l.next();
    const std::optional<QString> name = co_await promptName(context, proposed, title, next);
    if (!alive || !name)
        co_return;
    // Nothing is created until both the name and the parent folder are answered; cancelling either
    // step ends the action.
    const QString chooseTitle = l.createLibraryHere(*name);
    const std::optional<QString> parent = co_await chooseFolder(context, chooseTitle);
    if (!alive || !parent)
        co_return;
    co_await controller.createLibrary(*parent, *name);
}

} // namespace velumo
