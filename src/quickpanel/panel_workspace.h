#pragma once
// The narrow view of the workspace controller that the quick panel's main side uses: the open library's
// pages, index, folders and name, the settings, and the few commands the panel runs (create, add quietly,
// reveal with a jump, report a failure, store the hotkey, notify). The panel host and service reach the
// controller only through it. UI thread only.

#include "domain/library_model.h"
#include "kit/json/json.h"
#include "library/index/search_hit.h"
#include "library/library.h"
#include "workspace/workspace_controller.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace velumo {

class PanelWorkspace {
public:
    explicit PanelWorkspace(WorkspaceController& controller) : m_controller(&controller) {}

    // The controller's object, for its `changed` and `appearance` signals and for lifetime guards.
    WorkspaceController* object() const { return m_controller; }

    bool hasLibrary() const;
    // LibraryStore::root of the open library, or none.
    std::optional<QString> libraryRoot() const;
    // The open library's name, or none.
    std::optional<QString> libraryName() const;
    // The open library's page records and orphans as they are now (shared copies, which another thread may
    // read) with the revision of its live pages (Library::pagesRevision); none without a library.
    struct Pages {
        quint64 revision;
        PageMetas metas;
        OrphanTimes orphans;
    };
    std::optional<Pages> pages() const;
    // The revision of the open library's live pages, or none without a library.
    std::optional<quint64> pagesRevision() const;
    std::optional<PageMeta> page(const QString& id) const;
    // The full-text index's hits; setting `stop` gives the search up (SearchIndex::search). None open gives an
    // empty list.
    QCoro::Task<QList<SearchHit>> search(QString text, int limit, std::shared_ptr<std::atomic<bool>> stop) const;
    QStringList folders() const;
    // Markdown pages open in the rich-text editor.
    bool richTextMode() const;
    const AppSettings& settings() const;

    QCoro::Task<> createPage(QString folder, QString title) const;
    // The new page's library-relative path, or none when nothing was created (the failure is in the banner).
    QCoro::Task<std::optional<QString>> addPageQuietly(QString folder, QString title, QString text) const;
    void revealPage(const QString& id, std::optional<PageJump> jump) const;
    void reportFailure(std::exception_ptr failure) const;
    // Stores the hotkey setting (none for the default); a failed write becomes the controller's failure.
    void storeHotkey(const std::optional<kit::Json>& stored) const;
    // Notifies the controller's listeners (menus and the status menu re-read the hotkey label).
    void notify() const;

private:
    WorkspaceController* m_controller;
};

} // namespace velumo
