#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A first request to a server on a stream socket and its answer, all by one deadline: for checks
// that a server answers before a library that would wait for ever on it connects.
struct SocketRoundTrip {
    using Deadline = std::chrono::steady_clock::time_point;

    // How far the bytes a server sent back answer the request: not yet; an answer; an answer that
    // the server will not serve this connection (it closes it); not an answer of such a server.
    enum class Reply { incomplete, answered, refused, wrong };
    using ReplyReader = Reply (*)(std::string_view bytes);

    // A connected socket, or -1: to the Unix socket at `path` (in the abstract namespace when
    // `abstract`), or to `port` of `host`. Not blocking: a connection that is in progress gets until
    // the deadline; a local socket whose queue of connections is full gets nothing, as nobody
    // serves it.
    static int connectLocal(const std::string& path, bool abstract, Deadline deadline);
    static int connectTcp(const std::string& host, int port, Deadline deadline);

    // A socket's descriptor, closed when the value goes.
    class OpenSocket {
    public:
        OpenSocket() = default;
        explicit OpenSocket(int descriptor) : descriptor_(descriptor) {}
        OpenSocket(OpenSocket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
        OpenSocket& operator=(OpenSocket&& other) noexcept;
        OpenSocket(const OpenSocket&) = delete;
        OpenSocket& operator=(const OpenSocket&) = delete;
        ~OpenSocket();
        bool isOpen() const { return descriptor_ >= 0; }
        int descriptor() const { return descriptor_; }
        // Whether it is open; if so, `kept`, when given, takes it over.
        bool keptIn(OpenSocket* kept) {
            const bool open = isOpen();
            if (open && kept) *kept = std::move(*this);
            return open;
        }

    private:
        int descriptor_ = -1;
    };

    // Sends the request on a connected socket (of which it takes charge) and reads until `reply`
    // finds the bytes complete or wrong, the server ends the connection, or the deadline has
    // passed. The socket, still open, when the server answered; else it is closed.
    static OpenSocket answered(int socket, std::string_view request, ReplyReader reply, Deadline deadline);
    // The same, with what the bytes came to (incomplete when the server ended the connection or the
    // deadline passed first); the socket goes to `kept`, when given, only when it was answered.
    static Reply ask(int socket, std::string_view request, ReplyReader reply, Deadline deadline, OpenSocket* kept);
};

}  // namespace platform
