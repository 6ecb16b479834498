#pragma once

#include "Platform/Foundation/SocketRoundTrip.h"
#include "Quentrel/Support/DisplayPlatform.h"

namespace quentrel {

// The check of both programs before Qt starts: DisplayPlatform's rule, which asks X servers and
// Wayland compositors through the desktop layer's checks (X11DisplayCheck, WaylandDisplayCheck).
struct DisplayCheck {
    struct Result {
        DisplayPlatform::Reachable reachable;
        // The check's connection to the X server that answered, still open: on a server where it
        // is the only client, closing it before Qt has connected would make the server regenerate
        // under Qt's connection. Let it go once Qt's platform has started.
        platform::SocketRoundTrip::OpenSocket x11Connection;
    };
    static Result reachable(const DisplayPlatform::Environment& environment);
};

}  // namespace quentrel
