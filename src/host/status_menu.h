#pragma once
// The tray icon and its small menu: open the main window, toggle the quick panel, quit. One for the whole
// process (StatusMenu::shared()); the icon appears with the first update and stays until the application
// quits. Where the desktop has no tray the menu is built all the same and nothing is shown.
//
// The menu's entries come from a pure function (statusMenuItems) so they are tested without a tray.
// Everything runs on the UI thread.

#include "kit/engines/method_channel.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace velumo::host {

struct StatusMenuItem {
    enum class Action { openMain, togglePanel, separator, quit };
    Action action;
    QString title; // as shown; empty for the separator
    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

// The entries for the labels `open`, `quit`, `panel` and `panelKey`: the open item ("Open Velumo" when
// `open` is absent); the panel item only when `panel` is present and not empty, titled with it and, when
// `panelKey` is not empty, four blanks and the key; a separator; the quit item ("Quit Velumo" when `quit`
// is absent). A label that is present but empty is used as it is.
QList<StatusMenuItem> statusMenuItems(const QMap<QString, QString>& labels);

// The tray image: a rounded square with a lower-case "i", drawn at `size` pixels (18 is its design size).
// Dark glyph for a light panel, light glyph for a dark one: nothing tints tray icons here.
QImage statusIconImage(bool darkPanel, int size);

class StatusMenu {
public:
    static StatusMenu& shared();

    // Creates the tray icon on the first call, then builds a new menu from the labels in place of the last.
    void update(const QMap<QString, QString>& labels);
    // The window that "open" and a click on the icon bring to the front (held weakly).
    void setWindow(QWidget* window);
    // The channel on which the panel item sends "statusQuickPanel" (a copy is kept; null forgets it).
    void setChannel(const kit::MethodChannel* channel);

    // The menu's actions.
    void openMain();
    void togglePanel();
    void quit();

    // True while the tray shows the icon, so that a hidden window can be brought back from it.
    bool canShowWindow() const;
    // Tells, the first time in a run, that the program runs on in the tray after its window was closed
    // (a message from the icon, in the window's language).
    void tellHidden();

    // The icon and its current menu: null before the first update.
    QSystemTrayIcon* item() const;
    QMenu* menu() const;

private:
    StatusMenu() = default;
    void removeItem();

    QPointer<QSystemTrayIcon> m_item;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_window;
    std::optional<kit::MethodChannel> m_channel;
    bool m_toldHidden = false;
};

} // namespace velumo::host
