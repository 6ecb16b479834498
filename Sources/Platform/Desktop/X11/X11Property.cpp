/*
 * Reads X properties in two halves, so that many requests can be sent before any reply is awaited.
 * askProperty() sends the request, and the reading functions block on its reply through answer(),
 * which copies the value out and frees the reply.
 */
#include "X11Property.h"

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

// What a property read takes at most, in 32-bit units.
constexpr std::uint32_t kPropertyUnits = 1024;
constexpr std::uint8_t kItemFormat = 32;

struct Answer {
    std::uint8_t format = 0;  // 0: no such property (or window)
    std::string bytes;
};

Answer answer(xcb_connection_t* x, xcb_get_property_cookie_t asked) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x, asked, nullptr);
    Answer read;
    // A missing reply (an error such as a destroyed window) or format 0 leaves the answer empty;
    // the reply is freed either way.
    if (reply && reply->format != 0) {
        read.format = reply->format;
        read.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return read;
}

}  // namespace

xcb_get_property_cookie_t askProperty(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    return xcb_get_property(x, 0, window, name, type, 0, kPropertyUnits);
}

std::string propertyBytes(xcb_connection_t* x, xcb_get_property_cookie_t asked) { return answer(x, asked).bytes; }

std::vector<std::uint32_t> propertyItems(xcb_connection_t* x, xcb_get_property_cookie_t asked) {
    const Answer read = answer(x, asked);
    if (read.format != kItemFormat) return {};
    // Trailing bytes short of a whole item are dropped; memcpy avoids assuming the value is
    // aligned for uint32_t.
    std::vector<std::uint32_t> items(read.bytes.size() / sizeof(std::uint32_t));
    if (!items.empty()) std::memcpy(items.data(), read.bytes.data(), items.size() * sizeof(std::uint32_t));
    return items;
}

std::vector<std::uint32_t> propertyItems(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    return propertyItems(x, askProperty(x, window, name, type));
}

}  // namespace platform::x11
