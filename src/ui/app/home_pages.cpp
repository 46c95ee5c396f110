#include "ui/app/home_pages.h"

#include "ui/welcome/welcome_page.h"

#include <QWidget>

namespace velumo {

namespace {

QWidget* placeholder(const QString& key, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(key);
    return page;
}

} // namespace

QWidget* createWelcomePage(WorkspaceController& controller, QWidget* parent)
{
    return new WelcomePage(controller, parent);
}

QWidget* createWorkspacePage(WorkspaceController&, QWidget* parent)
{
    return placeholder(QStringLiteral("workspacePage"), parent);
}

} // namespace velumo
