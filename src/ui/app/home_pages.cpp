#include "ui/app/home_pages.h"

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

QWidget* createWelcomePage(WorkspaceController&, QWidget* parent)
{
    return placeholder(QStringLiteral("welcomePage"), parent);
}

QWidget* createWorkspacePage(WorkspaceController&, QWidget* parent)
{
    return placeholder(QStringLiteral("workspacePage"), parent);
}

} // namespace velumo
