/*
 * Answers, over Qt's xcb connection, whether the window manager keeps a Qt window out of view and
 * whether a native event may change that answer. The constructor records the root and interns the
 * atoms. Until it has done so, both queries return false. announcesChange passes only the property
 * changes that keptOutOfView reads, so a caller can ask again just when its answer may differ.
 */
#include "X11WindowView.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QWindow>

#include "X11Property.h"
#include "X11Windows.h"

namespace platform {

namespace {

constexpr char kXcbEventType[] = "xcb_generic_event_t";
// The top bit of response_type marks an event another client sent; masking it lets a sent
// PropertyNotify match as well.
constexpr std::uint8_t kSentEventFlag = 0x80;
// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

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
    // All three requests go out before any reply is read, so the answers share one round trip.
    const auto stateAsked = x11::askProperty(x, *id, state_, XCB_ATOM_ATOM);
    const auto desktopAsked = x11::askProperty(x, *id, desktop_, XCB_ATOM_CARDINAL);
    const auto currentAsked = x11::askProperty(x, root_, currentDesktop_, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> states = x11::propertyItems(x, stateAsked);
    const std::vector<std::uint32_t> desktop = x11::propertyItems(x, desktopAsked);
    const std::vector<std::uint32_t> current = x11::propertyItems(x, currentAsked);
    // Hidden counts as out of view whatever the workspace.
    if (std::find(states.begin(), states.end(), hidden_) != states.end()) return true;
    // A missing property counts as in view. Desktop 0xFFFFFFFF is in view on any workspace, while
    // desktop 2 with current 1 is out.
    return !desktop.empty() && !current.empty() && desktop.front() != kAllDesktops && desktop.front() != current.front();
}

bool X11WindowView::announcesChange(const QByteArray& eventType, const void* message, const QWindow& window) const {
    if (!watched_ || eventType != kXcbEventType || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~kSentEventFlag) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    // On the root only the current workspace matters, and returning here keeps a root event from
    // reaching the window test.
    if (change->window == root_) return change->atom == currentDesktop_;
    // Before Qt has made the window, xWindow is empty, and the comparison is false for any id.
    return change->window == xWindow(window) && (change->atom == state_ || change->atom == desktop_);
}

}  // namespace platform
