#pragma once
// PanelView: the quick panel's only screen. Search mode: a query field, the matching pages (by name, then
// by content, then a row that creates a page) and, for the selected page, its matching lines; quick-note
// mode: a note field that becomes a new page in a chosen folder. It works only through PanelEngine's
// requests; answers of overtaken requests are dropped. Keys are handled before the fields' own editing
// keys, and left alone while an input method composes. The note is kept as a draft on disk while it is
// typed (note_draft.h); a view made while a draft is kept starts in quick-note mode with it. UI thread only.

#include <QWidget>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include <QCoro/QCoroTask>
#include "kit/async/completer.h"
#include "kit/async/scheduler.h"
#include "quickpanel/page_matches.h"
#include "ui/quickpanel/note_draft.h"
#include "quickpanel/panel_records.h"

#include <memory>
#include <optional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QVariantAnimation;

namespace velumo {

class PanelEngine;
class RoundedBox;
class SelectField;

class PanelView : public QWidget {
    Q_OBJECT
public:
    // The search debounce.
    static constexpr qint64 kDebounceMs = 60;

    // `scheduler`: the clock of the debounce (null: the system one).
    explicit PanelView(PanelEngine& engine, kit::Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~PanelView() override;

    // Whether a library is open in the main window, and the main window's source paper.
    void setHasLibrary(bool hasLibrary);
    void setPaper(const QString& paper);

    bool noteMode() const { return m_noteMode; }
    const QList<PanelHit>& hits() const { return m_hits; }
    int selected() const { return m_selected; }
    const std::optional<QList<PanelMatch>>& matches() const { return m_matches; }
    int matchIndex() const { return m_matchIndex; }
    std::optional<int> hovered() const { return m_hovered; }
    const std::optional<QString>& saveFolder() const { return m_saveFolder; }
    const QString& inbox() const { return m_inbox; }
    const QStringList& folders() const { return m_folders; }

    // Clicks on a hit row and a match card (what the mouse does; also for tests).
    void tapHit(int index);
    void tapMatch(int index);
    void setHovered(std::optional<int> index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One "matches" request: completes once with its answer, which any number of waiters then read.
    struct PendingMatches {
        int serial = 0;
        kit::Completer<bool> done;
        QList<PanelMatch> answer;
    };

    void build();
    QListView* listView(QWidget* parent, const QString& key, QAbstractItemModel* model, QAbstractItemDelegate* delegate);
    void retranslate();
    void refresh();
    void refreshFolders();
    void layoutCard(double scale);

    void onShown();
    void loadFolders();
    void toggleMode();
    void onQuery();
    void runSearch();
    void loadMatches();
    void revealHit();
    void select(int index);
    QCoro::Task<> tapHitAsync(int index);
    QCoro::Task<> enter();
    QCoro::Task<> activate(PanelHit hit, std::optional<PanelMatch> match);
    void moveMatch(int step);
    QCoro::Task<> save();
    // Handles a key press of the table; true when it consumed the key.
    bool onKey(QKeyEvent* event);
    void focusActiveField();
    QWidget* activeField() const;

    PanelEngine& m_engine;
    kit::Scheduler* m_scheduler;
    NoteDraft m_draft;
    bool m_hasLibrary = false;
    QString m_paper = QStringLiteral("tray");

    bool m_noteMode = false;
    QList<PanelHit> m_hits;
    int m_selected = 0;
    std::optional<QList<PanelMatch>> m_matches;
    int m_matchIndex = 0;
    std::shared_ptr<PendingMatches> m_pendingMatches;
    int m_matchSerial = 0;
    std::optional<int> m_hovered;
    QStringList m_folders;
    std::optional<QString> m_saveFolder;
    QString m_inbox;
    std::optional<kit::Scheduler::TimerId> m_debounce;
    int m_searchSerial = 0;
    QString m_lastQueryState;
    QString m_styleKey;

    RoundedBox* m_card = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_tabSearch = nullptr;
    QLabel* m_tabNote = nullptr;
    QLabel* m_saveTo = nullptr;
    SelectField* m_folderField = nullptr;
    QStackedWidget* m_content = nullptr;
    QLabel* m_noLibrary = nullptr;
    QPlainTextEdit* m_noteField = nullptr;
    QWidget* m_searchPage = nullptr;
    QLineEdit* m_queryField = nullptr;
    QListView* m_hitList = nullptr;
    QWidget* m_matchDivider = nullptr;
    QWidget* m_matchPane = nullptr;
    QLabel* m_matchCount = nullptr;
    QLabel* m_matchHint = nullptr;
    QListView* m_matchList = nullptr; // the one of the two below that is shown
    QStackedWidget* m_matchStack = nullptr;
    class PaperFrame* m_paperFrame = nullptr;
    QListView* m_sourceMatches = nullptr;
    QListView* m_renderedMatches = nullptr;
    QLabel* m_footer = nullptr;
    QVariantAnimation* m_intro = nullptr;
    class HitModel* m_hitModel = nullptr;
    class MatchModel* m_matchModel = nullptr;
};

} // namespace velumo
