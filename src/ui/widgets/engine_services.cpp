/*
 * Platform services hang as a direct child of an engine's parentless top widget, so they are
 * destroyed with it; a lookup climbs there from any widget below and adds hostless services to a
 * tree that has none.
 */
#include "ui/widgets/engine_services.h"

#include "platform/platform_services.h"

#include <QWidget>

namespace velumo {

namespace {

QWidget* topMost(const QWidget* context)
{
    auto* top = const_cast<QWidget*>(context);
    while (top->parentWidget())
        top = top->parentWidget();
    return top;
}

} // namespace

void attachPlatform(QWidget* root, PlatformServices* services)
{
    // `services` itself is skipped, so attaching it again does not delete it.
    for (PlatformServices* old : root->findChildren<PlatformServices*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old != services)
            delete old;
    }
    services->setParent(root);
}

PlatformServices& platformOf(const QWidget* context)
{
    QWidget* top = topMost(context);
    if (auto* services = top->findChild<PlatformServices*>(QString(), Qt::FindDirectChildrenOnly))
        return *services;
    return *new PlatformServices(nullptr, top);
}

} // namespace velumo
