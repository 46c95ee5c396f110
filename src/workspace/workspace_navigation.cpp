// Search and the selection of folder, tag, saved view, trash entry and page.

#include "workspace/workspace_controller.h"

#include "kit/async/spawn.h"
#include "kit/text/text.h"
#include "library/index/search_index.h"

namespace velumo {

namespace {

// Counts a selection for selecting() while it waits for its index query.
class Selecting {
public:
    // Counts up here and down in the destructor, so m_selecting is lowered on each way out of the
    // coroutine, early co_return and exceptions included.
    explicit Selecting(int& count) : m_count(count) { ++m_count; }
    ~Selecting() { --m_count; }
    // A copy would lower the count a second time.
    Selecting(const Selecting&) = delete;
    Selecting& operator=(const Selecting&) = delete;

private:
    int& m_count;
};

} // namespace

// Does not notify; the selection methods that call it do so once their own state is set.
void WorkspaceController::clearSearch()
{
    m_query.clear();
    m_picked = {};
    m_hits.clear();
}

QCoro::Task<> WorkspaceController::setQuery(QString text)
{
    m_query = text;
    m_picked = {};
    // Blank text never reaches the index: the old hits go at once.
    if (kit::trimJs(text).isEmpty()) {
        m_hits.clear();
        notify();
        co_return;
    }
    auto searching = search();
    co_await std::move(searching);
}

// A result that arrives after the search text changed is dropped.
QCoro::Task<> WorkspaceController::search()
{
    LibrarySession& session = openSession();
    // Keeps the session alive across the wait and shows afterwards whether another one was opened
    // meanwhile.
    std::shared_ptr<LibrarySession> held = m_session;
    const QString text = m_query;
    const Selecting selecting(m_selecting);
    auto searching = session.index().search(text, 200);
    QList<SearchHit> hits = co_await std::move(searching);
    if (m_session != held || m_query != text)
        co_return;
    m_hits = std::move(hits);
    notify();
}

void WorkspaceController::selectFolder(const QString& folder)
{
    m_trashSelected = false;
    // Without a key, orderedIds() sorts the next list afresh by time instead of keeping the places
    // it gave before.
    m_orderKey.reset();
    m_tag.reset();
    m_viewId.reset();
    m_folder = folder;
    clearSearch();
    // Opens the folders above the selected one, not the folder itself: a/b/c expands a/b and a.
    for (QString up = parentDir(folder); !up.isEmpty(); up = parentDir(up))
        m_expanded.insert(up);
    saveExpanded();
    notify();
}

QCoro::Task<> WorkspaceController::selectTag(QString tag)
{
    LibrarySession& session = openSession();
    std::shared_ptr<LibrarySession> held = m_session;
    m_trashSelected = false;
    m_tag = tag;
    m_viewId.reset();
    clearSearch();
    m_orderKey.reset();
    const Selecting selecting(m_selecting);
    auto tagged = session.index().pagesWithTag(tag);
    QSet<QString> ids = co_await std::move(tagged);
    if (m_session != held)
        co_return;
    m_tagPageIds = std::move(ids);
    notify();
}

QCoro::Task<> WorkspaceController::selectView(QString id)
{
    m_trashSelected = false;
    // Set before the refresh, because refreshViews() collects page ids only for the view named
    // here.
    m_viewId = id;
    m_tag.reset();
    clearSearch();
    const Selecting selecting(m_selecting);
    auto refreshing = refreshViews();
    co_await std::move(refreshing);
    notify();
}

void WorkspaceController::selectTrash()
{
    m_trashSelected = true;
    m_tag.reset();
    m_viewId.reset();
    clearSearch();
    notify();
    // The notification above shows the entries already known; this reading notifies again only if
    // something changed.
    kit::spawn(refreshTrashAndNotify());
}

void WorkspaceController::selectTrashItem(const QString& id)
{
    if (m_trashItemId == id)
        return;
    m_trashItemId = id;
    // The path belonged to the item selected before.
    m_trashPagePath.reset();
    notify();
}

void WorkspaceController::selectTrashPage(const QString& path)
{
    m_trashPagePath = path;
    notify();
}

void WorkspaceController::revealPage(const QString& id, std::optional<PageJump> jump)
{
    if (!m_session)
        return;
    const std::optional<PageMeta> page = m_session->library().pageById(id);
    if (!page)
        return;
    // During a search the folder stays as it is, since selectFolder() would clear the query and
    // its hits.
    if (m_query.isEmpty())
        selectFolder(parentDir(page->path()));
    m_pageId = id;
    m_jump = std::move(jump);
    // Moves on even when the same page is revealed twice, where m_pageId alone would show no
    // difference.
    ++m_revealSerial;
    notify();
}

bool WorkspaceController::takeCaret(const QString& id)
{
    if (m_caretFor != id)
        return false;
    m_caretFor.reset();
    return true;
}

// Hands the jump out once: the exchange empties m_jump, so a second call gets nothing. A jump
// meant for another page stays.
std::optional<PageJump> WorkspaceController::takeJump(const QString& id)
{
    if (!m_jump || m_jump->pageId != id)
        return std::nullopt;
    return std::exchange(m_jump, std::nullopt);
}

} // namespace velumo
