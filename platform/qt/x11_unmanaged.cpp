/*
 * Stops property-change events for the application's windows on an X11 display without a window
 * manager, and asks for them again once a manager appears. shown() collects the windows, and the
 * first of them runs learn(), which fetches the root window and the atoms and decides whether a
 * manager is running. While there is none, the native event filter looks for signs of one, and
 * managerStarted() restores the events. Without an X11 connection no filter is installed and
 * shown() does nothing.
 */
#include "platform/qt/x11_unmanaged.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform::qt {

namespace {

// xcb allocates replies with malloc() and leaves freeing them to the caller.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* x11Connection()
{
    auto* application = qGuiApp;
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_intern_atom_cookie_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    // The 0 has the server create a missing atom, so a manager that starts later gets the same
    // value.
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
}

// Waits for the answer to a request already sent; a failed one gives XCB_ATOM_NONE, which is no
// real atom.
xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// Adds or removes property events from what this connection asks for on the window, which
// asked for `asked`.
void askForPropertyEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t asked, bool ask)
{
    // The server replaces this connection's whole mask for the window, so the new one is built
    // from the old one and the other events stay asked for.
    const std::uint32_t mask = ask ? asked | XCB_EVENT_MASK_PROPERTY_CHANGE
                                   : asked & ~std::uint32_t { XCB_EVENT_MASK_PROPERTY_CHANGE };
    if (mask == asked)
        return;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // xcb only queues the request; without the flush it could wait until something else is sent.
    xcb_flush(connection);
}

void askForPropertyEvents(xcb_connection_t* connection, xcb_window_t window, bool ask)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (attributes)
        askForPropertyEvents(connection, window, attributes->your_event_mask, ask);
}

xcb_window_t x11Window(QWidget& widget)
{
    // Calling winId() on the widget would create a native window; the handle is simply null while
    // there is none.
    const QWindow* handle = widget.windowHandle();
    return handle ? static_cast<xcb_window_t>(handle->winId()) : xcb_window_t { XCB_WINDOW_NONE };
}

} // namespace

X11UnmanagedWindows::X11UnmanagedWindows()
    : m_connection(x11Connection())
{
    if (m_connection)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11UnmanagedWindows::~X11UnmanagedWindows()
{
    if (m_connection)
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
}

void X11UnmanagedWindows::learn(std::uint32_t window)
{
    m_learnt = true;
    // The window's root: the only screen's, else asked (a server of several screens is rare).
    int screen = 0;
    int screens = 0;
    // Counts the screens but keeps the first one's root, which is the answer if there is only one.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_root = screens++ == 0 ? it.data->root : m_root;
    if (screens != 1) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return;
        // The selection's name carries the screen's number, so the root's position among the
        // screens is counted: a window on the second one gives WM_S1.
        m_root = tree->root;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem && it.data->root != m_root;
             xcb_screen_next(&it))
            ++screen;
    }
    // All asked at once: one wait for the server as the first window shows.
    const xcb_intern_atom_cookie_t wmCheck = internAtom(m_connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_intern_atom_cookie_t manager = internAtom(m_connection, "MANAGER");
    const xcb_intern_atom_cookie_t selection = internAtom(m_connection, "WM_S" + std::to_string(screen));
    const xcb_get_window_attributes_cookie_t rootCookie = xcb_get_window_attributes(m_connection, m_root);
    const xcb_get_window_attributes_cookie_t windowCookie = xcb_get_window_attributes(m_connection, window);
    m_wmCheck = atomOf(m_connection, wmCheck);
    m_manager = atomOf(m_connection, manager);
    m_wmSelection = atomOf(m_connection, selection);
    // If either reply fails, a manager is assumed and the window's events stay as they are.
    const Reply<xcb_get_window_attributes_reply_t> root(xcb_get_window_attributes_reply(m_connection, rootCookie, nullptr));
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, windowCookie, nullptr));
    // A window manager is the client that redirects the root window's children.
    m_managed = !root || !attributes || (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    // The mask came with the replies above, so no further wait for the server is needed.
    if (!m_managed)
        askForPropertyEvents(m_connection, window, attributes->your_event_mask, false);
}

void X11UnmanagedWindows::shown(QWidget& window)
{
    if (!m_connection)
        return;
    const xcb_window_t id = x11Window(window);
    if (id == XCB_WINDOW_NONE)
        return;
    bool watched = false;
    for (const QPointer<QWidget>& w : m_windows)
        watched = watched || w == &window;
    // A window shown again is listed once; managerStarted() goes through this list.
    if (!watched)
        m_windows.emplace_back(&window);
    if (!m_learnt)
        learn(id);
    else if (!m_managed)
        askForPropertyEvents(m_connection, id, false);
}

void X11UnmanagedWindows::managerStarted()
{
    if (m_managed)
        return;
    // Final: learn() runs only once and nothing else clears this, so a manager that ends later is
    // not noticed.
    m_managed = true;
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            if (const xcb_window_t id = x11Window(*window); id != XCB_WINDOW_NONE)
                askForPropertyEvents(m_connection, id, true);
}

bool X11UnmanagedWindows::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Once a manager is known, every event passes straight through.
    if (m_managed || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client with SendEvent, as a manager's announcement
    // is: 161 & 0x7F = 33, a client message.
    switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        // An EWMH window manager names its check window on the root.
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Deleting the property also sends this event, so only a new value counts.
        if (property->window == m_root && property->atom == m_wmCheck && property->state == XCB_PROPERTY_NEW_VALUE)
            managerStarted();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        // An ICCCM window manager announces that it took the screen's WM_S selection.
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The second value names the selection taken. Owners of other selections, such as a system
        // tray, announce themselves with MANAGER too and must not match.
        if (client->window == m_root && client->type == m_manager && client->format == 32
            && client->data.data32[1] == m_wmSelection)
            managerStarted();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        // A manager that draws frames moves a window into one of its own, so a parent other than
        // the root gives it away.
        if (reparent->parent != m_root)
            managerStarted();
        break;
    }
    default:
        break;
    }
    // The events are only watched; returning true would keep them from Qt.
    return false;
}

} // namespace platform::qt
