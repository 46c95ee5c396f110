#pragma once
// The global hotkey service: one system-wide key combination with a key-down handler. A registration that
// cannot be made (the combination is held by another client, the key has no key code on this keyboard,
// the display is not X11) is reported to the registering call. X11Hotkeys (x11_hotkeys.h) grabs the key on
// the root window; FakeHotkeys (below) is the hand-driven service for tests. UI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace velumo::kit {

// A key by its X11 key symbol, and the modifiers that must be held with it.
struct KeyCombination {
    quint32 keysym = 0;
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;     // the Super key
    bool capsLock = false; // Caps Lock must be on
    bool fn = false;       // the Fn key: never reaches X11 clients, so it cannot be grabbed

    bool operator==(const KeyCombination&) const = default;
};

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    // Registers the combination with its key-down handler; false when it cannot be registered (nothing is
    // then registered for it).
    virtual bool registerHotkey(const KeyCombination& combination, std::function<void()> onPressed) = 0;
    // Unregisters every combination this service registered.
    virtual void unregisterAll() = 0;
};

// Registrations kept in memory; combinations the test marks as taken fail.
class FakeHotkeys : public GlobalHotkeys {
public:
    bool registerHotkey(const KeyCombination& combination, std::function<void()> onPressed) override
    {
        calls.append(QStringLiteral("register"));
        if (taken.contains(combination) || combination.keysym == 0 || combination.fn)
            return false;
        m_registered.append({combination, std::move(onPressed)});
        return true;
    }
    void unregisterAll() override
    {
        calls.append(QStringLiteral("unregister"));
        m_registered.clear();
    }

    // The combinations registered now, in order.
    QList<KeyCombination> registered() const
    {
        QList<KeyCombination> list;
        for (const auto& entry : m_registered)
            list.append(entry.first);
        return list;
    }
    // Presses a registered combination; false when it is not registered.
    bool press(const KeyCombination& combination) const
    {
        for (const auto& entry : m_registered)
            if (entry.first == combination) {
                entry.second();
                return true;
            }
        return false;
    }

    QList<KeyCombination> taken;
    QStringList calls;

private:
    QList<std::pair<KeyCombination, std::function<void()>>> m_registered;
};

} // namespace velumo::kit
