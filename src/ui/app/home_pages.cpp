/*
 * Constructs the two pages behind plain QWidget pointers, so a caller of these functions needs
 * neither page class's header.
 */
#include "ui/app/home_pages.h"

#include "ui/welcome/welcome_page.h"
#include "ui/workspace_window/workspace_page.h"

#include <QWidget>

namespace velumo {

QWidget* createWelcomePage(WorkspaceController& controller, QWidget* parent)
{
    return new WelcomePage(controller, parent);
}

QWidget* createWorkspacePage(WorkspaceController& controller, QWidget* parent)
{
    return new WorkspacePage(controller, parent);
}

} // namespace velumo
