#pragma once

#include <vector>

#include "Platform/Foundation/SocketRoundTrip.h"
#include "Quentrel/Support/DisplayPlatform.h"

namespace quentrel {

// The check of both programs before Qt starts: DisplayPlatform's rule, which asks X servers and
// Wayland compositors through the desktop layer's checks (X11DisplayCheck, WaylandDisplayCheck).
struct DisplayCheck {
    struct Result {
        DisplayPlatform::Reachable reachable;
        // The check's connections that the displays accepted, still open: on an X server where
        // the check is the only client, closing its connection before Qt has connected would make
        // the server regenerate under Qt's connection; and their hang-up tells that a display
        // ended meanwhile. Let them go once Qt's platform has started.
        std::vector<platform::SocketRoundTrip::OpenSocket> connections;
    };
    static Result reachable(const DisplayPlatform::Environment& environment);
};

}  // namespace quentrel
