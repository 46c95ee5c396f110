/*
 * Keeps the controller as a dynamic property on the scope widget and finds it by walking up the
 * parent chain.
 */
#include "ui/widgets/workspace_provider.h"

#include "workspace/workspace_controller.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace velumo {

namespace {

const char* const kProviderProperty = "velumoWorkspace";

} // namespace

void provideWorkspace(QWidget* scope, WorkspaceController* controller)
{
    // An invalid QVariant removes a dynamic property, so lookups pass through this widget again.
    scope->setProperty(kProviderProperty, controller ? QVariant::fromValue(QPointer<QObject>(controller)) : QVariant());
}

WorkspaceController* maybeWorkspace(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(kProviderProperty);
        // A QPointer to a destroyed controller is still a valid QVariant: the walk ends here with
        // null.
        if (value.isValid())
            return qobject_cast<WorkspaceController*>(value.value<QPointer<QObject>>().data());
    }
    return nullptr;
}

WorkspaceController& workspaceProvider(const QWidget* context)
{
    if (WorkspaceController* controller = maybeWorkspace(context))
        return *controller;
    throw UnimplementedError(&L::msgNoWorkspaceProvider);
}

} // namespace velumo
