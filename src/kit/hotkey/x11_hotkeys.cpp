#include "kit/hotkey/x11_hotkeys.h"

#include "kit/hotkey/x11_user_time_p.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb.h>

namespace velumo::kit {

namespace {

constexpr quint32 kNumLockKeysym = 0xFF7F;

struct Grab {
    xcb_keycode_t keycode;
    uint16_t modifiers;
};

} // namespace

struct X11Hotkeys::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QSocketNotifier* notifier = nullptr;
    uint16_t numLockMask = XCB_MOD_MASK_2;
    // The registered combination: its grabs, the modifiers it needs and its handler.
    QList<Grab> grabs;
    uint16_t required = 0;
    QList<xcb_keycode_t> keycodes;
    std::function<void()> onPressed;

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    // Every key code whose first levels produce the key symbol (upper and lower case of letters alike).
    QList<xcb_keycode_t> keycodesOf(quint32 keysym) const
    {
        QList<xcb_keycode_t> found;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
        if (!reply)
            return found;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        const quint32 lower = keysym >= 'A' && keysym <= 'Z' ? keysym + 32 : keysym;
        for (int code = 0; code < count; ++code)
            for (int level = 0; level < std::min(perCode, 2); ++level) {
                const xcb_keysym_t symbol = symbols[code * perCode + level];
                if (symbol == lower || symbol == keysym) {
                    found.append(xcb_keycode_t(first + code));
                    break;
                }
            }
        std::free(reply);
        return found;
    }

    uint16_t findNumLockMask() const
    {
        const QList<xcb_keycode_t> codes = keycodesOf(kNumLockKeysym);
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply)
            return XCB_MOD_MASK_2;
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        uint16_t mask = XCB_MOD_MASK_2;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (codes.contains(map[modifier * perModifier + i]))
                    mask = uint16_t(1 << modifier);
        std::free(reply);
        return mask;
    }

    void ungrabAll()
    {
        for (const Grab& grab : grabs)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers);
        grabs.clear();
        keycodes.clear();
        onPressed = nullptr;
        xcb_flush(connection);
    }
};

X11Hotkeys::X11Hotkeys(QObject* parent) : QObject(parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto connection = std::make_unique<Connection>();
    connection->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection->connection))
        return;
    connection->root = xcb_setup_roots_iterator(xcb_get_setup(connection->connection)).data->root;
    connection->numLockMask = connection->findNumLockMask();
    connection->notifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection->connection), QSocketNotifier::Read, this);
    connect(connection->notifier, &QSocketNotifier::activated, this, &X11Hotkeys::readEvents);
    m_connection = std::move(connection);
}

X11Hotkeys::~X11Hotkeys()
{
    if (!m_connection)
        return;
    delete m_connection->notifier;
    m_connection->ungrabAll();
}

bool X11Hotkeys::registerHotkey(const KeyCombination& combination, std::function<void()> onPressed)
{
    if (!m_connection || combination.keysym == 0 || combination.fn)
        return false;
    Connection& c = *m_connection;
    c.ungrabAll();
    uint16_t required = 0;
    if (combination.shift)
        required |= XCB_MOD_MASK_SHIFT;
    if (combination.control)
        required |= XCB_MOD_MASK_CONTROL;
    if (combination.alt)
        required |= XCB_MOD_MASK_1;
    if (combination.meta)
        required |= XCB_MOD_MASK_4;
    if (combination.capsLock)
        required |= XCB_MOD_MASK_LOCK;
    const QList<xcb_keycode_t> codes = c.keycodesOf(combination.keysym);
    if (codes.isEmpty())
        return false;
    QList<uint16_t> variants{0, c.numLockMask};
    if (!combination.capsLock)
        variants << XCB_MOD_MASK_LOCK << uint16_t(XCB_MOD_MASK_LOCK | c.numLockMask);
    // Checked grabs: an error (BadAccess when another client holds the combination) fails the whole
    // registration, and what was grabbed so far is released again.
    QList<std::pair<Grab, xcb_void_cookie_t>> cookies;
    for (xcb_keycode_t code : codes)
        for (uint16_t variant : variants) {
            const Grab grab{code, uint16_t(required | variant)};
            cookies.append({grab, xcb_grab_key_checked(c.connection, 1, c.root, grab.modifiers, code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    bool failed = false;
    for (const auto& [grab, cookie] : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c.connection, cookie)) {
            failed = true;
            std::free(error);
        } else {
            c.grabs.append(grab);
        }
    }
    if (failed) {
        c.ungrabAll();
        return false;
    }
    c.required = required;
    c.keycodes = codes;
    c.onPressed = std::move(onPressed);
    xcb_flush(c.connection);
    return true;
}

void X11Hotkeys::unregisterAll()
{
    if (m_connection)
        m_connection->ungrabAll();
}

void X11Hotkeys::readEvents()
{
    if (!m_connection)
        return;
    Connection& c = *m_connection;
    const uint16_t ignored = XCB_MOD_MASK_LOCK | c.numLockMask;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c.connection)) {
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const uint16_t state = press->state & 0xFF;
            const uint16_t wanted = c.required & ~XCB_MOD_MASK_LOCK;
            if (c.onPressed && c.keycodes.contains(press->detail) && (state & ~ignored) == wanted) {
                // The press started an active grab of the whole keyboard that would last until the key is
                // released; while it lasts, the window with the focus is told it lost it. End it at once,
                // so that a window the handler shows or hides keeps or takes the focus as the user sees it.
                xcb_ungrab_keyboard(c.connection, XCB_CURRENT_TIME);
                xcb_flush(c.connection);
                // The press is the user's latest input: windows activated for it carry its time, so that
                // the window manager does not refuse their activation as older than the user's last action.
                x11::setUserTime(press->time);
                // The handler runs on its own turn of the event loop, never inside this read.
                QTimer::singleShot(0, this, [handler = c.onPressed] { handler(); });
            }
        }
        std::free(event);
    }
}

} // namespace velumo::kit
