/*
 * Forwards the panel's requests to the workspace controller and asks it for the session at each
 * call, so no session pointer is kept here that could go stale when the library changes. Questions
 * about the library's pages, index or name check for a session first and answer none or an empty
 * list without one. Folders, settings and the commands go straight to the controller.
 */
#include "quickpanel/panel_workspace.h"

#include "library/index/search_index.h"
#include "library/session/library_session.h"

namespace velumo {

bool PanelWorkspace::hasLibrary() const
{
    return m_controller->session() != nullptr;
}

std::optional<QString> PanelWorkspace::libraryRoot() const
{
    if (!hasLibrary())
        return std::nullopt;
    return m_controller->session()->library().store().root();
}

std::optional<QString> PanelWorkspace::libraryName() const
{
    if (!hasLibrary())
        return std::nullopt;
    return m_controller->session()->library().store().info().name();
}

std::optional<PanelWorkspace::Pages> PanelWorkspace::pages() const
{
    if (!hasLibrary())
        return std::nullopt;
    const Library& library = m_controller->session()->library();
    // The revision is read together with the lists, with no suspension in between, so it describes
    // exactly these lists. QuickPanelHost::prepareNames relies on that when it uses the revision
    // as the key of its names.
    return Pages{library.pagesRevision(), library.metas(), library.orphans()};
}

std::optional<quint64> PanelWorkspace::pagesRevision() const
{
    if (!hasLibrary())
        return std::nullopt;
    return m_controller->session()->library().pagesRevision();
}

std::optional<PageMeta> PanelWorkspace::page(const QString& id) const
{
    if (!hasLibrary())
        return std::nullopt;
    return m_controller->session()->library().pageById(id);
}

QCoro::Task<QList<SearchHit>> PanelWorkspace::search(QString text, int limit,
                                                     std::shared_ptr<std::atomic<bool>> stop) const
{
    if (!hasLibrary())
        co_return {};
    auto searching = m_controller->session()->index().search(text, limit, std::move(stop));
    co_return co_await std::move(searching);
}

QStringList PanelWorkspace::folders() const
{
    return m_controller->folders();
}

bool PanelWorkspace::richTextMode() const
{
    return m_controller->mode() == ViewMode::edit;
}

const AppSettings& PanelWorkspace::settings() const
{
    return m_controller->settings();
}

QCoro::Task<> PanelWorkspace::createPage(QString folder, QString title) const
{
    co_await m_controller->createPage(std::move(folder), std::move(title));
}

QCoro::Task<std::optional<QString>> PanelWorkspace::addPageQuietly(QString folder, QString title, QString text) const
{
    const std::optional<PageMeta> page =
        co_await m_controller->addPageQuietly(std::move(folder), std::move(title), std::move(text));
    if (!page)
        co_return std::nullopt;
    co_return page->path();
}

void PanelWorkspace::revealPage(const QString& id, std::optional<PageJump> jump) const
{
    m_controller->revealPage(id, std::move(jump));
    // The page is opened for the writer to go on in it (at the match when there is one): its editor takes
    // the caret.
    m_controller->wantCaret();
}

void PanelWorkspace::reportFailure(std::exception_ptr failure) const
{
    m_controller->reportFailure(std::move(failure));
}

void PanelWorkspace::storeHotkey(const std::optional<kit::Json>& stored) const
{
    // A throwing write is reported and ends here, so QuickPanelService::changeHotkey still goes on
    // to notify the listeners.
    try {
        m_controller->settings().setQuickPanelHotkey(stored);
    } catch (...) {
        m_controller->reportFailure(std::current_exception());
    }
}

void PanelWorkspace::notify() const
{
    // This also reaches QuickPanelService::onWorkspace once it is connected; that handler compares
    // values first, so a notification alone does not send the appearance again.
    Q_EMIT m_controller->changed();
}

} // namespace velumo
