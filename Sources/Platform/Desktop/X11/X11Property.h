#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace platform::x11 {

// Reading a window's property: asked first and answered later, so that several questions to the
// server (of one window or of many) take one round trip.

// Asks for the property `name` of `window`, of `type` (XCB_GET_PROPERTY_TYPE_ANY: of any type), up
// to more than any title, host name, client list or state holds.
xcb_get_property_cookie_t askProperty(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type);

// The answer's bytes; empty when the window or the property is missing, or of another type.
std::string propertyBytes(xcb_connection_t* x, xcb_get_property_cookie_t asked);

// The answer's 32-bit items (atoms, windows, numbers); none when the window or the property is
// missing, or it is not made of 32-bit items.
std::vector<std::uint32_t> propertyItems(xcb_connection_t* x, xcb_get_property_cookie_t asked);
// The same, asked and answered at once.
std::vector<std::uint32_t> propertyItems(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type);

}  // namespace platform::x11
