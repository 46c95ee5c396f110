/*
 * Talks EWMH to the X server over one xcb connection shared by both functions. Each first looks up
 * its atoms by name, a round trip to the server, and then either writes a property and messages
 * for the window manager or reads a selection's owner. If the connection could not be opened, the
 * first does nothing and the second answers false.
 */
#include "kit/windows/x11_window_state_p.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace velumo::kit::x11 {

namespace {

struct Display {
    xcb_connection_t* connection = nullptr;
    int screen = 0; // the default screen's number
};

// A connection of our own to the display Qt uses; opened on first use and kept for the process.
const Display& display()
{
    static const Display shared = [] {
        Display opened;
        opened.connection = xcb_connect(nullptr, &opened.screen);
        // xcb_connect() reports failure through the object it returns, which still has to be
        // disconnected. The null stored instead stays for the process: connecting is not tried
        // again.
        if (xcb_connection_has_error(opened.connection)) {
            xcb_disconnect(opened.connection);
            opened.connection = nullptr;
        }
        return opened;
    }();
    return shared;
}

xcb_connection_t* connection()
{
    return display().connection;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // Interning creates a name the server does not know yet, so XCB_ATOM_NONE means that no reply
    // came. The caller owns the reply, and free() accepts null.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace

void setSticky(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const uint32_t all = 0xFFFFFFFF;
    // Read by the window manager when the window is mapped.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    // A window already mapped is asked through the root window.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = desktop;
    message.data.data32[0] = all;
    message.data.data32[1] = 1;
    // A window manager selects these substructure events on the root window, which is how the
    // message reaches it.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // The message is reused with its window and format unchanged; this type carries an action, up
    // to two states and the kind of sender (1, an ordinary application).
    message.type = state;
    message.data.data32[0] = 1; // _NET_WM_STATE_ADD
    message.data.data32[1] = sticky;
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb queues requests, and no reply is awaited after these, so without the flush they could
    // stay unsent.
    xcb_flush(c);
}

bool compositingManagerRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs (EWMH).
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(display().screen);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

} // namespace velumo::kit::x11
