#pragma once
// QuickPanelHost: the main engine's answers to the quick panel's requests, computed from the open library
// and the settings for every call: search by page name and content, the matching lines of one page, opening
// a page at a match, creating a page, capturing a quick note into a folder, and the folders a note can go
// to. The only state it keeps is the pages' names made ready for the search, built on a worker once per
// change of the library's pages. UI thread only.

#include "kit/async/completer.h"
#include "kit/engines/method_channel.h"
#include "quickpanel/page_matches.h"
#include "quickpanel/page_names.h"
#include "quickpanel/panel_records.h"
#include "quickpanel/panel_workspace.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <atomic>
#include <functional>
#include <memory>

namespace velumo {

class QuickPanelHost {
public:
    // Brings the main window to the front.
    using Activate = std::function<QCoro::Task<>()>;

    QuickPanelHost(PanelWorkspace workspace, Activate activate);

    // Answers one call of the panel ("search", "matches", "open", "create", "capture", "folders"); an
    // unknown method is answered with none. An argument of the wrong kind throws PlatformException
    // "bad_args", which the channel answers as an error.
    QCoro::Task<QVariant> handle(kit::MethodCall call);

    PanelAppearance appearance() const;
    // At most 8 pages found by name (prefix first, then shorter paths), then pages of the full-text index
    // up to 12 in all, then the new-page row; empty without a library or for a blank query. The names are
    // matched on a worker while the index answers. The index is asked one search at a time: when a newer
    // search comes, the running query is given up and a search still waiting for its turn is overtaken; both
    // answer without the index's pages (the panel drops the answers of replaced requests).
    QCoro::Task<QList<PanelHit>> search(QString query);
    // Starts making the names of the open library's pages ready unless they are for its pages as they are
    // now (the panel is about to be shown); forgets them without a library.
    void prepareNames();
    QCoro::Task<QList<PanelMatch>> matches(QString pageId, QString query);
    // Reveals the page (at the match when `line` is given) and brings the main window to the front. Line,
    // column and length outside the page's text are clamped to it.
    QCoro::Task<> open(QString pageId, std::optional<int> line, int column = 0, int length = 0);
    QCoro::Task<> create(QString title);
    // The new page's library-relative path, or none. `folder` none means the inbox; any other folder must be
    // "" (the root) or a valid, non-hidden library-relative path, else nothing is written.
    QCoro::Task<std::optional<QString>> capture(QString text, std::optional<QString> folder);
    // "收件箱" or "Inbox": an existing folder of either name, else by the language setting.
    QString inbox() const;

private:
    std::optional<QString> read(const QString& pageId) const;
    bool rendered(const QString& pageId) const;

    // The index's hits for `text`, or none when a newer search came before its turn or while it ran.
    QCoro::Task<std::optional<QList<SearchHit>>> askIndex(QString text);
    // Ends the running query's turn: the waiting search, if any, asks next.
    void endIndexTurn();

    struct Names {
        quint64 revision;
        QFuture<std::shared_ptr<const PageNames>> built;
    };

    PanelWorkspace m_workspace;
    Activate m_activate;
    std::optional<Names> m_names;
    // The running query's stop flag, set when a newer search comes; none while the index is not asked.
    std::shared_ptr<std::atomic<bool>> m_indexStop;
    // The turn of the search waiting for the index: true when it may ask, false when overtaken.
    std::optional<kit::Completer<bool>> m_indexWaiting;
};

} // namespace velumo
