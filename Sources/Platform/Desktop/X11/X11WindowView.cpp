#include "X11WindowView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QWindow>

#include "X11Windows.h"

namespace platform {

namespace {

constexpr char kXcbEventType[] = "xcb_generic_event_t";
constexpr std::uint8_t kSentEventFlag = 0x80;
// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// More atoms than any window's state holds.
constexpr std::uint32_t kPropertyUnits = 64;

xcb_get_property_cookie_t ask(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    return xcb_get_property(x, 0, window, name, type, 0, kPropertyUnits);
}

// The 32-bit values of a property (atoms, numbers); none when the window or property is missing.
std::vector<std::uint32_t> values(xcb_connection_t* x, xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, nullptr);
    std::vector<std::uint32_t> read;
    if (reply && reply->format == 32) {
        read.resize(static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t));
        if (!read.empty()) std::memcpy(read.data(), xcb_get_property_value(reply), read.size() * sizeof(std::uint32_t));
    }
    std::free(reply);
    return read;
}

// The X window of a Qt window that has one; none before Qt has made it (winId() would make it).
std::optional<xcb_window_t> xWindow(const QWindow& window) {
    if (!window.handle()) return std::nullopt;
    return static_cast<xcb_window_t>(window.winId());
}

}  // namespace

X11WindowView::X11WindowView() {
    xcb_connection_t* x = x11::connection();
    if (!x) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    state_ = x11::atom(x, "_NET_WM_STATE");
    hidden_ = x11::atom(x, "_NET_WM_STATE_HIDDEN");
    desktop_ = x11::atom(x, "_NET_WM_DESKTOP");
    currentDesktop_ = x11::atom(x, "_NET_CURRENT_DESKTOP");
    watched_ = true;
}

bool X11WindowView::keptOutOfView(const QWindow& window) const {
    xcb_connection_t* x = x11::connection();
    const std::optional<xcb_window_t> id = xWindow(window);
    if (!watched_ || !x || !id) return false;
    const auto stateAsked = ask(x, *id, state_, XCB_ATOM_ATOM);
    const auto desktopAsked = ask(x, *id, desktop_, XCB_ATOM_CARDINAL);
    const auto currentAsked = ask(x, root_, currentDesktop_, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> states = values(x, stateAsked);
    const std::vector<std::uint32_t> desktop = values(x, desktopAsked);
    const std::vector<std::uint32_t> current = values(x, currentAsked);
    if (std::find(states.begin(), states.end(), hidden_) != states.end()) return true;
    return !desktop.empty() && !current.empty() && desktop.front() != kAllDesktops && desktop.front() != current.front();
}

bool X11WindowView::announcesChange(const QByteArray& eventType, const void* message, const QWindow& window) const {
    if (!watched_ || eventType != kXcbEventType || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~kSentEventFlag) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == root_) return change->atom == currentDesktop_;
    return change->window == xWindow(window) && (change->atom == state_ || change->atom == desktop_);
}

}  // namespace platform
