#pragma once
// Whether the desktop prefers a dark appearance, read from the desktop portal's "color-scheme" setting
// (org.freedesktop.appearance: 1 prefers dark, anything else light) and followed while it changes. Where no
// portal answers (no session bus, no portal service), the appearance is light. Each owner makes its own
// instance; nothing is shared. UI thread only.

#include <QObject>

namespace velumo {

class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    // Starts reading the portal when `listen` is true; the answer arrives later through `changed`.
    explicit SystemColorScheme(bool listen = true, QObject* parent = nullptr);

    bool prefersDark() const { return m_dark; }
    // Sets the value as if the portal had answered it (also used by tests).
    void setPrefersDark(bool dark);

Q_SIGNALS:
    void changed();

private:
    bool m_dark = false;
};

} // namespace velumo
