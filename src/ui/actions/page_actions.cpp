// New pages and folders, and the context menus of pages.
#include "ui/actions/actions.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/platform_services.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/engine_services.h"
#include "ui/widgets/popup_menu.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace velumo {

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) answers the whole path: "a/b.md" gives "b.md",
// and "b.md" stays "b.md".
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file name without its last extension ("a.b.md" gives "a.b"; a name without one, or starting with its
// only dot, stays whole).
QString withoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

// While a search query is set, the current folder does not count and the answer is an empty path;
// newPage applies the same rule.
QString newFolderParent(const WorkspaceController& controller)
{
    return controller.query().isEmpty() ? controller.folder() : QString();
}

// The parent is taken by value, so the coroutine keeps its own copy while the prompt is open.
// After the prompt only the widget is checked, so the controller must live at least as long as the
// widget.
QCoro::Task<> newFolder(QWidget* context, WorkspaceController& controller, QString parent)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QString proposed = l.newFolderName();
    const QString title = l.newFolderTitle();
    const std::optional<QString> name = co_await promptName(context, proposed, title);
    if (!alive || !name)
        co_return;
    co_await controller.createFolder(parent, *name);
}

QCoro::Task<> newPage(QWidget* context, WorkspaceController& controller)
{
    if (!controller.session())
        co_return;
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QString proposed = l.untitledPage();
    const QString title = l.newPageTitle();
    const std::optional<QString> name = co_await promptName(context, proposed, title);
    // The library may have been closed while the prompt was open, so the session checked at the
    // start is checked again.
    if (!alive || !name || !controller.session())
        co_return;
    // Read after the prompt, so the page goes to the folder current at confirmation; newFolder
    // instead keeps the parent its caller chose beforehand.
    const QString folder = controller.query().isEmpty() ? controller.folder() : QString();
    co_await controller.createPage(folder, *name);
}

// Works on its own copy of the page's data, taken when the action started. The prompt leaves out
// the last extension: for "notes/a.b.md" it proposes "a.b", and the answer goes to the controller
// without an extension being added here.
QCoro::Task<> renamePage(QWidget* context, WorkspaceController& controller, PageMeta page)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QString current = withoutExtension(fileNameOf(page.path()));
    const QString title = l.renameTitle();
    const std::optional<QString> name = co_await promptName(context, current, title);
    if (!alive || !name)
        co_return;
    const QString id = page.id();
    const bool renamed = co_await controller.renamePage(id, *name);
    // The widget may also go away during the rename itself, hence the second check. The link
    // report is read only after a successful rename, since it is the controller that holds it.
    if (renamed && alive)
        reportLinkUpdate(alive, controller);
}

// Follows the same course as renamePage: ask, check the widget, change the page by its id, then
// show the link report only when the move succeeded.
QCoro::Task<> movePage(QWidget* context, WorkspaceController& controller, PageMeta page)
{
    QPointer<QWidget> alive = context;
    const QString title = L::of(*context).moveTo();
    const std::optional<QString> folder = co_await pickFolder(context, controller, title);
    if (!alive || !folder)
        co_return;
    const QString id = page.id();
    const bool moved = co_await controller.movePage(id, *folder);
    if (moved && alive)
        reportLinkUpdate(alive, controller);
}

// Only a confirmed answer reaches the controller; the message names the file with its extension,
// unlike the rename prompt.
QCoro::Task<> deletePage(QWidget* context, WorkspaceController& controller, PageMeta page)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QString title = l.deletePageTitle();
    const QString message = l.deletePageMessage(fileNameOf(page.path()));
    const QString confirmLabel = l.moveToTrash();
    const bool confirmed = co_await confirmDialog(context, title, message, confirmLabel);
    if (!alive || !confirmed)
        co_return;
    const QString id = page.id();
    co_await controller.deletePage(id);
}

// The menu answers with the id of the chosen entry, not its translated label, so the ids in the
// list and in the comparisons below must stay the same. The chosen action is awaited here, so its
// exceptions reach whoever awaits the menu.
QCoro::Task<> pageMenu(QWidget* context, WorkspaceController& controller, PageMeta page, QPoint position)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QList<MenuEntry> entries{menuItem(QStringLiteral("rename"), l.rename()),
                                   menuItem(QStringLiteral("move"), l.moveTo()),
                                   menuDivider(),
                                   menuItem(QStringLiteral("share"), l.shareAndExport()),
                                   menuItem(QStringLiteral("reveal"), l.revealInFileManager()),
                                   menuDivider(),
                                   menuItem(QStringLiteral("delete"), l.moveToTrash(), true)};
    const std::optional<QString> chosen = co_await showContextMenu(context, position, entries);
    if (!alive || !chosen)
        co_return;
    if (*chosen == QLatin1String("share")) {
        const auto& shareMenu = screenSlots().shareMenu;
        // When no screen has filled this slot, choosing the entry does nothing.
        if (shareMenu)
            co_await shareMenu(context, controller, page, position);
    } else if (*chosen == QLatin1String("reveal")) {
        // The session is fetched only now, since it may have closed while the menu was open. Page
        // paths are relative to the library root, so the root is put in front for the file
        // manager.
        if (LibrarySession* session = controller.session())
            platformOf(context).fileManager().reveal(QDir(session->library().store().root()).filePath(page.path()));
    } else if (*chosen == QLatin1String("rename")) {
        co_await renamePage(context, controller, page);
    } else if (*chosen == QLatin1String("move")) {
        co_await movePage(context, controller, page);
    } else if (*chosen == QLatin1String("delete")) {
        co_await deletePage(context, controller, page);
    }
}

// The menu for several pages at once. The ids and their number are fixed when it opens, so the
// labels, the confirmation and the change all refer to the same pages even if the selection
// changes meanwhile.
QCoro::Task<> pagesMenu(QWidget* context, WorkspaceController& controller, QStringList ids, QPoint position)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const qint64 n = ids.size();
    const QList<MenuEntry> entries{menuItem(QStringLiteral("move"), l.movePagesTo(n)), menuDivider(),
                                   menuItem(QStringLiteral("delete"), l.movePagesToTrash(n), true)};
    const std::optional<QString> chosen = co_await showContextMenu(context, position, entries);
    if (!alive || !chosen)
        co_return;
    if (*chosen == QLatin1String("move")) {
        const QString title = l.movePagesTo(n);
        const std::optional<QString> folder = co_await pickFolder(context, controller, title);
        if (!alive || !folder)
            co_return;
        // All ids go in one call, so a single link report is shown afterwards instead of one for
        // each page.
        const bool moved = co_await controller.movePages(ids, *folder);
        if (moved && alive)
            reportLinkUpdate(alive, controller);
    } else if (*chosen == QLatin1String("delete")) {
        const QString title = l.deletePagesTitle(n);
        const QString message = l.deletePagesMessage(n);
        const QString confirmLabel = l.moveToTrash();
        const bool confirmed = co_await confirmDialog(context, title, message, confirmLabel);
        if (!alive || !confirmed)
            co_return;
        co_await controller.deletePages(ids);
    }
}

} // namespace velumo
