#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/SocketRoundTrip.h"

namespace platform {

// Whether the X server that a DISPLAY value names answers its first round trip, asked on a socket
// of its own before Qt connects (Qt's xcb platform waits for ever on a server that never answers).
// Plain C++: usable before any Qt application exists.
struct X11DisplayCheck {
    using Reply = SocketRoundTrip::Reply;

    // Whether the X server answers the connection set-up by `deadline`, at the first of its
    // endpoints() that a connection reaches; false for an unset or empty `display`. The set-up
    // carries the cookie that Xlib would send there (cookie()). Any answer of an X server counts,
    // its refusal too (Qt may still connect with what it finds). A connection that the server
    // accepted goes to `kept`, when given, still open: an X server started without -noreset
    // regenerates (ending what its clients had) when its last client leaves, so whoever connects
    // next keeps this one until it has connected itself. One it refused the server closes itself.
    static bool answers(const char* display, SocketRoundTrip::Deadline deadline,
                        SocketRoundTrip::OpenSocket* kept = nullptr);

    // An authorization of the X11 set-up: a protocol's name and its data.
    struct Authorization {
        std::string name;
        std::string data;
        bool operator==(const Authorization&) const = default;
    };
    // The X11 connection set-up, little-endian, with `authorization` (none when empty).
    static std::string setupRequest(const Authorization& authorization = {});
    // Success is answered; Failed and Authenticate, the server's refusal, are refused.
    static Reply setupReply(std::string_view bytes);
    // The MIT-MAGIC-COOKIE-1 that libxcb sends on `socket`, a connection to display `number`: the
    // best entry of the authority file (XAUTHORITY, else ~/.Xauthority) for the host at the other
    // end (this host's name for a local socket or a loopback address); empty when there is none.
    static Authorization cookie(int socket, int number);

    // Where an X client connects for a DISPLAY value, in the order libxcb tries the places: a
    // socket path ("/path/to/socket[.screen]"), "[protocol/][host]:number[.screen]" with the
    // abstract then the file socket of that number, for an empty host then TCP on localhost, and
    // TCP alone for another host. Empty when the value cannot be parsed.
    struct Endpoint {
        enum class Kind { file, abstract, tcp } kind;
        std::string address;  // a socket path, or a host name
        int port = 0;
        bool operator==(const Endpoint&) const = default;
    };
    static std::vector<Endpoint> endpoints(std::string_view display);
};

}  // namespace platform
