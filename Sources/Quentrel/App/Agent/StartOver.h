#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quentrel {

// The start that begins anew. A display that ends while Qt's platform starts on it takes the
// process with it: Xlib ends it from inside Qt's XOpenDisplay, Qt's platforms after their warning,
// and Qt's xcb platform crashes on the answers it no longer gets (QXcbScreen, as it reads the
// screens). The start then begins anew in this process (execve of its own program, with the
// arguments and the environment it got, and a mark), as follows:
// - when a connection of the display check that the server had accepted has hung up (the display
//   ended), the launch's first start begins anew once: it finds the display again, or finds none
//   and says so in its line;
// - else, or in the start that began anew, Qt's platform lost its connection with the display still
//   there, or the display ended a second time: the start begins without a display, which observes
//   and says so in its line, with what Qt said of the loss. It never tries the display.
// A crash while no such connection has hung up is not a display's end and takes its course.
//
// Everything the new start needs is made before the start is armed: a crash leaves only calls
// that are safe in a signal handler.
class StartOver {
public:
    // What a start of the agent is within its launch.
    enum class Kind { first, again, withoutDisplay };

    // This process's start, as it got it: its kind, from the mark of the start before it, which it
    // takes out of the environment (so that the UI app and whatever else it starts never see it);
    // the environment without the mark; and what Qt said of the connection it lost, for a start
    // without a display. Before any thread starts: it changes the environment.
    struct Launch {
        Kind kind = Kind::first;
        std::vector<std::string> environment;
        std::string lost;
        static Launch current();
    };

    // From arm() to disarm(), the construction of Qt's platform: the end of the display's
    // connection there, or a crash while one of `displays` (the check's connections that their
    // servers accepted) has hung up, begins the start anew. `argc` and `argv` as main() got them.
    static void arm(int argc, char** argv, Launch launch, std::vector<int> displays);
    static void disarm();
    // Qt said, while it started, that its display's connection broke (its own words).
    static void connectionBroke(std::string_view said);
};

}  // namespace quentrel
