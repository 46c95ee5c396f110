#pragma once
// WelcomePage: the main window's screen while no library is open. A top strip that drags the window
// (the appearance buttons at its right), then a centred column: the product name and tagline, the entries
// New Library (Ctrl+N), Open a Folder as Library (Ctrl+O) and Import from Snipora (disabled until an
// import dialog is available), a note, a busy bar while the controller works, the controller's last
// failure, and up to five recent libraries, each with "show in file manager" and "remove from the list".
// When that failure is the open library's folder going away, the page asks at once, as for a recent library
// that has gone, whether to remove it from the list.
//
// The page keeps no state of its own beyond what it shows: sync() re-reads the controller (the page calls
// it on every `changed` and `appearance`, coalesced to one per event-loop turn). Whether a recent folder
// still exists is asked off the UI thread (FolderPresence), so a dead network mount never freezes the
// window: a row whose answer has not come counts as present while shown, and a click waits for the answer
// for at most two seconds before treating the folder as missing. Keys: "newLibrary", "openLibrary",
// "importSnipora", "recent:<name>", "revealRecent:<name>", "forgetRecent:<name>". UI thread only.

#include "ui/widgets/coalesced_sync.h"

#include <QStringList>
#include <QWidget>
#include <exception>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace velumo {

class FolderPresence;
class HoverRow;
class WorkspaceController;

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    // At most this many recent libraries are listed.
    static constexpr int kRecentShown = 5;

    explicit WelcomePage(WorkspaceController& controller, QWidget* parent = nullptr);
    ~WelcomePage() override;

    // Re-reads the controller: busy bar, failure text, entries and recent rows.
    void sync();
    // The folder checks of the recent rows.
    FolderPresence& presence() const { return *m_presence; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncLater();
    void rebuildRecent(const QStringList& roots);
    void openRecent(const QString& root);
    void revealRecent(const QString& root);
    void forgetRecent(const QString& root);
    // Asks the missing-library question once for a LibraryGoneFailure.
    void askAboutGoneLibrary(const std::exception_ptr& error);

    WorkspaceController& m_controller;
    FolderPresence* m_presence;
    QWidget* m_appearanceSlot;
    QLabel* m_title;
    QLabel* m_tagline;
    HoverRow* m_import;
    QLabel* m_note;
    QProgressBar* m_busy;
    QLabel* m_error;
    QWidget* m_recentBox;
    QLabel* m_recentHeading;
    QVBoxLayout* m_recentRows;
    QStringList m_shownRoots;
    std::exception_ptr m_askedAbout;
    CoalescedSync m_syncLater{this, [this] { sync(); }};
};

} // namespace velumo
