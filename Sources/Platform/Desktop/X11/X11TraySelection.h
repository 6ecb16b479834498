#pragma once

#include <cstdint>
#include <optional>

class QByteArray;
class QRect;

namespace platform {

// The manager selection of an XEmbed system tray on Qt's X server, _NET_SYSTEM_TRAY_S<n> for the
// screen n that DISPLAY names: whether a tray owns it and where the owner's window is, and the
// MANAGER message by which a new owner announces itself on the root window. Watches nothing on
// another platform than xcb.
class X11TraySelection {
public:
    // Interns the selection's atoms on Qt's connection; needs a QGuiApplication.
    X11TraySelection();

    // Whether Qt's connection is to an X server, so that the selection can be watched.
    bool isWatched() const { return watched_; }
    // Whether a tray owns the selection now (one round trip to the server).
    bool isOwned() const;
    // Where the window that owns the selection is, in Qt's coordinates, while it is mapped: a tray
    // may own it with its own window on a panel, or with one that is never seen (GTK's trays own it
    // with an invisible window; Plasma's tray with one that is nowhere).
    std::optional<QRect> ownerPlace() const;
    // Whether `message`, a native event of `eventType` as Qt hands them to native event filters,
    // is the announcement of a new owner of the selection.
    bool announcesOwner(const QByteArray& eventType, const void* message) const;

private:
    // The owner's window; XCB_NONE (0) for none, or without an answer.
    std::uint32_t owner() const;

    bool watched_ = false;
    std::uint32_t trayAtom_ = 0;     // _NET_SYSTEM_TRAY_S<screen>
    std::uint32_t managerAtom_ = 0;  // MANAGER
};

}  // namespace platform
