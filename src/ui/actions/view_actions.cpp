// Saved views: their context menu and a new view from the current selection; the link report.
#include "ui/actions/actions.h"

#include "domain/name_order.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/snack_bar.h"
#include "workspace/workspace_controller.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace velumo {

namespace {

// Only the tag names are taken, without their counts, and put in nameLess order for the view
// dialog.
QStringList sortedTags(const WorkspaceController& controller)
{
    QStringList tags = controller.tagCounts().keys();
    std::sort(tags.begin(), tags.end(), nameLess);
    return tags;
}

// Shared by editing and creating: isNew is only passed on to the dialog, and both ways end in the
// same saveView call. A cancelled dialog saves nothing.
QCoro::Task<> editAndSave(QWidget* context, WorkspaceController& controller, SmartView view, bool isNew)
{
    // Copies the callable out of the shared slots, so it stays alive in this coroutine while the
    // dialog is open, even if the slot is filled anew.
    const auto dialog = screenSlots().showViewDialog;
    if (!dialog)
        co_return;
    QPointer<QWidget> alive = context;
    const QStringList folders = controller.folders();
    const QStringList tags = sortedTags(controller);
    const std::optional<SmartView> edited = co_await dialog(context, folders, std::move(view), tags, isNew);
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
        const QString title = l.deleteViewTitle();
        const QString message = l.deleteViewMessage(view.name());
        const QString confirmLabel = l.deleteAction();
        const bool confirmed = co_await confirmDialog(context, title, message, confirmLabel);
        if (!alive || !confirmed)
            co_return;
        const QString id = view.id();
        co_await controller.deleteView(id);
    }
}

// Text and tag combine, while the folder counts only when both are absent. Query "tax" with tag
// "home" in folder "work" gives text "tax", tag "home", no folder, and the name "tax". The tag
// alone gives "#home"; the folder alone gives the untitled name. A query of blanks counts as
// empty.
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

// The proposal exists only in memory until the dialog is confirmed; cancelling leaves the saved
// views as they were.
QCoro::Task<> newViewDialog(QWidget* context, WorkspaceController& controller)
{
    SmartView proposed = proposedView(controller, L::of(*context).untitledView());
    co_await editAndSave(context, controller, std::move(proposed), true);
}

// Accepts a null widget and does nothing then, or when the controller holds no report. It must run
// after the rename or move has finished, because it reads the report that the controller holds at
// that moment.
void reportLinkUpdate(QWidget* context, const WorkspaceController& controller)
{
    const std::optional<std::pair<int, int>>& report = controller.linkReport();
    if (!context || !report)
        return;
    showSnackBar(context, L::of(*context).linksUpdated(report->first, report->second));
}

} // namespace velumo
