/*
 * Watches the system tray's manager selection for the screen that DISPLAY names. The constructor
 * interns its atoms once on the shared connection, and owner() asks the server for the selection's
 * current owner on each call. announcesOwner() recognises the MANAGER message that reports a new
 * owner, after which a caller can ask owner() again.
 */
#include "X11TraySelection.h"

#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QRect>

#include "X11Windows.h"

namespace platform {

namespace {

constexpr char kXcbEventType[] = "xcb_generic_event_t";
constexpr std::uint8_t kSentEventFlag = 0x80;

// The screen number of DISPLAY (":0.1" → 1; 0 when it names none).
int displayScreen() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const std::string text(display);
    const auto colon = text.rfind(':');
    // The dot is searched for only after the last colon, so "host.lan:0" still gives screen 0
    // while ":0.1" gives 1.
    const auto dot = text.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos) return 0;
    return std::atoi(text.c_str() + dot + 1);
}

}  // namespace

X11TraySelection::X11TraySelection() {
    if (xcb_connection_t* connection = x11::connection()) {
        trayAtom_ = x11::atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(displayScreen()));
        managerAtom_ = x11::atom(connection, "MANAGER");
        watched_ = true;
    }
}

std::uint32_t X11TraySelection::owner() const {
    xcb_connection_t* connection = x11::connection();
    if (!connection || trayAtom_ == XCB_ATOM_NONE) return XCB_NONE;
    // A round trip on each call; an error, with no reply, counts as no owner.
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, trayAtom_), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

bool X11TraySelection::isOwned() const { return owner() != XCB_NONE; }

std::optional<QRect> X11TraySelection::ownerPlace() const {
    const xcb_window_t window = owner();
    return window == XCB_NONE ? std::nullopt : x11::viewablePlace(window);
}

bool X11TraySelection::announcesOwner(const QByteArray& eventType, const void* message) const {
    if (eventType != kXcbEventType || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The sent-event bit is masked off, since the MANAGER message is one a client sends rather
    // than one the server makes.
    if ((event->response_type & ~kSentEventFlag) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // A manager selection announces its new owner as MANAGER(time, selection, owner) to the root.
    return client->type == managerAtom_ && client->format == 32 && client->data.data32[1] == trayAtom_;
}

}  // namespace platform
