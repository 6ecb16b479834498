#include "ConnectionLoss.h"

#include <X11/ICE/ICElib.h>
#include <X11/Xlib.h>
#include <glib.h>

#include <string_view>

namespace platform {

namespace {

void (*lostConnection)() = nullptr;
XIOErrorHandler previousXlibHandler = nullptr;
IceIOErrorHandler previousIceHandler = nullptr;

int xlibConnectionLost(Display* display) {
    lostConnection();
    return previousXlibHandler ? previousXlibHandler(display) : 0;
}

void iceConnectionLost(IceConn connection) {
    lostConnection();
    if (previousIceHandler) previousIceHandler(connection);
}

// The starts of what GDK 3's Wayland backend says just before it ends the process: it could not
// read the compositor's events, dispatch them, or flush its requests.
constexpr std::string_view kGdkWaylandEnds[] = {
    "Error reading events from display",
    "Error flushing display",
};
constexpr std::string_view kGdkDispatchEnd = "dispatching to Wayland display";
constexpr std::string_view kGdkDomain = "Gdk";

bool endsGdkWayland(std::string_view message) {
    if (message.find(kGdkDispatchEnd) != std::string_view::npos) return true;
    for (std::string_view start : kGdkWaylandEnds)
        if (message.starts_with(start)) return true;
    return false;
}

// GDK logs both through g_log and as structured messages; both reach the writer.
GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    const GLogWriterOutput written = g_log_writer_default(level, fields, count, data);
    std::string_view domain, message;
    for (gsize i = 0; i < count; ++i) {
        const std::string_view key = fields[i].key;
        // A length of -1 marks a text that ends in NUL.
        if ((key == "GLIB_DOMAIN" || key == "MESSAGE") && fields[i].length < 0 && fields[i].value)
            (key == "MESSAGE" ? message : domain) = static_cast<const char*>(fields[i].value);
    }
    if (domain == kGdkDomain && endsGdkWayland(message)) lostConnection();
    return written;
}

}  // namespace

void interceptConnectionLoss(void (*lost)()) {
    lostConnection = lost;
    previousXlibHandler = XSetIOErrorHandler(xlibConnectionLost);
    previousIceHandler = IceSetIOErrorHandler(iceConnectionLost);
    // GLib takes one writer per process; nothing else in the programs sets one.
    g_log_set_writer_func(writeLog, nullptr, nullptr);
}

}  // namespace platform
