#pragma once
// VelumoApp: the root view of the main window's engine.
//
// It provides the controller to every widget inside (workspaceProvider), themes its window and sets the
// window's language from the settings, and shows, from top to bottom, the menu bar and the error banner
// over the home page: the welcome page while no library is open, else a workspace page made anew for every
// library session. Everything it shows is derived from the controller; it keeps no state of its own.
//
// Updates: a controller notification re-syncs the home, the banner and the menus once per event-loop turn;
// an `appearance` notification (theme, language, fonts) or a change of the desktop's light/dark preference
// re-themes the window, cross-fading from the old look over 200 ms. The theme and language are set on the
// window only (never application-wide), so another engine's windows keep their own. UI thread only.

#include "ui/app/app_appearance.h"
#include "ui/app/menu_model.h"

#include <QPointer>
#include <QWidget>

namespace velumo {

class AppMenuBar;
class ErrorBanner;
class L;
struct Palette;
struct Theme;
class LibrarySession;
class SystemColorScheme;
class WorkspaceController;

class VelumoApp : public QWidget {
    Q_OBJECT
public:
    // `colorScheme` (not owned, may be null: then one that reads the desktop portal is made).
    explicit VelumoApp(WorkspaceController& controller, QWidget* parent = nullptr,
                       SystemColorScheme* colorScheme = nullptr);
    ~VelumoApp() override;

    WorkspaceController& controller() const { return m_controller; }
    AppMenuBar* menuBar() const { return m_menuBar; }
    ErrorBanner* banner() const { return m_banner; }
    // The welcome or workspace page shown now.
    QWidget* page() const;
    const AppAppearance& appearance() const { return m_appearance; }

    // Runs a menu item as choosing it does (its key, e.g. "menu:newPage"). False when there is no such item
    // or it is disabled.
    bool runMenuItem(const QString& key);

    // The menus as they stand now, with the texts of the given table (tools match labels in either language).
    QList<Menu> menusIn(const L& l) const;

    // Brings everything up to date now instead of on the next event-loop turn.
    void syncNow();

Q_SIGNALS:
    // After every sync of the home, banner and menus.
    void synced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleSync();
    void applyAppearance(bool animate);
    void syncPage();
    void syncMenus();
    MenuState menuState() const;
    void run(const QString& key);
    void crossFade();

    WorkspaceController& m_controller;
    SystemColorScheme* m_colorScheme;
    AppMenuBar* m_menuBar;
    ErrorBanner* m_banner;
    AppAppearance m_appearance;
    QString m_themeKey;
    bool m_syncPending = false;
    bool m_themed = false;
    // The session the workspace page was made for; null for the welcome page.
    QPointer<LibrarySession> m_pageSession;
    bool m_hasPage = false;
    bool m_showsWorkspace = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace velumo
