#include "AgentDataLock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

#include "AgentHandOver.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/SocketRoundTrip.h"

namespace quentrel {

namespace {

using Clock = std::chrono::steady_clock;
using platform::SocketRoundTrip;

constexpr char kActivate[] = "activate\n";
constexpr char kHandOver[] = "hand-over\n";
constexpr char kConfirm[] = "confirm\n";  // after "yes" to a hand-over: the start still waits
constexpr char kYes[] = "yes\n";
constexpr char kNo[] = "no\n";
// Longer than any request; a peer that sends more is not one of ours.
constexpr std::size_t kMostRequestBytes = 16;
// Starts whose requests are read at once; a start beyond them takes the place of the oldest.
constexpr std::size_t kMostRequests = 8;
constexpr int kListenBacklog = 8;
// How long a start keeps trying to reach a holder that has just taken the lock and does not
// listen yet, and how long a request and each answer may take.
constexpr auto kReachTime = std::chrono::seconds(2);
constexpr auto kAnswerTime = std::chrono::milliseconds(AgentHandOver::answerMilliseconds);
constexpr auto kRetryPause = std::chrono::milliseconds(20);

std::string errorText(int error) { return std::generic_category().message(error); }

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

// The path by which to bind or reach the socket in the folder `path`, opened as `folder`: through
// the open folder where the whole path does not fit in a socket address.
std::string socketPath(const std::filesystem::path& path, int folder) {
    std::string whole = (path / AgentDataLock::socketFileName).native();
    if (whole.size() < sizeof sockaddr_un::sun_path) return whole;
    return "/proc/self/fd/" + std::to_string(folder) + "/" + std::string(AgentDataLock::socketFileName);
}

// A listening socket at `path`, after the one a holder that crashed left there; -1 with errno.
int listenAt(int folder, const std::string& path) {
    struct stat left {};
    if (::fstatat(folder, std::string(AgentDataLock::socketFileName).c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(left.st_mode))
        ::unlinkat(folder, std::string(AgentDataLock::socketFileName).c_str(), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return -1;
    // The file takes the socket's mode: for this user alone, whatever the folder's.
    if (::fchmod(socket, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, kListenBacklog) != 0) {
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

// A connection to the holder `pid` of the lock, made by it as this user; -1 when none answers.
int connectToHolder(const std::string& path, pid_t pid) {
    const int socket = SocketRoundTrip::connectLocal(path, false, Clock::now() + kAnswerTime);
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

// The connection, still open, when the holder answered yes to `request`.
SocketRoundTrip::OpenSocket ask(int socket, std::string_view request) {
    return SocketRoundTrip::answered(socket, request, yesOrNo, Clock::now() + kAnswerTime);
}

// Whether the peer of `connection` has not closed it.
bool stillConnected(int connection) {
    pollfd entry{connection, POLLRDHUP, 0};
    while (::poll(&entry, 1, 0) < 0)
        if (errno != EINTR) return false;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

}  // namespace

struct AgentDataLock::Request {
    std::uint64_t id = 0;
    int connection = -1;
    std::string received;
    bool agreed = false;  // answered yes to a hand-over, and waits for the start's confirmation
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QTimer> expiry;  // the request, and the confirmation, within the answer time
};

AgentDataLock::Claim AgentDataLock::claim(const std::optional<std::filesystem::path>& folder, bool hasDisplay,
                                          std::function<void()> activate, std::function<void()> quit,
                                          const platform::Logger& log) {
    if (!folder) return {};
    // A lock that cannot be had guards nothing; the stores find out what they can write.
    const auto unguarded = [&](const std::string& what, int error) -> Claim {
        log.error(what + " (" + errorText(error) + "): another agent may observe this person's data at the same time");
        return {};
    };
    if (const std::error_code error = platform::FileManager::createDirectories(*folder))
        return unguarded("The agent's data folder " + folder->string() + " cannot be made", error.value());
    const int directory = ::open(folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return unguarded("The agent's data folder " + folder->string() + " cannot be opened", errno);
    const std::filesystem::path file = *folder / lockFileName;
    const int lock =
        ::openat(directory, std::string(lockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        const int error = errno;
        ::close(directory);
        return unguarded(file.string() + " cannot be opened", error);
    }
    const std::string path = socketPath(*folder, directory);
    auto handOverEnd = Clock::now();
    // The connection on which this start confirmed a hand-over: the holder makes way only while
    // it is open.
    SocketRoundTrip::OpenSocket confirmed;
    std::optional<pid_t> holder;
    while (true) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            if (!writeHolder(lock))
                log.error(file.string() + " cannot name this agent (" + errorText(errno) +
                          "): a later start cannot ask it to hand over or to activate");
            const int listener = listenAt(directory, path);
            if (listener < 0)
                log.error("The agent cannot listen on " + (*folder / socketFileName).string() + " (" +
                          errorText(errno) + "): a later start cannot ask it to hand over or to activate");
            return {Role::primary,
                    std::unique_ptr<AgentDataLock>(
                        new AgentDataLock(directory, lock, listener, hasDisplay, std::move(activate), std::move(quit))),
                    std::nullopt};
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            ::close(lock);
            ::close(directory);
            return unguarded(file.string() + " cannot be locked", error);
        }
        // A holder that said it makes way is waited for; it lets the lock go once it has finished.
        if (confirmed.isOpen()) {
            if (Clock::now() >= handOverEnd) break;
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        // The holder, once it has written its id and listens (it may have just taken the lock).
        int socket = -1;
        for (const auto reachEnd = Clock::now() + kReachTime; socket < 0 && Clock::now() < reachEnd;) {
            if ((holder = holderOf(lock))) socket = connectToHolder(path, *holder);
            if (socket < 0) std::this_thread::sleep_for(kRetryPause);
        }
        if (socket < 0) break;
        if (AgentHandOver::startAsks(hasDisplay)) {
            confirmed = ask(socket, kHandOver);
            if (confirmed.isOpen()) {
                // Sent at once, within the wait: an older holder has closed the connection already,
                // having made way on the request itself.
                [[maybe_unused]] const ssize_t sent = ::send(confirmed.descriptor(), kConfirm, sizeof kConfirm - 1,
                                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                handOverEnd = Clock::now() + std::chrono::milliseconds(AgentHandOver::timeoutMilliseconds);
                continue;
            }
            socket = connectToHolder(path, *holder);
        }
        const bool activated = socket >= 0 && ask(socket, kActivate).isOpen();
        ::close(lock);
        ::close(directory);
        return {activated ? Role::activated : Role::running, nullptr, holder};
    }
    ::close(lock);
    ::close(directory);
    return {Role::running, nullptr, holder};
}

AgentDataLock::AgentDataLock(int folder, int lockDescriptor, int listener, bool hasDisplay,
                             std::function<void()> activate, std::function<void()> quit)
    : folder_(folder),
      lock_(lockDescriptor),
      listener_(listener),
      hasDisplay_(hasDisplay),
      activate_(std::move(activate)),
      quit_(std::move(quit)) {
    if (listener_ < 0) return;  // later starts cannot reach this one
    auto* listening = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listening, &QSocketNotifier::activated, this, [this] { accept(); });
}

AgentDataLock::~AgentDataLock() {
    for (const auto& request : requests_) ::close(request->connection);
    requests_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
        // While the lock is still held: the next holder's socket would have the same name.
        ::unlinkat(folder_, std::string(socketFileName).c_str(), 0);
    }
    // Closing the descriptor lets the lock go.
    ::close(lock_);
    ::close(folder_);
}

void AgentDataLock::accept() {
    while (true) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const std::optional<ucred> peer = peerOf(connection);
        if (!peer || peer->uid != ::getuid()) {
            ::close(connection);
            continue;
        }
        // Connections that say nothing do not keep a start out.
        if (requests_.size() >= kMostRequests) close(requests_.front()->id);
        auto request = std::make_unique<Request>();
        const std::uint64_t id = request->id = nextRequest_++;
        request->connection = connection;
        request->readable = std::make_unique<QSocketNotifier>(connection, QSocketNotifier::Read);
        connect(request->readable.get(), &QSocketNotifier::activated, this, [this, id] { read(id); });
        request->expiry = std::make_unique<QTimer>();
        request->expiry->setSingleShot(true);
        connect(request->expiry.get(), &QTimer::timeout, this, [this, id] { close(id); });
        request->expiry->start(kAnswerTime);
        requests_.push_back(std::move(request));
    }
}

void AgentDataLock::read(std::uint64_t id) {
    const auto at = std::find_if(requests_.begin(), requests_.end(), [id](const auto& r) { return r->id == id; });
    if (at == requests_.end()) return;
    Request& request = **at;
    char chunk[kMostRequestBytes];
    const ssize_t n = ::recv(request.connection, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // A start that has gone has given up: a hand-over it did not confirm is off.
    if (n <= 0) return close(id);
    request.received.append(chunk, std::size_t(n));
    const auto answer = [&request](std::string_view text) {
        return ::send(request.connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(text.size());
    };

    if (!request.agreed && request.received == kActivate) {
        answer(kYes);
        close(id);
        if (activate_) activate_();
    } else if (!request.agreed && request.received == kHandOver) {
        if (!AgentHandOver::makesWay(hasDisplay_)) answer(kNo);
        if (!AgentHandOver::makesWay(hasDisplay_) || !answer(kYes)) return close(id);
        request.agreed = true;
        request.received.clear();
        request.expiry->start(kAnswerTime);
    } else if (request.agreed && request.received == kConfirm) {
        // The start waits for the lock as long as it keeps the connection.
        const bool waits = stillConnected(request.connection);
        close(id);
        if (waits && !std::exchange(quitting_, true) && quit_) quit_();
    } else {
        const bool partial = request.agreed ? std::string_view(kConfirm).starts_with(request.received)
                                            : std::string_view(kActivate).starts_with(request.received) ||
                                                  std::string_view(kHandOver).starts_with(request.received);
        if (!partial) close(id);  // not one of ours
    }
}

void AgentDataLock::close(std::uint64_t id) {
    std::erase_if(requests_, [id](auto& request) {
        if (request->id != id) return false;
        // Its notifier or its timer may be the one that called: they go on the next turn.
        request->readable->setEnabled(false);
        request->readable.release()->deleteLater();
        request->expiry->stop();
        request->expiry.release()->deleteLater();
        ::close(request->connection);
        return true;
    });
}

}  // namespace quentrel
