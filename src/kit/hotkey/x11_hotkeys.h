#pragma once
// The global hotkey service on X11: a passive key grab on the root window through a connection of its own
// to the display. Each combination is grabbed for every key code that produces its key symbol and with
// each state of Caps Lock and Num Lock, so the hotkey works whatever those locks are. A grab is checked
// before registerHotkey returns: a combination another client holds fails there, leaving nothing grabbed.
// Where the application does not run on X11 (Wayland, offscreen) every registration fails. UI thread only.

#include <QObject>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include "kit/hotkey/global_hotkeys.h"

#include <memory>

namespace velumo::kit {

class X11Hotkeys : public QObject, public GlobalHotkeys {
    Q_OBJECT
public:
    explicit X11Hotkeys(QObject* parent = nullptr);
    ~X11Hotkeys() override;

    bool registerHotkey(const KeyCombination& combination, std::function<void()> onPressed) override;
    void unregisterAll() override;

private:
    void readEvents();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace velumo::kit
