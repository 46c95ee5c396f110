/*
 * Stacks the title bar over a container whose panes are placed by hand, and keeps them in step
 * with the controller. Notifications pass through syncLater to sync, which chooses the page or
 * trash layout, refreshes the panes and ends in layoutPanes, where the pane geometry is set.
 * Splitter drags put a temporary width in m_sidebarDrag or m_listDrag, which drawnWidths combines
 * with the stored widths; the settings are written on release or double click. Focus changes,
 * activation of the application and closing popups lead to ensureFocus, which acts one event-loop
 * turn later.
 */
#include "ui/workspace_window/workspace_page.h"

#include "ui/actions/actions.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/window_focus.h"
#include "ui/workspace_window/page_list.h"
#include "ui/workspace_window/pane_splitter.h"
#include "ui/workspace_window/sidebar.h"
#include "ui/workspace_window/title_bar.h"
#include "ui/workspace_window/workspace_panes.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace velumo {

WorkspacePage::WorkspacePage(WorkspaceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("workspacePage"));
    // The page holds the focus only while nothing inside does (ensureFocus); a click never gives it the focus,
    // or a click on a button that refuses the focus (toolbars, find arrows, tags) would take it from the editor.
    setFocusPolicy(Qt::TabFocus);
    m_titleBar = new TitleBar(controller, this);
    m_panes = new QWidget(this);
    m_panes->setObjectName(QStringLiteral("workspacePanes"));
    // The panes are in no Qt layout, so a resize of their container has to reach layoutPanes
    // through eventFilter.
    m_panes->installEventFilter(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    // Short messages (copied, exported, links updated) show over the panes, at their bottom centre.
    column->addWidget(new SnackBarHost(m_panes, this), 1);

    m_sidebar = new Sidebar(controller, m_panes);
    m_pageList = new PageList(controller, m_panes);
    m_editor = createEditorPane(controller, m_panes);

    m_sidebarSplitter = new PaneSplitter(m_panes);
    m_sidebarSplitter->setObjectName(QStringLiteral("splitter:sidebar"));
    m_listSplitter = new PaneSplitter(m_panes);
    m_listSplitter->setObjectName(QStringLiteral("splitter:list"));
    connect(m_sidebarSplitter, &PaneSplitter::dragged, this, [this](double proposed) {
        m_sidebarDrag = sidebarDragWidth(proposed);
        layoutPanes();
    });
    connect(m_sidebarSplitter, &PaneSplitter::dragEnded, this, [this] {
        // The drag width is cleared before it is stored, so the layout that follows reads the
        // settings again. A release without a preceding drag finds nullopt and stores nothing.
        if (const std::optional<double> width = std::exchange(m_sidebarDrag, std::nullopt))
            storeWidths(width, std::nullopt);
        layoutPanes();
    });
    connect(m_sidebarSplitter, &PaneSplitter::doubleClicked, this, [this] {
        m_sidebarDrag.reset();
        storeWidths(PaneLimits::sidebarDefault, std::nullopt);
        layoutPanes();
    });
    connect(m_listSplitter, &PaneSplitter::dragged, this, [this](double proposed) {
        // The limit for the list depends on how wide the sidebar is drawn at this moment, not on
        // its stored width.
        m_listDrag = listDragWidth(proposed, drawnWidths().sidebar);
        layoutPanes();
    });
    connect(m_listSplitter, &PaneSplitter::dragEnded, this, [this] {
        if (const std::optional<double> width = std::exchange(m_listDrag, std::nullopt))
            storeWidths(std::nullopt, width);
        layoutPanes();
    });
    connect(m_listSplitter, &PaneSplitter::doubleClicked, this, [this] {
        m_listDrag.reset();
        storeWidths(std::nullopt, PaneLimits::listDefault);
        layoutPanes();
    });

    connect(&controller, &WorkspaceController::changed, this, &WorkspacePage::syncLater);
    connect(&controller, &WorkspaceController::appearance, this, &WorkspacePage::syncLater);
    // The flag changes only when the focus lands inside the page. Focus going to a dialog or to
    // nothing leaves it alone, so ensureFocus still knows where the user was typing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            m_editorHadFocus = m_editor->isAncestorOf(now);
        ensureFocus();
    });
    // ensureFocus gives up while the application is inactive, so a focus lost in that time is made
    // good here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ensureFocus();
    });
    sync();
}

WorkspacePage::~WorkspacePage()
{
    // The focus moves while QWidget's destructor removes the children, when this is no longer a page.
    disconnect(qApp, nullptr, this, nullptr);
}

PaneWidths WorkspacePage::drawnWidths() const
{
    const AppSettings& settings = m_controller.settings();
    return drawnPaneWidths(m_panes->width(), settings.sidebarWidth(), settings.listWidth(), m_sidebarDrag, m_listDrag);
}

void WorkspacePage::syncLater()
{
    m_syncLater.request();
}

// m_showsTrash comes first because the later steps read it, and syncTrashPanes must run before
// layoutPanes, which uses the trash panes without checking that they exist. The page list is
// skipped while the trash hides it and catches up on the sync that brings it back.
void WorkspacePage::sync()
{
    m_showsTrash = showsTrashLayout(m_controller);
    m_sidebar->sync();
    if (!m_showsTrash)
        m_pageList->sync();
    syncTrashPanes();
    layoutPanes();
    update();
}

// Makes the trash list and preview together on first use, so testing one pointer covers both. The
// folder column belongs to one item id: going from folder "a" to folder "b" deletes the column,
// which nulls the QPointer, and the second half builds a new one. New siblings stack on top in Qt,
// so the splitters are raised again to stay reachable.
void WorkspacePage::syncTrashPanes()
{
    if (m_showsTrash && !m_trashList) {
        m_trashList = createTrashList(m_controller, m_panes);
        m_trashPreview = createTrashPreview(m_controller, m_panes);
        m_sidebarSplitter->raise();
        m_listSplitter->raise();
    }
    const std::optional<TrashItem> item = m_controller.trashItem();
    const bool folder = m_showsTrash && item && item->folder();
    if (!folder || item->id() != m_trashColumnItem) {
        delete m_trashColumn;
        m_trashColumnItem.clear();
    }
    if (folder && !m_trashColumn) {
        m_trashColumn = createTrashFolderColumn(m_controller, m_panes);
        m_trashColumnItem = item->id();
        m_sidebarSplitter->raise();
        m_listSplitter->raise();
    }
}

// Both widths are rounded first and the positions are sums of the rounded values, so neighbours
// meet without a gap. Widths of 240.4 and 300.3 in a 1000 px container give a list at 240 and a
// last pane from 540 that is 460 wide.
void WorkspacePage::layoutPanes()
{
    const PaneWidths widths = drawnWidths();
    const int height = m_panes->height();
    const int s = int(std::lround(widths.sidebar));
    const int l = int(std::lround(widths.list));
    m_sidebar->setGeometry(0, 0, s, height);
    m_sidebar->show();

    QWidget* list = m_showsTrash ? m_trashList : m_pageList;
    list->setGeometry(s, 0, l, height);
    int x = s + l;
    if (m_showsTrash && m_trashColumn) {
        // Equal minimum and maximum widths mean that the column has a fixed width; otherwise its
        // size hint decides.
        const int width = m_trashColumn->minimumWidth() == m_trashColumn->maximumWidth() ? m_trashColumn->minimumWidth()
                                                                                       : m_trashColumn->sizeHint().width();
        m_trashColumn->setGeometry(x, 0, width, height);
        // A child made after its parent became visible stays hidden until it is shown explicitly.
        m_trashColumn->show();
        x += width;
    }
    QWidget* rest = m_showsTrash ? m_trashPreview : m_editor;
    // When the panes to the left need more than the container has, the last one gets width 0
    // instead of a negative one.
    rest->setGeometry(x, 0, std::max(0, m_panes->width() - x), height);

    m_pageList->setVisible(!m_showsTrash);
    m_editor->setVisible(!m_showsTrash);
    if (m_trashList) {
        m_trashList->setVisible(m_showsTrash);
        m_trashPreview->setVisible(m_showsTrash);
    }

    m_sidebarSplitter->setEdge(widths.sidebar);
    m_listSplitter->setEdge(widths.sidebar + widths.list);
    m_sidebarSplitter->raise();
    m_listSplitter->raise();
    m_titleBar->sync(widths.sidebar);
}

// Callers pass nullopt for the width they do not mean to change. A failure goes to the controller
// here because this runs inside signal handlers, and Qt does not support exceptions leaving those.
void WorkspacePage::storeWidths(std::optional<double> sidebar, std::optional<double> list)
{
    try {
        m_controller.settings().setPaneWidths(sidebar, list);
    } catch (const std::exception&) {
        m_controller.reportFailure(std::current_exception());
    }
}

// Watches two objects, the panes' container and the open popup, and passes the events on in both
// cases. The popup is let go before ensureFocus runs, so a popup opened later can be watched
// afresh.
bool WorkspacePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panes && event->type() == QEvent::Resize)
        layoutPanes();
    if (watched == m_watchedPopup && event->type() == QEvent::Hide) {
        m_watchedPopup->removeEventFilter(this);
        m_watchedPopup = nullptr;
        ensureFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// The keypad flag is masked out so that it cannot spoil a comparison. A key without a match,
// including Esc when the query is empty, goes to QWidget's handler and from there can reach the
// parent.
void WorkspacePage::keyPressEvent(QKeyEvent* event)
{
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | event->key());
    const auto is = [&](Qt::Key key, bool shift = false) { return pressed == primaryKey(key, shift); };
    WorkspaceController& controller = m_controller;
    const auto find = [&](std::function<void()> FindKeys::*action) {
        if (const std::optional<FindKeys>& keys = controller.find(); keys && (*keys).*action)
            ((*keys).*action)();
    };
    if (is(Qt::Key_N))
        startAction(controller, newPage(this, controller));
    else if (is(Qt::Key_N, true))
        startAction(controller, newFolder(this, controller, newFolderParent(controller)));
    else if (is(Qt::Key_O))
        startAction(controller, openLibraryDialog(this, controller));
    else if (is(Qt::Key_K))
        m_sidebar->searchField()->setFocus(Qt::ShortcutFocusReason);
    else if (is(Qt::Key_E))
        controller.toggleMode();
    else if (is(Qt::Key_F))
        find(&FindKeys::activate);
    else if (is(Qt::Key_G))
        find(&FindKeys::next);
    else if (is(Qt::Key_G, true))
        find(&FindKeys::previous);
    else if (is(Qt::Key_L, true))
        controller.toggleLock();
    else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !controller.query().isEmpty())
        controller.selectFolder(controller.folder());
    else
        return QWidget::keyPressEvent(event);
    event->accept();
}

void WorkspacePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    painter.fillRect(rect(), Deco::of(this).sheets ? palette.paper2 : palette.surface);
}

void WorkspacePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange)
        syncLater();
}

void WorkspacePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page shown anew takes the focus; a window shown again gives it back to where it was in the page.
    if (!holdsWindowFocus(this))
        setFocus(Qt::OtherFocusReason);
}

// The test covers the whole application: a focused control in another of its windows counts as
// focus not lost.
bool WorkspacePage::focusLost() const
{
    return QApplication::focusWidget() == nullptr;
}

// The work is queued because Qt also reports "no focus" in the middle of ordinary changes, so the
// conditions are tested again a turn later. m_focusQueued keeps one request pending at a time, and
// with the page as context object the call is dropped if the page is destroyed first.
void WorkspacePage::ensureFocus()
{
    if (m_focusQueued || QGuiApplication::applicationState() != Qt::ApplicationActive || !focusLost())
        return;
    m_focusQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the early returns below, or one of them would block later requests
            // for good.
            m_focusQueued = false;
            // Not while a menu is open: once it closes. A window gives the focus back to its focus widget when
            // the menu closes, but not when that widget went meanwhile (an editor built anew).
            if (QWidget* popup = QApplication::activePopupWidget()) {
                watchPopup(popup);
                return;
            }
            // Not while a dialog is open over the page, nor when the page is not shown. Nor while the window is
            // not active: when it is again, it gives the focus back to where it was (a dialog that has just
            // closed leaves the window inactive for a moment).
            if (!isVisible() || QApplication::activeModalWidget() || QApplication::activeWindow() != window() || !focusLost())
                return;
            // Without a focus proxy, or while the trash layout hides the editor pane, the page
            // itself takes the focus so that its keys still work.
            QWidget* target = m_editorHadFocus && m_editor->isVisible() && m_editor->focusProxy() ? m_editor : this;
            target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Follows one popup at a time: if another has become the active one, the filter moves to it.
void WorkspacePage::watchPopup(QWidget* popup)
{
    if (m_watchedPopup == popup)
        return;
    if (m_watchedPopup)
        m_watchedPopup->removeEventFilter(this);
    m_watchedPopup = popup;
    popup->installEventFilter(this);
}

} // namespace velumo
