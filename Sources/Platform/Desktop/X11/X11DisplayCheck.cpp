/*
 * Decides whether an X server answers, without Xlib or xcb. endpoints() turns the DISPLAY value
 * into places to try, and answers() connects to the first that accepts a connection. cookie()
 * looks up the authority entry for the peer actually reached, setupRequest() builds the set-up
 * carrying it, and setupReply() judges the server's bytes as SocketRoundTrip gathers them.
 */
#include "X11DisplayCheck.h"

#include <X11/Xauth.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace platform {

namespace {

// The X11 connection set-up: byte order 'l', protocol 11.0, the lengths of the authorization's
// name and data, then both, each padded to four bytes.
constexpr char kXSetupHeader[] = {'l', 0, 11, 0, 0, 0};
constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";
// The families of an authority entry's address (X.h's FamilyInternet and FamilyInternet6).
constexpr std::uint16_t kFamilyInternet = 0, kFamilyInternet6 = 6;
constexpr std::size_t kXReplyHeader = 8;
constexpr std::uint8_t kXFailed = 0, kXSuccess = 1, kXAuthenticate = 2;
constexpr std::uint16_t kXProtocolMajor = 11;
// Where the X server of display N listens, as a file and (the same name) in the abstract namespace.
constexpr std::string_view kXSocketBase = "/tmp/.X11-unix/X";
constexpr int kXTcpPort = 6000;

// The display number and screen after a colon: digits, then optionally "." and digits.
std::optional<int> displayNumber(std::string_view text) {
    // With no dot, dot is text.size(), so the whole text is the display number and no screen part
    // is checked.
    const std::size_t dot = std::min(text.find('.'), text.size());
    auto digits = [](std::string_view part) {
        return !part.empty() && part.size() <= 9 && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // "0.1" gives 0 and "10" gives 10; "0.", "" and "x" give nothing. At most nine digits keeps
    // atoi inside int.
    if (!digits(text.substr(0, dot)) || (dot < text.size() && !digits(text.substr(dot + 1)))) return std::nullopt;
    return std::atoi(std::string(text.substr(0, dot)).c_str());
}

// The display number that libxcb looks the cookie up for: the one after the colon; 0 for a path.
int cookieNumber(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    // rfind takes the last colon, so "::1:2" yields 2; a path form carries no number after a
    // colon, and an unparsable number also falls back to 0.
    if (display.starts_with('/') || colon == std::string_view::npos) return 0;
    return displayNumber(display.substr(colon + 1)).value_or(0);
}

void appendLittleEndian16(std::string& out, std::size_t value) {
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

void appendPadded(std::string& out, std::string_view bytes) {
    out += bytes;
    // Pads to a multiple of four: an 18-byte name gets 2 zero bytes, a 16-byte cookie none.
    out.append((4 - bytes.size() % 4) % 4, '\0');
}

}  // namespace

bool X11DisplayCheck::answers(const char* display, SocketRoundTrip::Deadline deadline,
                              SocketRoundTrip::OpenSocket* kept) {
    if (display == nullptr || *display == '\0') return false;
    for (const Endpoint& endpoint : endpoints(display)) {
        const bool abstract = endpoint.kind == Endpoint::Kind::abstract;
        const int socket = endpoint.kind == Endpoint::Kind::tcp
                               ? SocketRoundTrip::connectTcp(endpoint.address, endpoint.port, deadline)
                               : SocketRoundTrip::connectLocal(endpoint.address, abstract, deadline);
        // Only a failed connection moves on to the next endpoint; once one connects, its reply
        // decides alone.
        if (socket < 0) continue;
        // The cookie is chosen for the address this socket actually reached, so it matches the
        // endpoint that connected.
        const std::string request = setupRequest(cookie(socket, cookieNumber(display)));
        const Reply reply = SocketRoundTrip::ask(socket, request, setupReply, deadline, kept);
        return reply == Reply::answered || reply == Reply::refused;
    }
    return false;
}

std::string X11DisplayCheck::setupRequest(const Authorization& authorization) {
    // Six header bytes, the name and data lengths as two little-endian 16-bit values, then two
    // unused bytes: 12 bytes before the padded name and data.
    std::string request(kXSetupHeader, sizeof kXSetupHeader);
    appendLittleEndian16(request, authorization.name.size());
    appendLittleEndian16(request, authorization.data.size());
    request.append(2, '\0');
    appendPadded(request, authorization.name);
    appendPadded(request, authorization.data);
    return request;
}

X11DisplayCheck::Reply X11DisplayCheck::setupReply(std::string_view bytes) {
    if (bytes.empty()) return Reply::incomplete;
    const auto status = std::uint8_t(bytes[0]);
    // Checked before the length, so a first byte that is no X status ends the wait at once instead
    // of waiting for eight bytes.
    if (status != kXFailed && status != kXSuccess && status != kXAuthenticate) return Reply::wrong;
    if (bytes.size() < kXReplyHeader) return Reply::incomplete;
    if (status == kXAuthenticate) return Reply::refused;
    // Failed and Success name the server's protocol version, in the byte order asked for.
    const auto major = std::uint16_t(std::uint8_t(bytes[2]) | std::uint8_t(bytes[3]) << 8);
    // A Failed or Success reply that names a protocol other than 11 is wrong, not an answer.
    if (major != kXProtocolMajor) return Reply::wrong;
    return status == kXSuccess ? Reply::answered : Reply::refused;
}

X11DisplayCheck::Authorization X11DisplayCheck::cookie(int socket, int number) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
    // As libxcb: a local socket, and a loopback address, are this host, by its name.
    std::uint16_t family = FamilyLocal;
    std::string address;
    if (peer.ss_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        // An IPv4-mapped IPv6 address is looked up as plain IPv4 from its last four bytes; a
        // mapped 127.x address, and ::1, stay local.
        if (IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] != 127) {
            family = kFamilyInternet;
            address.assign(reinterpret_cast<const char*>(ip.s6_addr) + 12, 4);
        } else if (!IN6_IS_ADDR_V4MAPPED(&ip) && !IN6_IS_ADDR_LOOPBACK(&ip)) {
            family = kFamilyInternet6;
            address.assign(reinterpret_cast<const char*>(ip.s6_addr), sizeof ip.s6_addr);
        }
    } else if (peer.ss_family == AF_INET) {
        const in_addr& ip = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
        if (reinterpret_cast<const std::uint8_t*>(&ip.s_addr)[0] != 127) {
            family = kFamilyInternet;
            address.assign(reinterpret_cast<const char*>(&ip.s_addr), sizeof ip.s_addr);
        }
    }
    if (family == FamilyLocal) {
        char host[HOST_NAME_MAX + 1] = {};
        // One byte is held back so the name stays terminated even when gethostname truncates it.
        if (::gethostname(host, sizeof host - 1) != 0) return {};
        address = host;
    }
    const std::string display = std::to_string(number);
    char* names[] = {const_cast<char*>(kCookieName)};
    int nameLengths[] = {int(sizeof kCookieName - 1)};
    // Asks for the best entry among MIT-MAGIC-COOKIE-1 alone, for this family, address and decimal
    // display number; the unique_ptr frees it with XauDisposeAuth.
    const std::unique_ptr<Xauth, decltype(&XauDisposeAuth)> found(
        XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                             static_cast<unsigned short>(display.size()), display.data(), 1, names, nameLengths),
        XauDisposeAuth);
    if (!found) return {};
    return {std::string(found->name, found->name_length), std::string(found->data, found->data_length)};
}

std::vector<X11DisplayCheck::Endpoint> X11DisplayCheck::endpoints(std::string_view display) {
    using Kind = Endpoint::Kind;
    if (display.starts_with('/')) {
        // A path is tried as given first, then without a trailing ".screen": "/tmp/x.0" also tries
        // "/tmp/x".
        std::vector<Endpoint> out{{Kind::file, std::string(display)}};
        const std::size_t dot = display.rfind('.');
        if (dot != std::string_view::npos && displayNumber(display.substr(dot + 1)))
            out.push_back({Kind::file, std::string(display.substr(0, dot))});
        return out;
    }
    const std::size_t slash = display.rfind('/');
    const std::string_view protocol = slash == std::string_view::npos ? "" : display.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? display : display.substr(slash + 1);
    const std::size_t colon = rest.rfind(':');
    const std::optional<int> number = colon == std::string_view::npos ? std::nullopt : displayNumber(rest.substr(colon + 1));
    // No colon, or no valid number after it, means the value cannot be parsed: no endpoints.
    if (!number) return {};
    const std::string host(rest.substr(0, colon));
    const int port = kXTcpPort + *number;
    // A named host other than "unix", under no protocol or a network one, means TCP alone (display
    // 1 is port 6001); any other protocol gives nothing.
    if (protocol != "unix" && !host.empty() && host != "unix") {
        if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return {};
        return {{Kind::tcp, host, port}};
    }
    const std::string file =
        protocol == "unix" && host.starts_with('/') ? host : std::string(kXSocketBase) + std::to_string(*number);
    std::vector<Endpoint> out{{Kind::abstract, file}, {Kind::file, file}};
    if (protocol.empty() && host.empty()) out.push_back({Kind::tcp, "localhost", port});
    return out;
}

}  // namespace platform
