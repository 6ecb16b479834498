#include "AgentDataLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QSocketNotifier>

#include "Platform/Foundation/SocketRoundTrip.h"

namespace quentrel {

namespace {

using Clock = std::chrono::steady_clock;
using platform::SocketRoundTrip;

constexpr char kActivate[] = "activate\n";
constexpr char kHandOver[] = "hand-over\n";
constexpr char kYes[] = "yes\n";
constexpr char kNo[] = "no\n";
// Longer than any request; a peer that sends more is not one of ours.
constexpr std::size_t kMostRequestBytes = 16;
// Starts whose requests are read at once; more wait in the listen queue.
constexpr std::size_t kMostRequests = 8;
constexpr int kListenBacklog = 8;
// How long a start keeps trying to reach a holder that has just taken the lock and does not
// listen yet, and how long it waits for one request's answer.
constexpr auto kReachTime = std::chrono::seconds(2);
constexpr auto kAnswerTime = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(20);
constexpr char kSocketPrefix[] = "local.mirosal.Kavrinet.agent.";

// FNV-1a, 64 bits: the same name for the same file in every build.
std::uint64_t stableHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash ^= std::uint8_t(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The credentials of the process at the other end of a connected Unix socket.
std::optional<ucred> peerOf(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials;
}

// The process id that the lock file names; none while the new holder has not written it yet.
std::optional<pid_t> holderOf(int lock) {
    char text[32] = {};
    const ssize_t n = ::pread(lock, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (pid <= 0 || end == text || *end != '\n') return std::nullopt;
    return pid_t(pid);
}

bool writeHolder(int lock) {
    const std::string text = std::to_string(::getpid()) + "\n";
    return ::ftruncate(lock, 0) == 0 && ::pwrite(lock, text.data(), text.size(), 0) == ssize_t(text.size());
}

int listenOn(const std::string& name) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: after a NUL
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(socket, kListenBacklog) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// A connection to the holder `pid` of the lock, made by it as this user; -1 when none answers.
int connectToHolder(const std::string& name, pid_t pid) {
    const int socket = SocketRoundTrip::connectLocal(name, true, Clock::now() + kAnswerTime);
    if (socket < 0) return -1;
    const std::optional<ucred> peer = peerOf(socket);
    if (peer && peer->uid == ::getuid() && peer->pid == pid) return socket;
    ::close(socket);
    return -1;
}

SocketRoundTrip::Reply yesOrNo(std::string_view bytes) {
    if (bytes == kYes) return SocketRoundTrip::Reply::answered;
    if (std::string_view(kYes).starts_with(bytes)) return SocketRoundTrip::Reply::incomplete;
    return SocketRoundTrip::Reply::wrong;
}

// Whether the holder answered yes to `request`.
bool ask(int socket, std::string_view request) {
    return SocketRoundTrip::answered(socket, request, yesOrNo, Clock::now() + kAnswerTime).isOpen();
}

// The abstract socket name of the holder of the lock file at `lockFile` for user `uid`.
std::string socketName(const std::filesystem::path& lockFile, uid_t uid) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stableHash(lockFile.native())));
    return kSocketPrefix + std::to_string(uid) + "." + hash;
}

}  // namespace

struct AgentDataLock::Request {
    int connection = -1;
    std::string received;
    std::unique_ptr<QSocketNotifier> readable;
};

AgentDataLock::Claim AgentDataLock::claim(const std::optional<std::filesystem::path>& folder, bool hasDisplay,
                                          std::function<void()> activate, std::function<void()> quit) {
    if (!folder) return {};
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(*folder, error) / lockFileName;
    if (error) return {};
    const int lock = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A file that cannot be had guards nothing; the stores find out what they can write.
    if (lock < 0) return {};
    const std::string name = socketName(file, ::getuid());
    const auto handOverEnd = Clock::now() + std::chrono::milliseconds(handOverTimeoutMilliseconds);
    bool askedToHandOver = false;
    std::optional<pid_t> holder;
    while (true) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            if (!writeHolder(lock)) {
                ::close(lock);
                return {};
            }
            const int listener = listenOn(name);
            return {Role::primary,
                    std::unique_ptr<AgentDataLock>(
                        new AgentDataLock(lock, listener, hasDisplay, std::move(activate), std::move(quit))),
                    std::nullopt};
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            ::close(lock);
            return {};
        }
        // A holder that said it makes way is waited for; it lets the lock go once it has finished.
        if (askedToHandOver) {
            if (Clock::now() >= handOverEnd) break;
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        // The holder, once it has written its id and listens (it may have just taken the lock).
        int socket = -1;
        for (const auto reachEnd = Clock::now() + kReachTime; socket < 0 && Clock::now() < reachEnd;) {
            if ((holder = holderOf(lock))) socket = connectToHolder(name, *holder);
            if (socket < 0) std::this_thread::sleep_for(kRetryPause);
        }
        if (socket < 0) break;
        if (hasDisplay) {
            askedToHandOver = ask(socket, kHandOver);
            if (askedToHandOver) continue;
            socket = connectToHolder(name, *holder);
        }
        const bool activated = socket >= 0 && ask(socket, kActivate);
        ::close(lock);
        return {activated ? Role::activated : Role::running, nullptr, holder};
    }
    ::close(lock);
    return {Role::running, nullptr, holder};
}

AgentDataLock::AgentDataLock(int lockDescriptor, int listener, bool hasDisplay, std::function<void()> activate,
                             std::function<void()> quit)
    : lock_(lockDescriptor),
      listener_(listener),
      hasDisplay_(hasDisplay),
      activate_(std::move(activate)),
      quit_(std::move(quit)) {
    if (listener_ < 0) return;  // another process holds the name: later starts cannot reach this one
    auto* listening = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listening, &QSocketNotifier::activated, this, [this] { accept(); });
}

AgentDataLock::~AgentDataLock() {
    for (const auto& request : requests_) ::close(request->connection);
    requests_.clear();
    if (listener_ >= 0) ::close(listener_);
    // Closing the descriptor lets the lock go.
    ::close(lock_);
}

void AgentDataLock::accept() {
    while (true) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const std::optional<ucred> peer = peerOf(connection);
        if (!peer || peer->uid != ::getuid() || requests_.size() >= kMostRequests) {
            ::close(connection);
            continue;
        }
        auto request = std::make_unique<Request>();
        request->connection = connection;
        request->readable = std::make_unique<QSocketNotifier>(connection, QSocketNotifier::Read);
        connect(request->readable.get(), &QSocketNotifier::activated, this, [this, connection] { read(connection); });
        requests_.push_back(std::move(request));
    }
}

void AgentDataLock::read(int connection) {
    const auto at = std::find_if(requests_.begin(), requests_.end(),
                                 [connection](const auto& request) { return request->connection == connection; });
    if (at == requests_.end()) return;
    Request& request = **at;
    char chunk[kMostRequestBytes];
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n > 0) request.received.append(chunk, std::size_t(n));
    const bool complete = request.received == kActivate || request.received == kHandOver;
    if (!complete && n > 0 && request.received.size() < kMostRequestBytes) return;  // more to come
    if (!complete) return close(connection);

    const bool activation = request.received == kActivate;
    const bool makesWay = !activation && !hasDisplay_;
    const std::string_view answer = activation || makesWay ? kYes : kNo;
    [[maybe_unused]] const ssize_t sent = ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(connection);
    if (activation && activate_) activate_();
    if (makesWay && !std::exchange(quitting_, true) && quit_) quit_();
}

void AgentDataLock::close(int connection) {
    std::erase_if(requests_, [connection](auto& request) {
        if (request->connection != connection) return false;
        // Its notifier may be the one that called: it goes on the next turn.
        request->readable->setEnabled(false);
        request->readable.release()->deleteLater();
        ::close(connection);
        return true;
    });
}

}  // namespace quentrel
