#pragma once

#include <cstdint>

#include "Platform/Desktop/WindowManagerView.h"

namespace platform {

// The window manager's view of a window on X11: hidden and kept mapped (_NET_WM_STATE_HIDDEN; KWin
// hides the utility windows of an inactive application so where it does not unmap them), or on a
// workspace (_NET_WM_DESKTOP) other than the current one. Qt's window state says minimised only
// when the window manager has iconified it. Tells nothing on another platform than xcb.
class X11WindowView final : public WindowManagerView {
public:
    // Interns the atoms on Qt's connection; needs a QGuiApplication.
    X11WindowView();

    // Whether the window manager keeps `window`, a shown top-level window, out of view: hidden, or
    // on a workspace (_NET_WM_DESKTOP) that is not the current one (the root's
    // _NET_CURRENT_DESKTOP). One round trip to the server.
    bool keptOutOfView(const QWindow& window) const override;
    // Whether `message`, a native event of `eventType` as Qt hands them to native event filters,
    // may change what keptOutOfView answers for `window`: a change of its _NET_WM_STATE or
    // _NET_WM_DESKTOP, or of the current workspace.
    bool announcesChange(const QByteArray& eventType, const void* message, const QWindow& window) const override;

private:
    bool watched_ = false;
    std::uint32_t root_ = 0;
    std::uint32_t state_ = 0;           // _NET_WM_STATE
    std::uint32_t hidden_ = 0;          // _NET_WM_STATE_HIDDEN
    std::uint32_t desktop_ = 0;         // _NET_WM_DESKTOP
    std::uint32_t currentDesktop_ = 0;  // _NET_CURRENT_DESKTOP
};

}  // namespace platform
