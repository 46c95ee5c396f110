/*
 * Turns the controller's state into the main window's look and content, and menu choices back into
 * controller calls. Controller changes go through `scheduleSync` to `syncNow`, which updates the
 * page, then the banner, then the menus, and then emits `synced`. Theme and language take a
 * separate path through `applyAppearance`, which restyles only when the resolved result differs
 * from what is already applied. A chosen key reaches `run`, whose effects come back as new
 * notifications rather than as direct edits to the widgets.
 */
#include "ui/app/velumo_app.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/system_color_scheme.h"
#include "ui/app/about_dialog.h"
#include "ui/app/app_menus.h"
#include "ui/app/error_banner.h"
#include "ui/app/home_pages.h"
#include "ui/app/menu_commands.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/stand_in_fonts.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/workspace_provider.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kThemeChangeMs = 200;

// Only "zh" gives Chinese; every other value, the empty string included, gives US English.
QLocale localeFor(const QString& language)
{
    return language == QLatin1String("zh") ? QLocale(QLocale::Chinese, QLocale::China)
                                           : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

VelumoApp::VelumoApp(WorkspaceController& controller, QWidget* parent, SystemColorScheme* colorScheme)
    : QWidget(parent), m_controller(controller),
      m_colorScheme(colorScheme ? colorScheme : new SystemColorScheme(true, this))
{
    setObjectName(QStringLiteral("velumoApp"));
    setAutoFillBackground(true);
    provideWorkspace(this, &controller);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar and the banner must exist before the first `applyAppearance` and `syncNow`
    // below, since both use them without a null check.
    m_menuBar = new AppMenuBar(this);
    layout->setMenuBar(m_menuBar);
    m_banner = new ErrorBanner(controller, this);
    layout->addWidget(m_banner, 1);

    connect(m_menuBar, &AppMenuBar::chosen, this, [this](const QString& key) { run(key); });
    connect(&controller, &WorkspaceController::changed, this, &VelumoApp::scheduleSync);
    // The menus show check marks for the theme and language settings, so an appearance change
    // needs a sync as well as new styling.
    connect(&controller, &WorkspaceController::appearance, this, [this] {
        applyAppearance(true);
        scheduleSync();
    });
    // No sync here: the menus hold the chosen setting, such as "system", which stays the same when
    // the desktop turns dark.
    connect(m_colorScheme, &SystemColorScheme::changed, this, [this] { applyAppearance(true); });

    // The first look is applied without a fade, as there is no earlier one to fade from.
    applyAppearance(false);
    syncNow();
}

VelumoApp::~VelumoApp() = default;

QWidget* VelumoApp::page() const
{
    return m_banner->page();
}

// Merges bursts: three notifications in one turn start one timer and lead to one sync.
void VelumoApp::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    // The flag is tested again when the timer fires, because a direct `syncNow` in the meantime
    // has cleared it and done the work. With `this` as context, the timer is dropped if the view
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_syncPending)
            syncNow();
    });
}

void VelumoApp::syncNow()
{
    // Cleared before the work starts, so a change notified during this sync schedules another one
    // instead of being lost.
    m_syncPending = false;
    // The top-level window changes when this view is put inside another widget. The filter then
    // moves to the new window, so that full-screen changes are still noticed; the pointer is a
    // QPointer, so an old window that is already gone reads as null and is skipped.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    syncPage();
    m_banner->sync();
    syncMenus();
    Q_EMIT synced();
}

void VelumoApp::syncPage()
{
    // The page is kept while its kind and session stay the same. `m_hasPage` forces the first one:
    // with no library open, both flags are false and would otherwise look up to date, leaving the
    // view empty.
    LibrarySession* session = m_controller.session();
    const bool workspace = session != nullptr;
    // A destroyed session leaves the pointer null, so a new session at the same address still counts as new.
    if (m_hasPage && workspace == m_showsWorkspace && (!workspace || session == m_pageSession.data()))
        return;
    // What the page stands for is recorded before it is built, so a sync entered during the
    // building finds it current and does not build a second one.
    m_pageSession = session;
    m_showsWorkspace = workspace;
    m_hasPage = true;
    m_banner->setPage(workspace ? createWorkspacePage(m_controller, m_banner) : createWelcomePage(m_controller, m_banner));
}

QList<Menu> VelumoApp::menusIn(const L& l) const
{
    return buildMenus(menuState(), l);
}

void VelumoApp::syncMenus()
{
    m_menuBar->setMenus(buildMenus(menuState(), L::of(*this)));
}

// Reads everything afresh from the controller and the window, so no menu state has to be kept in
// step here.
MenuState VelumoApp::menuState() const
{
    MenuState state;
    state.libraryOpen = m_controller.session() != nullptr;
    state.pageSelected = m_controller.page().has_value();
    state.locked = m_controller.locked();
    state.theme = m_controller.settings().theme();
    state.language = m_controller.settings().language();
    for (const QString& root : m_controller.recentLibraries())
        state.recentLibraries.append({root, WorkspaceController::libraryDisplayName(root)});
    if (LibrarySession* session = m_controller.session())
        state.openRoot = session->library().store().root();
    state.quickPanelHotkey = menu::quickPanelHotkeyLabel(m_controller);
    state.fullScreen = window()->isFullScreen();
    return state;
}

bool VelumoApp::runMenuItem(const QString& key)
{
    // Looks in the menus as last drawn, not in newly built ones, so after a change that is still
    // waiting for its sync, call `syncNow` first. An item that opens a submenu has a key but no
    // action of its own, hence the refusal.
    const auto item = findMenuItem(m_menuBar->menus(), key);
    if (!item || !item->enabled || item->submenu)
        return false;
    run(key);
    return true;
}

// Carries out a key without checking whether its item is enabled; `runMenuItem` does that for its
// callers. An unknown key does nothing. Full screen is toggled by flipping one bit of the window
// state, so a maximized window is still maximized when it returns.
void VelumoApp::run(const QString& key)
{
    const QString name = key.startsWith(QLatin1String("menu:")) ? key.mid(5) : key;
    WorkspaceController& c = m_controller;
    QWidget* context = m_banner->page() ? m_banner->page() : this;
    QWidget* window = this->window();
    // Gives the text after a prefix, or none when the prefix does not match: "menu:theme:dark" has
    // become "theme:dark" by now, and `value("theme:")` gives "dark".
    const auto value = [&](const QLatin1String& prefix) -> std::optional<QString> {
        if (!name.startsWith(prefix))
            return std::nullopt;
        return name.mid(prefix.size());
    };

    if (name == QLatin1String("about"))
        showAboutDialog(context);
    else if (name == QLatin1String("checkForUpdates"))
        menu::checkForUpdates(context);
    else if (name == QLatin1String("quickPanelShortcut"))
        menu::changeQuickPanelShortcut(context, c);
    else if (name == QLatin1String("quit"))
        QCoreApplication::quit();
    else if (name == QLatin1String("newPage"))
        menu::newPage(context, c);
    else if (name == QLatin1String("newFolder"))
        menu::newFolder(context, c, c.query().isEmpty() ? c.folder() : QString());
    else if (name == QLatin1String("newLibrary"))
        menu::newLibraryDialog(context, c);
    else if (name == QLatin1String("import"))
        menu::showImportDialog(context, c);
    else if (name == QLatin1String("openLibrary"))
        menu::openLibraryDialog(context, c);
    else if (const auto root = value(QLatin1String("recent:")))
        kit::spawn([](WorkspaceController& c, QString root) -> QCoro::Task<> { co_await c.openLibrary(root); }(c, *root));
    else if (name == QLatin1String("closeLibrary")) {
        // Failing to record the close is reported but does not stop the library from being closed.
        try {
            c.settings().closedByUser();
        } catch (const std::exception&) {
            c.reportFailure(std::current_exception());
        }
        kit::spawn(c.closeLibrary());
    } else if (name == QLatin1String("exportPdf") || name == QLatin1String("print")) {
        if (const auto page = c.page())
            menu::runShareAction(context, c, *page, name == QLatin1String("print") ? QStringLiteral("print") : QStringLiteral("pdf"));
    } else if (name == QLatin1String("quickPanel"))
        menu::toggleQuickPanel(c);
    else if (name == QLatin1String("editOrRead"))
        c.toggleMode();
    else if (name == QLatin1String("readOnly"))
        c.toggleLock();
    else if (const auto theme = value(QLatin1String("theme:")))
        c.setTheme(*theme);
    else if (const auto language = value(QLatin1String("language:")))
        c.setLanguage(*language);
    else if (name == QLatin1String("fullScreen"))
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    else if (name == QLatin1String("feedback"))
        menu::openFeedbackPage(m_appearance.language);
}

// Safe to call repeatedly: the theme is applied only if its key changed, and the locale only if
// the language did.
void VelumoApp::applyAppearance(bool animate)
{
    const AppSettings& settings = m_controller.settings();
    // Settles "system" choices into a definite palette and language, using the desktop's current
    // preference.
    const AppAppearance appearance = resolveAppearance(settings, m_colorScheme->prefersDark());
    FontLibrary& fonts = m_controller.fonts();
    BuildThemeOptions options;
    options.bodyFont = settings.bodyFont();
    options.sourceFont = settings.sourceFont();
    options.fontReady = [&fonts](const QString& id) { return fonts.isRegistered(id); };
    options.standIn = installedStandIn;
    // Fonts that became ready change the theme too, so the key holds the families it resolved to.
    const Theme theme = buildTheme(Palette::byId(appearance.paletteId), options);
    // Joins the palette and the resolved font families into one string. If a body font becomes
    // ready while the palette stays the same, the families differ, so the key does too and the
    // window is restyled.
    const QString themeKey = appearance.paletteId + QLatin1Char('|') + theme.fontFallback.join(QLatin1Char(','))
        + QLatin1Char('|') + theme.fontFamily.value_or(QString()) + QLatin1Char('|') + theme.monoFamily
        + QLatin1Char('|') + theme.bodyFont.bodyFamilies.join(QLatin1Char(',')) + QLatin1Char('|')
        + theme.bodyFont.headingFamilies.join(QLatin1Char(','));
    QWidget* target = window();
    if (themeKey != m_themeKey || !m_themed) {
        // The fade must start before `applyTheme`, because it takes its picture from the window as
        // it looks now. A hidden window is restyled at once.
        if (animate && m_themed && target->isVisible())
            crossFade();
        applyTheme(target, theme);
        m_menuBar->setStyleSheet(menuBarStyleSheet(*theme.palette));
        m_themeKey = themeKey;
        m_themed = true;
    }
    // The window's own locale is compared too, since on the first call `m_appearance` holds only
    // defaults and could match by chance while the window still has another language.
    if (appearance.language != m_appearance.language || target->locale().language() != localeFor(appearance.language).language())
        target->setLocale(localeFor(appearance.language));
    // Stored last, because the language test above needs the previous value.
    m_appearance = appearance;
}

// Lays a picture of the old look over the window and fades it out, while the real widgets
// underneath already have the new theme.
void VelumoApp::crossFade()
{
    QWidget* target = window();
    auto* overlay = new QLabel(target);
    // Clicks pass through to the widgets below, so the window stays usable during the fade.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(target->grab());
    overlay->setGeometry(target->rect());
    // The effect and the animation are both children of the overlay, so deleting it frees all
    // three.
    auto* opacity = new QGraphicsOpacityEffect(overlay);
    opacity->setOpacity(1);
    overlay->setGraphicsEffect(opacity);
    overlay->show();
    overlay->raise();
    auto* fade = new QPropertyAnimation(opacity, "opacity", overlay);
    fade->setDuration(kThemeChangeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Deletion is deferred because the animation is still emitting its signal and would otherwise
    // be destroyed in the middle of it.
    connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
}

bool VelumoApp::eventFilter(QObject* watched, QEvent* event)
{
    // Full screen can also be entered or left through the window manager, without `run`; this
    // keeps the menu in step. The event is only observed and goes on to the window.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        scheduleSync();
    return QWidget::eventFilter(watched, event);
}

} // namespace velumo
