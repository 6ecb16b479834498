#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

namespace quentrel {

// One agent per person's data, whatever session bus each start is on (ApplicationInstance keeps
// one per bus): the agent holds an exclusive lock (flock) on "agent.lock" beside its JSON files,
// which the kernel lets go with the process however it ends, so a lock is never left stale; the
// file names the holder's process id. The holder listens on a socket named after that file, on
// which a later start asks it, as ApplicationInstance does on one bus, to hand over (the start
// has a display and the holder has none: the holder quits as it does on quit, and the start takes
// the lock once the files are written) or to activate.
class AgentDataLock final : public QObject {
public:
    static constexpr std::string_view lockFileName = "agent.lock";
    // The holder's whole quit: its stores written, its inventory stopped.
    static constexpr int handOverTimeoutMilliseconds = 20000;

    enum class Role {
        primary,    // this process runs the agent (it holds the lock, or there is no data to guard)
        activated,  // the holder was asked to activate
        running,    // the holder could not be reached, or did not make way in time
    };
    struct Claim {
        Role role = Role::primary;
        // The lock, for the primary that holds it; releasing it lets the next start in.
        std::unique_ptr<AgentDataLock> lock;
        // The holder's process id, when another process holds the lock.
        std::optional<pid_t> holder;
    };

    // Takes the lock in `folder` (none: there is no data to guard, the start is primary), or asks
    // its holder to hand over (when `hasDisplay`) or to activate. `activate` runs on the main thread
    // for every activation the holder is asked for later, `quit` when it has no display and a start
    // asks it to hand over.
    static Claim claim(const std::optional<std::filesystem::path>& folder, bool hasDisplay,
                       std::function<void()> activate, std::function<void()> quit);

    ~AgentDataLock() override;

private:
    AgentDataLock(int lockDescriptor, int listener, bool hasDisplay, std::function<void()> activate,
                  std::function<void()> quit);
    void accept();
    void read(int connection);
    void close(int connection);

    int lock_;
    int listener_;
    bool hasDisplay_;
    bool quitting_ = false;
    std::function<void()> activate_;
    std::function<void()> quit_;
    struct Request;
    std::vector<std::unique_ptr<Request>> requests_;
};

}  // namespace quentrel
