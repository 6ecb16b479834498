#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

#include "Platform/Log/Logger.h"

namespace quentrel {

// One agent per person's data, whatever session bus each start is on (ApplicationInstance keeps
// one per bus): the agent holds an exclusive lock (flock) on "agent.lock" beside its JSON files,
// which the kernel lets go with the process however it ends, so a lock is never left stale; the
// file names the holder's process id. The holder listens on the socket "agent.socket" beside it,
// in the person's own folder, where no other user can take its name; there a later start asks it
// to hand over or to activate, as AgentHandOver tells: a start with a display asks "hand-over", a
// holder without one answers "yes", the start confirms while it still waits, and the holder quits
// as it does on quit; the start takes the lock once the files are written.
class AgentDataLock final : public QObject {
public:
    static constexpr std::string_view lockFileName = "agent.lock";
    static constexpr std::string_view socketFileName = "agent.socket";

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

    // Takes the lock in `folder`, which it makes when missing (none: there is no data to guard,
    // the start is primary), or asks its holder to hand over (when `hasDisplay`) or to activate.
    // `activate` runs on the main thread for every activation the holder is asked for later,
    // `quit` when it has no display and a start confirms a hand-over. A lock that cannot be had,
    // and a socket the holder cannot listen on, are said once in `log`.
    static Claim claim(const std::optional<std::filesystem::path>& folder, bool hasDisplay,
                       std::function<void()> activate, std::function<void()> quit, const platform::Logger& log);

    ~AgentDataLock() override;

private:
    AgentDataLock(int folder, int lockDescriptor, int listener, bool hasDisplay, std::function<void()> activate,
                  std::function<void()> quit);
    void accept();
    void read(std::uint64_t request);
    void close(std::uint64_t request);

    int folder_;  // the folder, opened as a path
    int lock_;
    int listener_;
    bool hasDisplay_;
    bool quitting_ = false;
    std::function<void()> activate_;
    std::function<void()> quit_;
    struct Request;
    std::vector<std::unique_ptr<Request>> requests_;
    std::uint64_t nextRequest_ = 0;
};

}  // namespace quentrel
