/*
 * Checks for a Wayland compositor by sending the first request a client sends, wl_display.sync, on
 * a socket of its own and reading what comes back. answers() finds the socket path from the
 * environment and has SocketRoundTrip send syncRequest() and pass the bytes read so far to
 * syncReply(). syncReply() walks them message by message until it meets the callback's done event,
 * a message it does not expect, or the end of what has come.
 */
#include "WaylandDisplayCheck.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

namespace {

// What a Wayland client connects to when WAYLAND_DISPLAY is unset.
constexpr char kDefaultWaylandDisplay[] = "wayland-0";

// Wayland: the display object, the callback the sync creates, and the opcodes involved.
constexpr std::uint32_t kWlDisplay = 1, kWlCallback = 2;
constexpr std::uint16_t kWlSync = 0, kWlDeleteId = 1, kWlCallbackDone = 0;
// Each message starts with the object id and a word holding size << 16 | opcode; a message with
// one argument is 12 bytes.
constexpr std::uint32_t kWlHeader = 8, kWlOneArgument = 12;

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

std::uint32_t word(std::string_view bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

}  // namespace

bool WaylandDisplayCheck::answers(const Environment& environment, SocketRoundTrip::Deadline deadline,
                                  SocketRoundTrip::OpenSocket* kept) {
    if (isSet(environment.socket)) return true;
    std::string path = environment.display ? environment.display : kDefaultWaylandDisplay;
    // A relative name such as "wayland-0" with XDG_RUNTIME_DIR "/run/user/1000" becomes
    // "/run/user/1000/wayland-0"; without that directory there is nothing to connect to.
    if (!path.starts_with('/')) {
        if (!isSet(environment.runtimeDirectory)) return false;
        path = std::string(environment.runtimeDirectory) + "/" + path;
    }
    const int socket = SocketRoundTrip::connectLocal(path, false, deadline);
    return socket >= 0 && SocketRoundTrip::answered(socket, syncRequest(), syncReply, deadline).keptIn(kept);
}

std::string_view WaylandDisplayCheck::syncRequest() {
    // Three words: 1, 0x000C0000, 2.
    static const std::uint32_t request[] = {kWlDisplay, kWlOneArgument << 16 | kWlSync, kWlCallback};
    return {reinterpret_cast<const char*>(request), sizeof request};
}

WaylandDisplayCheck::Reply WaylandDisplayCheck::syncReply(std::string_view bytes) {
    for (std::size_t at = 0; bytes.size() - at >= kWlHeader;) {
        const std::uint32_t object = word(bytes, at), sizeAndOpcode = word(bytes, at + 4);
        const std::uint32_t size = sizeAndOpcode >> 16, opcode = sizeAndOpcode & 0xffff;
        if (size < kWlHeader || size % 4 != 0) return Reply::wrong;
        if (bytes.size() - at < size) return Reply::incomplete;
        if (object == kWlCallback && opcode == kWlCallbackDone && size == kWlOneArgument) return Reply::answered;
        // Else only the display's delete_id may come: not its error, nor an object the request did not make.
        if (object != kWlDisplay || opcode != kWlDeleteId || size != kWlOneArgument) return Reply::wrong;
        at += size;
    }
    return Reply::incomplete;
}

}  // namespace platform
