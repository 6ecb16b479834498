/*
 * Opens non-blocking stream sockets, over Unix or TCP, and runs one request and its answer on
 * them, all within a single steady-clock deadline. connectTo creates the socket and, for a connect
 * still in progress, waits on poll. ready repeats poll after signal interruptions with whatever
 * time is left. ask sends the whole request, then reads in chunks, and after each chunk passes
 * everything received so far to the reply reader until it decides. The socket passes to the caller
 * only on an answered reply; answered wraps ask.
 */
#include "SocketRoundTrip.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// More than any server sends in answer to a first request: an answer this long is not one.
constexpr std::size_t kMostReplyBytes = 64 * 1024;

// Clamped to 0..INT_MAX for poll, so a passed deadline gives 0 and poll returns at once.
int remainingMilliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

// Waits until `socket` is ready for `events`, or the deadline has passed.
bool ready(int socket, short events, Clock::time_point deadline) {
    while (true) {
        pollfd entry{socket, events, 0};
        const int n = ::poll(&entry, 1, remainingMilliseconds(deadline));
        // A wake with only POLLERR or POLLHUP set, and not the asked events, counts as not ready.
        if (n > 0) return (entry.revents & events) != 0;
        // Timeout or a real error gives false; EINTR polls again with the time then left.
        if (n == 0 || errno != EINTR) return false;
    }
}

int connectTo(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return -1;
    if (::connect(socket, address, length) == 0) return socket;
    int error = errno;
    // EINPROGRESS means the connect is still under way: writability marks its end, and SO_ERROR
    // tells whether it succeeded.
    if (error == EINPROGRESS && ready(socket, POLLOUT, deadline)) {
        socklen_t size = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return socket;
    }
    ::close(socket);
    return -1;
}

}  // namespace

int SocketRoundTrip::connectLocal(const std::string& path, bool abstract, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte, so the path is copied one byte in.
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // For example, abstract "x" counts 1 + 1 bytes after sun_path's offset, while a file path "x"
    // counts its closing NUL, which the zeroed address already holds.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connectTo(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

int SocketRoundTrip::connectTcp(const std::string& host, int port, Deadline deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int socket = -1;
    // Addresses are tried in order and all share one deadline, so a slow first address leaves less
    // time for the rest.
    for (const addrinfo* at = found; at && socket < 0; at = at->ai_next)
        socket = connectTo(at->ai_family, at->ai_addr, at->ai_addrlen, deadline);
    ::freeaddrinfo(found);
    return socket;
}

SocketRoundTrip::OpenSocket& SocketRoundTrip::OpenSocket::operator=(OpenSocket&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

SocketRoundTrip::OpenSocket::~OpenSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

SocketRoundTrip::OpenSocket SocketRoundTrip::answered(int socket, std::string_view request, ReplyReader reply,
                                                      Deadline deadline) {
    OpenSocket kept;
    ask(socket, request, reply, deadline, &kept);
    return kept;
}

SocketRoundTrip::Reply SocketRoundTrip::ask(int socket, std::string_view request, ReplyReader reply, Deadline deadline,
                                            OpenSocket* kept) {
    // The socket is closed on return unless it is moved into `kept`.
    OpenSocket connection(socket);
    Reply answer = Reply::incomplete;
    // A partial send trims the view, and EAGAIN or EINTR polls again. Another error or the
    // deadline leaves bytes unsent, and then the read loop is skipped.
    while (!request.empty() && ready(socket, POLLOUT, deadline)) {
        const ssize_t sent = ::send(socket, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EINTR && errno != EAGAIN) break;
        if (sent > 0) request.remove_prefix(std::size_t(sent));
    }
    std::string received;
    // The reader always gets the whole buffer, not only the latest chunk.
    while (request.empty() && received.size() < kMostReplyBytes && ready(socket, POLLIN, deadline)) {
        char chunk[512];
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
        // When the server closes, the result stays incomplete, since any other reader result has
        // already ended the loop.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
        if (n < 0) continue;
        received.append(chunk, std::size_t(n));
        answer = reply(received);
        if (answer != Reply::incomplete) break;
    }
    if (answer == Reply::answered && kept) *kept = std::move(connection);
    return answer;
}

}  // namespace platform
