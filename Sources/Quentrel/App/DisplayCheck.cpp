/*
 * Runs DisplayPlatform's reachability rule with the X11 and Wayland socket checks plugged in, and
 * keeps each connection a check left open so the caller can hold it past Qt's start.
 */
#include "DisplayCheck.h"

#include "Platform/Desktop/Wayland/WaylandDisplayCheck.h"
#include "Platform/Desktop/X11/X11DisplayCheck.h"

namespace quentrel {

DisplayCheck::Result DisplayCheck::reachable(const DisplayPlatform::Environment& environment) {
    using Environment = DisplayPlatform::Environment;
    using Deadline = platform::SocketRoundTrip::Deadline;
    using platform::SocketRoundTrip;
    Result result;
    // Shared by both checks: an open connection is kept whether or not the display answered, and
    // the answer passes through unchanged.
    auto keep = [&result](bool answered, SocketRoundTrip::OpenSocket connection) {
        if (connection.isOpen()) result.connections.push_back(std::move(connection));
        return answered;
    };
    result.reachable = DisplayPlatform::reachable(
        environment,
        {.x11 = [&keep](const Environment& display, Deadline deadline) {
             // Handed to the check by pointer; keep stores it only if the check left it open.
             SocketRoundTrip::OpenSocket connection;
             const bool answered = platform::X11DisplayCheck::answers(display.display, deadline, &connection);
             return keep(answered, std::move(connection));
         },
         .wayland = [&keep](const Environment& display, Deadline deadline) {
             SocketRoundTrip::OpenSocket connection;
             const bool answered = platform::WaylandDisplayCheck::answers(
                 {display.waylandDisplay, display.runtimeDirectory, display.waylandSocket}, deadline, &connection);
             return keep(answered, std::move(connection));
         }});
    return result;
}

}  // namespace quentrel
