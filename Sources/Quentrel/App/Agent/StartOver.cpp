#include "StartOver.h"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "Platform/Desktop/ConnectionLoss.h"

extern char** environ;

namespace quentrel {

namespace {

// The mark that a start gives the one it begins: "again", or "lost" with ":" and what Qt said.
constexpr char kMark[] = "KAVRINET_START_OVER";
constexpr std::string_view kAgain = "again";
constexpr std::string_view kLost = "lost";
// How long the mark may be, what Qt said included (the line shortens it further).
constexpr std::size_t kMostMarkBytes = 512;
// The program's own image: what begins anew when its file cannot be executed by its path.
constexpr char kOwnImage[] = "/proc/self/exe";

struct Prepared {
    // The program's resolved path: the kernel names the new start after its last part, as it named
    // this one (after /proc/self/exe the agent would be called "exe").
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;  // its entry before the last (null) one is the mark
    std::vector<int> displays;
    bool first = true;
    std::string again;             // the mark of a display that ended
    std::string xlibLost;          // what Xlib would have said as it ended the process
    char lost[kMostMarkBytes]{};   // the mark of a lost connection, written as it is lost
    enum State { disarmed, armed, beginning };
    std::atomic<State> state = disarmed;
};

Prepared& prepared() {
    static Prepared start;
    return start;
}

// The signals of a crash, with what was in place before the start armed them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousCrashActions[std::size(kCrashSignals)];

// Whether a connection that a display had accepted has hung up: the display has ended.
bool aDisplayHungUp() {
    for (const int display : prepared().displays) {
        pollfd connection{display, POLLRDHUP, 0};
        if (::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) return true;
    }
    return false;
}

// Safe in a signal handler.
char* lostMark(std::string_view said) {
    char* mark = prepared().lost;
    std::size_t size = 0;
    for (const std::string_view part : {std::string_view(kMark), std::string_view("="), kLost,
                                        said.empty() ? std::string_view() : std::string_view(":"), said}) {
        const std::size_t n = std::min(part.size(), kMostMarkBytes - 1 - size);
        std::memcpy(mark + size, part.data(), n);
        size += n;
    }
    mark[size] = '\0';
    return mark;
}

// Safe in a signal handler; returns only when the start does not begin anew. Another thread that
// meets the end meanwhile (Qt's Wayland platform meets it on two) waits for the new start, so that
// its library does not end the process first.
void beginAnew(std::string_view said) {
    Prepared& start = prepared();
    Prepared::State state = Prepared::armed;
    if (!start.state.compare_exchange_strong(state, Prepared::beginning)) {
        const timespec moment{0, 10'000'000};
        while (start.state == Prepared::beginning) ::nanosleep(&moment, nullptr);
        return;
    }
    start.envp[start.envp.size() - 2] = start.first && aDisplayHungUp() ? start.again.data() : lostMark(said);
    sigset_t crashes;
    ::sigemptyset(&crashes);
    for (const int signal : kCrashSignals) ::sigaddset(&crashes, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
    ::execve(start.program.c_str(), start.argv.data(), start.envp.data());
    ::execve(kOwnImage, start.argv.data(), start.envp.data());
    // Else what would have happened goes on.
    start.state = Prepared::disarmed;
}

// SA_RESETHAND: when the start does not begin anew, the crash takes its course as before.
void crashedDuringTheStart(int) {
    if (aDisplayHungUp()) beginAnew({});
}

void xlibConnectionLost() { beginAnew(prepared().xlibLost); }

}  // namespace

StartOver::Launch StartOver::Launch::current() {
    Launch launch;
    const std::string prefix = std::string(kMark) + "=";
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (!entry.starts_with(prefix)) {
            launch.environment.emplace_back(entry);
            continue;
        }
        const std::string_view value = entry.substr(prefix.size());
        if (value == kAgain) launch.kind = Kind::again;
        if (value.starts_with(kLost) && (value.size() == kLost.size() || value[kLost.size()] == ':')) {
            launch.kind = Kind::withoutDisplay;
            launch.lost = value.substr(std::min(value.size(), kLost.size() + 1));
        }
    }
    ::unsetenv(kMark);
    return launch;
}

void StartOver::arm(int argc, char** argv, Launch launch, std::vector<int> displays) {
    if (launch.kind == Kind::withoutDisplay) return;
    Prepared& start = prepared();
    char program[PATH_MAX];
    const ssize_t length = ::readlink(kOwnImage, program, sizeof program);
    start.program = length > 0 && std::size_t(length) < sizeof program ? std::string(program, std::size_t(length))
                                                                       : std::string(kOwnImage);
    start.arguments.assign(argv, argv + argc);
    start.environment = std::move(launch.environment);
    start.argv.clear();
    start.envp.clear();
    for (std::string& argument : start.arguments) start.argv.push_back(argument.data());
    for (std::string& variable : start.environment) start.envp.push_back(variable.data());
    start.argv.push_back(nullptr);
    start.envp.push_back(nullptr);  // the mark's place
    start.envp.push_back(nullptr);
    start.displays = std::move(displays);
    start.first = launch.kind == Kind::first;
    start.again = std::string(kMark) + "=" + std::string(kAgain);
    const char* display = std::getenv("DISPLAY");
    start.xlibLost = "X connection to " + std::string(display ? display : "") + " broken";

    struct sigaction action {};
    action.sa_handler = crashedDuringTheStart;
    action.sa_flags = int(SA_RESETHAND | SA_NODEFER);
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &action, &previousCrashActions[i]);
    platform::interceptXlibConnectionLoss(xlibConnectionLost);
    start.state = Prepared::armed;
}

void StartOver::disarm() {
    Prepared& start = prepared();
    Prepared::State state = Prepared::armed;
    if (!start.state.compare_exchange_strong(state, Prepared::disarmed)) return;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &previousCrashActions[i], nullptr);
    start.displays.clear();
}

void StartOver::connectionBroke(std::string_view said) { beginAnew(said); }

}  // namespace quentrel
