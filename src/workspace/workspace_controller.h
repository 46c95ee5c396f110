#pragma once
// WorkspaceController: the one application state object of the main engine.
//
// It owns the user's settings, the font library and at most one open LibrarySession, holds everything the
// workspace screens show (selected folder, page, tag, saved view or trash entry, the search and its hits,
// tag and view counts, the folder list, folder colours, the trash list) and carries out every command that
// changes the library. Screens read its getters, call its operations and re-read it on `changed`.
//
// Notification: `changed` is emitted synchronously, inside the operation, once at each point the
// operation documents (the number of notifications is part of the contract); `appearance` announces theme,
// language and font changes only.
//
// Threads: the UI thread only; no threads or locks of its own. Asynchronous operations return QCoro tasks
// that interleave at their waits. Wrapped commands (run) never fail: they store the failure as `error` and
// answer false or none; settings writes that fail also become `error`. The refreshes and selections outside
// the wrapper (setQuery, selectTag, selectView, afterImport) need an open library and pass on failures of
// the index, so callers start them through kit::spawn. Library opening and closing are serialised: an open
// waits for earlier opens and closes.

#include "domain/library_model.h"
#include "kit/async/completer.h"
#include "kit/error.h"
#include "library/folder_colors.h"
#include "library/index/search_hit.h"
#include "library/library_trash.h"
#include "library/session/library_session.h"
#include "library/views.h"
#include "platform/app_settings.h"
#include "platform/font_library.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velumo {

class SystemTrash;

// The start-up environment handed to the controller.
struct AppEnv {
    // Absolute path of the application data folder: settings, fonts and the index databases live below it.
    QString appDataDir;
    // The system trash service (never null); shared with every library editor the controller's sessions create.
    std::shared_ptr<const SystemTrash> systemTrash;
};

// How the selected page is shown: `edit` is the rich-text editor for Markdown pages, `source` the source
// editor. Pages of other formats always show in the source editor.
enum class ViewMode { edit, source };

// A request to show a match inside a page, taken once by the editor pane (takeJump).
struct PageJump {
    QString pageId;
    int line = 0;        // 0-based line of the match in the page file's text
    int column = 0;      // 0-based column in that line, in UTF-16 code units
    int length = 0;      // length of the match in code units
    QString text;        // the matched text (empty when column lies at or past the line's end)
    int occurrence = 0;  // case-insensitive occurrences of `text` in the body before the match

    bool operator==(const PageJump&) const = default;
};

// The find actions of the open editor, set by the editor pane.
struct FindKeys {
    std::function<void()> activate;
    std::function<void()> next;
    std::function<void()> previous;
};

// createLibrary would have created a folder where a file or folder already exists. `path` is the full path.
class FolderExistsException : public kit::Exception {
public:
    explicit FolderExistsException(QString path) : kit::Exception(path), m_path(std::move(path)) {}
    QString typeName() const override { return QStringLiteral("FolderExistsException"); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// Where the unsaved text of a page went when the editing ended with its session and the page could not be
// written (or held another program's version): `recoveryPath` is the recovery copy holding it, empty when
// even that could not be written; `conflict` tells that the page keeps the other program's version.
struct KeptText {
    QString recoveryPath;
    bool conflict = false;

    bool operator==(const KeptText&) const = default;
};

// The open library's folder went away (moved, renamed or deleted) while it was open. Carries the
// library's name and the folder's path, and where unsaved text went as the library closed; the controller
// closes the library when it stores this failure.
class LibraryGoneFailure : public kit::Exception {
public:
    LibraryGoneFailure(QString name, QString root, QList<KeptText> kept = {})
        : kit::Exception(root), m_name(std::move(name)), m_root(std::move(root)), m_kept(std::move(kept))
    {
    }
    QString typeName() const override { return QStringLiteral("LibraryGoneFailure"); }
    const QString& name() const { return m_name; }
    const QString& root() const { return m_root; }
    const QList<KeptText>& kept() const { return m_kept; }

private:
    QString m_name;
    QString m_root;
    QList<KeptText> m_kept;
};

// The editing of a page ended with its session (Close Library, another library opened) without its text
// reaching the page: where it was kept instead, told in the window shown next.
class UnsavedTextKept : public kit::Exception {
public:
    explicit UnsavedTextKept(QList<KeptText> kept)
        : kit::Exception(kept.isEmpty() ? QString() : kept.constLast().recoveryPath), m_kept(std::move(kept))
    {
    }
    QString typeName() const override { return QStringLiteral("UnsavedTextKept"); }
    const QList<KeptText>& kept() const { return m_kept; }

private:
    QList<KeptText> m_kept;
};

class WorkspaceController : public QObject {
    Q_OBJECT

public:
    // Loads the settings of env.appDataDir and makes the font library on its folder "fonts".
    explicit WorkspaceController(AppEnv env, QObject* parent = nullptr);
    ~WorkspaceController() override;

    // ---- State ----
    const AppEnv& env() const { return m_env; }
    AppSettings& settings() { return m_settings; }
    const AppSettings& settings() const { return m_settings; }
    FontLibrary& fonts() { return *m_fonts; }
    bool fontDownloadRunning() const { return m_fontDownloadRunning; }
    bool fontDownloadAgain() const { return m_fontDownloadAgain; }
    // The open library, or null.
    LibrarySession* session() const { return m_session.get(); }
    bool busy() const { return m_busy; }
    // A tag, saved view or search is waiting for its index query before it shows.
    bool selecting() const { return m_selecting > 0; }
    // The last failure, or null; describeFailure gives the user's text of it.
    std::exception_ptr error() const { return m_error; }
    const QString& folder() const { return m_folder; }
    const std::optional<QString>& pageId() const { return m_pageId; }
    ViewMode mode() const { return m_mode; }
    const QString& query() const { return m_query; }
    const QMap<QString, int>& tagCounts() const { return m_tagCounts; }
    const std::optional<QString>& tag() const { return m_tag; }
    const QSet<QString>& tagPageIds() const { return m_tagPageIds; }
    const QList<SmartView>& views() const { return m_views; }
    const QHash<QString, int>& viewCounts() const { return m_viewCounts; }
    const std::optional<QString>& viewId() const { return m_viewId; }
    const QStringList& viewPageIds() const { return m_viewPageIds; }
    const QList<SearchHit>& hits() const { return m_hits; }
    const QStringList& folders() const { return m_folders; }
    const QSet<QString>& expanded() const { return m_expanded; }
    const FolderColors& folderColors() const { return m_folderColors; }
    const std::optional<QString>& chosenColorFilter() const { return m_chosenColorFilter; }
    const QSet<QString>& filterExpanded() const { return m_filterExpanded; }
    int revision() const { return m_revision; }
    const QSet<QString>& knownDirs() const { return m_knownDirs; }
    const std::optional<QString>& orderKey() const { return m_orderKey; }
    const QStringList& order() const { return m_order; }
    const QSet<QString>& picked() const { return m_picked; }
    const std::optional<QString>& anchorId() const { return m_anchorId; }
    int revealSerial() const { return m_revealSerial; }
    const std::optional<PageJump>& jump() const { return m_jump; }
    // (pages, links) rewritten by the last page or folder move or rename, or none.
    const std::optional<std::pair<int, int>>& linkReport() const { return m_linkReport; }
    bool codeWrap() const { return m_codeWrap; }
    bool trashSelected() const { return m_trashSelected; }
    const QList<TrashItem>& trashItems() const { return m_trashItems; }
    // The page files of each folder entry of trashItems() (by the entry's id), read with the list.
    const QHash<QString, QList<TrashedPage>>& trashFolderPages() const { return m_trashFolderPages; }
    const std::optional<QString>& trashItemId() const { return m_trashItemId; }
    const std::optional<QString>& trashPagePath() const { return m_trashPagePath; }

    // Hooks written by the editor pane. `find` is its find actions; `flushEditor` saves pending edits of the
    // open editor at once (called before the controller or a caller reads or rewrites the open page's file);
    // `releaseEditor` ends the editing of the open page as a page switch does, pending edits written and a
    // held conflict set aside in a recovery copy (called when a session ends, while it still lives).
    const std::optional<FindKeys>& find() const { return m_find; }
    void setFind(std::optional<FindKeys> keys) { m_find = std::move(keys); }
    const std::function<void()>& flushEditor() const { return m_flushEditor; }
    void setFlushEditor(std::function<void()> flush) { m_flushEditor = std::move(flush); }
    const std::function<void()>& releaseEditor() const { return m_releaseEditor; }
    void setReleaseEditor(std::function<void()> release) { m_releaseEditor = std::move(release); }

    // settings().readOnlyLock().
    bool locked() const;
    // The selected live page, or none.
    std::optional<PageMeta> page() const;
    // The member of views() with the id viewId(), or none.
    std::optional<SmartView> view() const;
    // The member of trashItems() with the id trashItemId(), or none.
    std::optional<TrashItem> trashItem() const;
    // The open session's first index synchronisation has not finished yet; false without a library.
    bool indexing() const;

    // ---- Library lifecycle ----

    // Opens the library at `root`, first turning a plain folder into a library named after its last
    // segment. Closes the open library first. Wrapped: false with error() set on failure.
    QCoro::Task<bool> openLibrary(QString root);
    // Creates the folder sanitizeName(name) in `parent` and opens it as a new library named after that
    // folder. Wrapped; fails with FolderExistsException when anything exists at that path.
    QCoro::Task<bool> createLibrary(QString parent, QString name);
    // Ends the change subscription, forgets the session (and the selected page) and closes it; notifies
    // unless `notify` is false. Waits for an open or close still running. The library is also closed when
    // its folder goes away while it is open: the watcher sees it, or an operation fails for it; the last
    // error is then a LibraryGoneFailure.
    QCoro::Task<> closeLibrary(bool notify = true);
    // Opens settings().lastLibrary() when it is still a library; forgets it when it no longer is.
    QCoro::Task<> openLast();
    // Removes a root from the recent libraries; notifies.
    void forgetLibrary(const QString& root);
    // The recent library roots, newest first, that still hold their library.json.
    QStringList recentLibraries() const;
    // The "name" of the library's library.json when it is a non-empty text, else the root's last segment.
    static QString libraryDisplayName(const QString& root);

    // Sets error() to `failure` and notifies. A failure because the library's folder has gone closes the
    // library, as a wrapped command's does.
    void reportFailure(std::exception_ptr failure);
    // The editor pane ended the editing of a page as the session ended, and its text went to a recovery copy
    // instead of the page: told as the last error (UnsavedTextKept, or added to the LibraryGoneFailure of a
    // library that closed because its folder went away), so that the page shown next says where the text is.
    // Notifies.
    void reportKeptText(const KeptText& kept);
    // The program is ending (its last turn, before the windows go): the editing of the open page ends as
    // when its library closes (pending edits written, text that could not be written or a held conflict
    // kept in recovery copies) while the session still lives, and where such text went is added to the
    // application data (kept_at_exit.h) for the next start to tell. Does not notify.
    void endEditing();
    // Tells where unsaved text went as the program last ended (endEditing), once: as the last error, as
    // reportKeptText does, so that the first page shown says it.
    void tellTextKeptAtLastEnd();
    // The program is ending: endEditing(), then every library open and close queued so far runs to its end
    // and the open library closes (its index written, its lock released), so that no task of the library's
    // lifecycle is left waiting when the event loop stops. Does not notify.
    QCoro::Task<> end();
    // A write the controller did not make (an editing document's save) failed: when the library's folder has
    // gone, the library is closed on the next turn of the event loop and the failure told as a
    // LibraryGoneFailure.
    void noticeFailedWrite();
    // Clears error(); notifies.
    void clearError();

    // ---- Search and navigation ----

    // Sets the search text (unchanged) and clears the picked pages; searches when the trimmed text is not
    // empty (notifying when the result arrives, unless the text changed meanwhile), else clears the hits and
    // notifies.
    QCoro::Task<> setQuery(QString text);
    // Shows a folder (empty: the root), expanding its ancestors; notifies.
    void selectFolder(const QString& folder);
    // Shows the pages of a tag and of the tags below it; notifies. Needs an open library.
    QCoro::Task<> selectTag(QString tag);
    // Shows a saved view; notifies.
    QCoro::Task<> selectView(QString id);
    // Shows the library trash; notifies.
    void selectTrash();
    // Selects a trash entry; notifies only when it changes.
    void selectTrashItem(const QString& id);
    // Selects a page inside the selected trashed folder; notifies.
    void selectTrashPage(const QString& path);
    // Selects a live page (and its folder unless a search is shown), keeps `jump` for the editor and raises
    // revealSerial; notifies. Does nothing for a page that is not live.
    void revealPage(const QString& id, std::optional<PageJump> jump = std::nullopt);
    // The pending jump when it is for page `id` (then no longer pending), else none.
    std::optional<PageJump> takeJump(const QString& id);
    // Asks the editor pane to give the caret to the selected page's editor once it shows it (a page just
    // created, a view mode chosen in the title bar); takeCaret answers that request once, for page `id`.
    void wantCaret() { m_caretFor = m_pageId; }
    bool takeCaret(const QString& id);

    // ---- View state ----

    void setMode(ViewMode mode);
    void toggleMode();
    void toggleLock();
    void toggleCodeWrap();
    void setSourcePaper(const QString& paper);
    void setTrashStyle(const QString& style);

    // ---- Page, folder, view and trash commands ----
    // Paths are library-relative ("/"-separated, empty for the root). Wrapped commands answer false or none
    // on failure, with error() set; what was done before the failure stays done.

    // Creates an empty Markdown page and selects it in its folder in edit mode.
    QCoro::Task<std::optional<PageMeta>> createPage(QString folder, QString name);
    // Creates a page (and its folder when it is not listed) without changing the selection.
    QCoro::Task<std::optional<PageMeta>> addPageQuietly(QString folder, QString name, QString text);
    // Moves a page (or below, a folder) to the library's trash, the open editor's pending edits written first.
    QCoro::Task<bool> deletePage(QString id);
    // Deletes each page in turn, skipping pages that are gone; true when every attempt succeeded. The first
    // failure stays the last error even when a later page succeeds.
    QCoro::Task<bool> deletePages(QStringList ids);
    // Moves or renames a page and rewrites the wiki links that pointed at it (see linkReport()).
    QCoro::Task<bool> movePage(QString id, QString folder);
    QCoro::Task<bool> movePages(QStringList ids, QString folder);
    QCoro::Task<bool> renamePage(QString id, QString name);
    // Creates a folder and selects it; answers its path.
    QCoro::Task<std::optional<QString>> createFolder(QString parent, QString name);
    QCoro::Task<bool> deleteFolder(QString folder);
    QCoro::Task<bool> moveFolder(QString folder, QString targetParent);
    QCoro::Task<bool> renameFolder(QString folder, QString name);
    // Sets or (with none) removes a folder's colour; a failed write is reported as the last error.
    void setFolderColor(const QString& folder, const std::optional<QString>& color);
    QCoro::Task<bool> saveView(SmartView view);
    QCoro::Task<bool> deleteView(QString id);
    QCoro::Task<bool> emptyTrash();
    QCoro::Task<bool> restoreFromTrash(TrashItem item);
    QCoro::Task<bool> convertToMarkdown(QString id);
    // Replaces the tags kept in a page's metadata (pages that have no front matter).
    QCoro::Task<bool> setMetaTags(QString id, QStringList tags);
    // Brings the controller up to date after an import into `folder` and shows that folder.
    QCoro::Task<> afterImport(QString folder);

    // Every key of `files` below `from` mapped to the same path below `to`.
    static QHash<QString, QString> folderMoves(const QStringList& files, const QString& from, const QString& to);

    // ---- Seams for tests ----

    // The longest wait for the first index synchronisation when a library opens (400 ms).
    void setFirstSyncWait(std::chrono::milliseconds wait) { m_firstSyncWait = wait; }
    // Options for the sessions this controller opens.
    void setSessionOptions(LibrarySession::Options options) { m_sessionOptions = std::move(options); }

    // ---- Page order, picking and folder tree (workspace_order.cpp) ----
    // `picked` is the set of pages picked for an action on several pages; while it is empty the selected
    // page counts as the one picked page. The colour filter is on while some folder has the chosen colour.

    // The time a page list sorts by, of a page id.
    using PageTime = std::function<Timestamp(const QString&)>;
    // The order in which the page list `key` (a folder path, or "#" and a tag) shows the pages of `ids`: sorted
    // by time, newest first, the first time the key is asked for; while the same key is asked again, pages new
    // to it come first (newest first) and the others keep their remembered places. Valid until the next call.
    const QStringList& orderedIds(const QString& key, const QStringList& ids, const PageTime& timeOf);
    // Selects the page and drops the picked ones; notifies unless it is selected already.
    void selectPage(const QString& id);
    // A click on a page of the list whose visible ids are given: with shift, picks the run from the anchor
    // (or the selected page) to it; with command, toggles it among the picked pages; else selects it.
    // Notifies once, except for a plain click on the selected page with nothing picked.
    void clickPage(const QString& id, const QStringList& visibleIds, bool shift, bool command);
    bool isPicked(const QString& id) const;
    // The picked pages among the ids, in their order (the selected page when nothing is picked).
    QStringList pickedIn(const QStringList& ids) const;
    // Drops the picked pages; notifies when there were any.
    void clearPicked();
    // The chosen filter colour while some folder still has it, else none.
    std::optional<QString> colorFilter() const;
    // Whether the tree shows the folder expanded (the filter's own expansion while the filter is on).
    bool isExpanded(const QString& folder) const;
    // Expands or collapses the folder and notifies; saved for the library only while the filter is off.
    void toggleExpanded(const QString& folder);
    // Turns the filter on for the colour, expanding the ancestors of every folder of that colour, or off
    // when the colour is the one already on (or none). Notifies.
    void setColorFilter(const std::optional<QString>& color);

    // ---- Appearance and fonts (workspace_appearance.cpp) ----
    // Each change is announced on `appearance`, not on `changed`. A failed settings write becomes the last
    // error (the new value still holds for this run). Theme changes start a theme-font download pass.

    // "system" or a theme id (anything else is ignored).
    void setTheme(const QString& value);
    // The themes used while following the system; each is ignored unless it is a light, respectively dark,
    // theme id.
    void setSystemThemes(const std::optional<QString>& light, const std::optional<QString>& dark);
    // "system", "zh" or "en".
    void setLanguage(const QString& value);
    // "theme", "system" or a font id. A downloadable font is installed first; when that fails the setting
    // stays as it was and nothing is announced (the font library's `failed` shows why).
    QCoro::Task<void> setBodyFont(QString value);
    // A font id ("jetbrains-mono" for the built-in one), like setBodyFont.
    QCoro::Task<void> setSourceFont(QString value);
    // Loads the cached font manifest and registers the installed fonts that the settings and the themes in
    // use name. Downloads nothing; run once at start-up.
    QCoro::Task<void> initFonts();
    // Installs the fonts of the themes in use (announcing each), then those of every other theme, one at a
    // time. One pass runs at a time: requests during a pass give one more pass after it, also when the
    // running pass fails. Fails only when a listener of `appearance` throws; callers do not wait for it.
    QCoro::Task<void> downloadThemeFonts();

Q_SIGNALS:
    // Library and selection state changed; screens re-read the controller.
    void changed();
    // Theme, language or fonts changed.
    void appearance();

private:
    // Stores `expanded` for the open library in the settings (written only when it differs). A failed
    // write becomes the last error; nothing is thrown.
    void saveExpanded();

    // Emits `changed`.
    void notify() { Q_EMIT changed(); }

    // The busy/error wrapper: busy and no error, notify; run the action; store a failure as error; not busy,
    // notify. Answers whether the action succeeded.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> action);
    // Runs an open or close after every open and close queued before it.
    QCoro::Task<> serialised(std::function<QCoro::Task<>()> step);
    QCoro::Task<> open(QString root);
    QCoro::Task<> closeNow(bool notify);
    QCoro::Task<> waitForFirstSync(std::shared_ptr<LibrarySession> session);
    // Whether the open library's folder is gone (moved, renamed or deleted).
    bool libraryGone() const;
    // The open library's folder went away: its pages can be neither read nor written any more, so the
    // library is closed and the last error says which library went where (LibraryGoneFailure).
    void closeGoneLibrary();

    void onChange(const LibraryEvent& event);
    bool onlyContentChanged(const LibraryEvent& event) const;
    QCoro::Task<> refreshTags();
    QCoro::Task<> refreshViews();
    // Reads the trash list again, on a worker, when the trash changed since it was last read (its mark), and
    // keeps the selected entry a member of it. Does not notify; answers whether anything changed. After it,
    // the list is at least as new as the trash was when it was called.
    QCoro::Task<bool> refreshTrash();
    // refreshTrash, then a notification when anything changed.
    QCoro::Task<> refreshTrashAndNotify();
    // The folders the opening's scan saw, listed (see listedFolders); right after the session opened.
    void takeOpenFolders();
    // Lists the library's folders again on a worker and takes the list when it is the newest asked for. Does
    // not notify.
    QCoro::Task<> reloadFolders();
    // reloadFolders, then the selected folder falls back to the root when it is no longer listed, and a
    // notification.
    QCoro::Task<> reloadFoldersAndNotify();
    QCoro::Task<> search();
    // Clears the search, its hits and the picked pages.
    void clearSearch();

    // The work of deletePage and movePage, to be run inside the wrapper.
    QCoro::Task<> deletePageWork(QString id);
    QCoro::Task<> movePageWork(QString id, QString folder, std::optional<QString> newName);
    // Runs `work` for each id that names a page, each in its own wrapper; keeps the first failure as the last
    // error, clears the picked pages and answers whether every page succeeded.
    QCoro::Task<bool> runForEachPage(QStringList ids, std::function<QCoro::Task<>(QString id)> work);
    QCoro::Task<bool> moveFolderWrapped(QString folder, QString target, bool rename);
    QCoro::Task<> updateLinks(Snapshot before, QHash<QString, QString> moves);
    void afterFolderMove(const QString& from, const QString& to);
    void moveFolderColors(const QString& from, const std::optional<QString>& to);
    // Calls the editor pane's flushEditor hook, if set.
    void flushOpenEditor();
    // The open session; throws when no library is open.
    LibrarySession& openSession() const;

    // ---- Private helpers of page order and appearance (workspace_order.cpp, workspace_appearance.cpp) ----
    friend struct WorkspaceControllerTestAccess;

    // One download pass over the fonts of the themes in use and of all themes.
    QCoro::Task<void> fontDownloadPass();
    // The light and dark theme while following the system, else the theme.
    QStringList activeThemes() const;
    // The downloadable font ids of the themes in use, each once.
    QStringList activeThemeDownloads() const;
    // Runs a settings change; a failed write becomes the last error, without a notification. Answers whether
    // the write succeeded.
    bool writeSetting(const std::function<void()>& write);
    // writeSetting for an appearance setting, notifying when the write failed so the error shows (the change
    // itself is announced on `appearance`).
    void writeAppearanceSetting(const std::function<void()>& write);

    AppEnv m_env;
    AppSettings m_settings;
    std::unique_ptr<FontLibrary> m_fonts;
    bool m_fontDownloadRunning = false;
    bool m_fontDownloadAgain = false;
    std::shared_ptr<LibrarySession> m_session;
    // LibraryStore::root of the open library (symbolic links resolved): the key of its settings.
    QString m_root;
    QMetaObject::Connection m_changeSubscription;
    QMetaObject::Connection m_goneSubscription;
    bool m_busy = false;
    int m_selecting = 0;
    std::optional<QString> m_caretFor;
    std::exception_ptr m_error;
    QString m_folder;
    std::optional<QString> m_pageId;
    ViewMode m_mode = ViewMode::edit;
    QString m_query;
    QMap<QString, int> m_tagCounts;
    std::optional<QString> m_tag;
    QSet<QString> m_tagPageIds;
    QList<SmartView> m_views;
    QHash<QString, int> m_viewCounts;
    std::optional<QString> m_viewId;
    QStringList m_viewPageIds;
    QList<SearchHit> m_hits;
    QStringList m_folders;
    QSet<QString> m_expanded;
    FolderColors m_folderColors;
    std::optional<QString> m_chosenColorFilter;
    QSet<QString> m_filterExpanded;
    int m_revision = 0;
    QSet<QString> m_knownDirs;
    std::optional<QString> m_orderKey;
    QStringList m_order;
    QStringList m_orderGiven; // the ids m_order was made of
    QSet<QString> m_picked;
    std::optional<QString> m_anchorId;
    int m_revealSerial = 0;
    std::optional<PageJump> m_jump;
    std::optional<FindKeys> m_find;
    std::function<void()> m_flushEditor;
    std::function<void()> m_releaseEditor;
    // noticeFailedWrite's look is queued.
    bool m_goneCheckQueued = false;
    // While endEditing runs: the texts reportKeptText hears of.
    std::optional<QList<KeptText>> m_keptAtEnd;
    std::optional<std::pair<int, int>> m_linkReport;
    bool m_codeWrap = false;
    bool m_trashSelected = false;
    QList<TrashItem> m_trashItems;
    QHash<QString, QList<TrashedPage>> m_trashFolderPages;
    // LibraryTrash::mark of the list read last; none before the first reading of the open library.
    std::optional<QByteArray> m_trashMark;
    // Each refresh of the trash is numbered; only a newer one than the last applied is applied.
    quint64 m_trashRefreshes = 0;
    quint64 m_trashApplied = 0;
    // Each folder listing is numbered likewise.
    quint64 m_folderReloads = 0;
    quint64 m_foldersApplied = 0;
    std::optional<QString> m_trashItemId;
    std::optional<QString> m_trashPagePath;

    std::chrono::milliseconds m_firstSyncWait{400};
    LibrarySession::Options m_sessionOptions;
    // Completes when the last queued open or close has ended.
    std::optional<kit::Completer<bool>> m_lifecycleTail;

    // ---- Fields of page order and appearance (workspace_order.cpp, workspace_appearance.cpp) ----
};

} // namespace velumo
