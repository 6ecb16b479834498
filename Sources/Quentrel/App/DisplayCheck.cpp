#include "DisplayCheck.h"

#include "Platform/Desktop/Wayland/WaylandDisplayCheck.h"
#include "Platform/Desktop/X11/X11DisplayCheck.h"

namespace quentrel {

DisplayCheck::Result DisplayCheck::reachable(const DisplayPlatform::Environment& environment) {
    using Environment = DisplayPlatform::Environment;
    using Deadline = platform::SocketRoundTrip::Deadline;
    Result result;
    result.reachable = DisplayPlatform::reachable(
        environment,
        {.x11 = [&result](const Environment& display, Deadline deadline) {
             result.x11Connection = platform::X11DisplayCheck::connection(display.display, deadline);
             return result.x11Connection.isOpen();
         },
         .wayland = [](const Environment& display, Deadline deadline) {
             return platform::WaylandDisplayCheck::answers(
                 {display.waylandDisplay, display.runtimeDirectory, display.waylandSocket}, deadline);
         }});
    return result;
}

}  // namespace quentrel
