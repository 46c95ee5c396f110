#pragma once
// The user's settings of the main window, kept in "settings.json" in the application data folder.
//
// One instance per run, created by AppSettings::load and owned by the workspace controller; used on the UI
// thread only. The file is read once, at load; every accepted change rewrites the whole file at once
// (synchronously, through kit::writeFileAtomic) before its setter returns.
//
// Setters ignore invalid values (they change and write nothing) and write only when the value changes,
// except setQuickPanelHotkey, rememberLibrary and closedByUser, which always write. Setters that can skip
// the write answer whether they wrote. A failed write throws kit::FileSystemException after the new value has
// been stored in memory; callers on the event loop must catch it and report it (the controller stores it
// as its last error).

#include "kit/error.h"
#include "kit/json/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velumo {

// A text that cannot be stored in the settings file (a path that is not valid Unicode text).
VELUMO_EXCEPTION(SettingsException);

// The main window's frame, kept only to be written back.
struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool maximized = false;

    bool operator==(const WindowBounds&) const = default;
};

class AppSettings {
public:
    // Reads "settings.json" in `appDataDir`. Never fails and never writes: a missing or unreadable file,
    // and every value of the wrong type, give the defaults; old values are migrated in memory only.
    static AppSettings load(const QString& appDataDir);

    // The 13 light theme ids and the 13 dark ones; entries at the same position are partners.
    static const QStringList& lightThemeIds();
    static const QStringList& darkThemeIds();
    // The partner of a theme id (light gives dark and dark gives light); any other text, "system"
    // included, is returned unchanged.
    static QString pairOf(const QString& id);
    // The light theme suiting a platform locale name such as "zh-Hant_TW", "en_US" or "de_DE.UTF-8".
    static QString defaultLightTheme(const QString& localeName);
    // One to 48 characters, each a lower-case ASCII letter, a digit or "-".
    static bool isFontId(const QString& value);
    // The platform's locale name; replaceable (tests). By default the first non-empty of LC_ALL,
    // LC_MESSAGES and LANG, else the locale Qt reports for the system.
    static std::function<QString()> systemLocale;

    // "system" or one of the 26 theme ids.
    const QString& theme() const { return m_theme; }
    // The themes used in light and dark mode while theme() is "system".
    const QString& lightTheme() const { return m_lightTheme; }
    const QString& darkTheme() const { return m_darkTheme; }
    // "system", "zh" or "en".
    const QString& language() const { return m_language; }
    bool readOnlyLock() const { return m_readOnlyLock; }
    // The quick panel's hotkey as a JSON object, or none for the default hotkey.
    const std::optional<kit::Json>& quickPanelHotkey() const { return m_quickPanelHotkey; }
    const std::optional<WindowBounds>& windowBounds() const { return m_windowBounds; }
    // "theme", "system" or a font id.
    const QString& bodyFont() const { return m_bodyFont; }
    // A font id.
    const QString& sourceFont() const { return m_sourceFont; }
    // "ruled", "well" or "tray".
    const QString& sourcePaper() const { return m_sourcePaper; }
    // "dim", "dashed" or "striped".
    const QString& trashStyle() const { return m_trashStyle; }
    // Pane widths in logical pixels, within 168..400 and 220..560.
    double sidebarWidth() const { return m_sidebarWidth; }
    double listWidth() const { return m_listWidth; }
    // Absolute path of settings.json.
    const QString& path() const { return m_path; }
    // Absolute roots of recently opened libraries, newest first.
    const QStringList& recentLibraries() const { return m_recentLibraries; }
    // Per library root, the expanded folders of its folder tree, in the order the roots were added.
    const std::vector<std::pair<QString, QStringList>>& expandedByLibrary() const { return m_expandedByLibrary; }
    // Whether the newest recent library opens again at start.
    bool reopenLast() const { return m_reopenLast; }
    // The library to open at start: the newest recent one while reopenLast() holds, else none.
    std::optional<QString> lastLibrary() const;
    // The expanded folders of a library root; empty when none are stored.
    QStringList expandedFolders(const QString& root) const;

    bool setTheme(const QString& value);
    bool setLightTheme(const QString& value);
    bool setDarkTheme(const QString& value);
    bool setLanguage(const QString& value);
    bool setReadOnlyLock(bool value);
    // Stores a JSON object, or none for the default hotkey, and always writes; any other JSON value is
    // ignored (answers false).
    bool setQuickPanelHotkey(const std::optional<kit::Json>& value);
    bool setBodyFont(const QString& value);
    bool setSourceFont(const QString& value);
    bool setSourcePaper(const QString& value);
    bool setTrashStyle(const QString& value);
    // Clamps each given width into its range; a missing one (or NaN) keeps the stored width. Writes when
    // either clamped width differs from the stored one.
    bool setPaneWidths(std::optional<double> sidebar, std::optional<double> list);
    // Moves `root` to the front of the recent libraries (at most 10 are kept), sets reopenLast and always
    // writes. Throws SettingsException, changing nothing, for a root that is not valid Unicode text.
    void rememberLibrary(const QString& root);
    // Removes `root` from the recent libraries; writes only when it was there.
    bool forgetLibrary(const QString& root);
    // The user closed the library: it is not reopened at the next start. Always writes.
    void closedByUser();
    // Stores the folders sorted by UTF-16 code units; writes only when they differ from the stored ones.
    // Throws SettingsException, changing nothing, for a root or folder that is not valid Unicode text.
    bool setExpandedFolders(const QString& root, const QSet<QString>& folders);

private:
    AppSettings(QString path, QStringList recentLibraries, bool reopenLast);

    void readFile(const kit::Json& file);
    void save() const;
    bool store(QString& field, const QString& value, bool valid);

    QString m_theme;
    QString m_lightTheme;
    QString m_darkTheme;
    QString m_language;
    bool m_readOnlyLock = false;
    std::optional<kit::Json> m_quickPanelHotkey;
    std::optional<WindowBounds> m_windowBounds;
    QString m_bodyFont;
    QString m_sourceFont;
    QString m_sourcePaper;
    QString m_trashStyle;
    double m_sidebarWidth;
    double m_listWidth;
    QString m_path;
    QStringList m_recentLibraries;
    std::vector<std::pair<QString, QStringList>> m_expandedByLibrary;
    bool m_reopenLast;
};

} // namespace velumo
