// Saved views: their context menu and a new view from the current selection; the link report.
#include "ui/actions/actions.h"

#include "domain/name_order.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/snack_bar.h"
#include "ui/workspace/workspace_controller.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace velumo {

namespace {

QStringList sortedTags(const WorkspaceController& controller)
{
    QStringList tags = controller.tagCounts().keys();
    std::sort(tags.begin(), tags.end(), nameLess);
    return tags;
}

QCoro::Task<> editAndSave(QWidget* context, WorkspaceController& controller, SmartView view, bool isNew)
{
    const auto dialog = screenSlots().showViewDialog;
    if (!dialog)
        co_return;
    QPointer<QWidget> alive = context;
    const std::optional<SmartView> edited =
        co_await dialog(context, controller.folders(), std::move(view), sortedTags(controller), isNew);
    if (!alive || !edited)
        co_return;
    co_await controller.saveView(*edited);
}

} // namespace

QCoro::Task<> viewMenu(QWidget* context, WorkspaceController& controller, SmartView view, QPoint position)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QList<MenuEntry> entries{menuItem(QStringLiteral("edit"), l.editView()), menuDivider(),
                                   menuItem(QStringLiteral("delete"), l.deleteAction(), true)};
    const std::optional<QString> chosen = co_await showContextMenu(context, position, entries);
    if (!alive || !chosen)
        co_return;
    if (*chosen == QLatin1String("edit")) {
        co_await editAndSave(context, controller, view, false);
    } else if (*chosen == QLatin1String("delete")) {
        const bool confirmed = co_await confirmDialog(context, l.deleteViewTitle(), l.deleteViewMessage(view.name()),
                                                      l.deleteAction());
        if (!alive || !confirmed)
            co_return;
        co_await controller.deleteView(view.id());
    }
}

SmartView proposedView(const WorkspaceController& controller, const QString& untitledName)
{
    const QString text = kit::trimBlank(controller.query());
    const std::optional<QString>& tag = controller.tag();
    const QString& folder = controller.folder();
    ViewQuery query;
    query.text = text;
    if (tag)
        query.tagsAll = QStringList{*tag};
    if (text.isEmpty() && !tag && !folder.isEmpty())
        query.folders = QStringList{folder};
    const QString name = !text.isEmpty() ? text : tag ? QStringLiteral("#") + *tag : untitledName;
    return SmartView::create(name, query);
}

QCoro::Task<> newViewDialog(QWidget* context, WorkspaceController& controller)
{
    co_await editAndSave(context, controller, proposedView(controller, L::of(*context).untitledView()), true);
}

void reportLinkUpdate(QWidget* context, const WorkspaceController& controller)
{
    const std::optional<std::pair<int, int>>& report = controller.linkReport();
    if (!context || !report)
        return;
    showSnackBar(context, L::of(*context).linksUpdated(report->first, report->second));
}

} // namespace velumo
