#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Quentrel/Services/ScreenRect.h"

namespace quentrel {

// Where the quick view opens: beside the status item, in the bottom-left-origin global coordinates
// that presentations carry on the pipe. One rule for both programs: the agent's, which knows the
// click on its icon, and the UI app's, which opens the quick view itself from the dashboard.
struct QuickViewAnchor {
    // Without anything that tells where the status item is, the anchor is a square of this side
    // just outside the visible frame, on the edge where the desktop's panel takes its room, this far
    // from that edge's end where panels keep their tray: the right end of a top or bottom edge, the
    // bottom end of a left or right one. It stays inside its screen's frame (at the top edge of a
    // screen without panels).
    static constexpr double fallbackEndInset = 220;
    static constexpr double fallbackSide = 24;

    // What tells where the status item is, best first.
    struct Clues {
        // The icon's frame, where the tray tells it; one without a width or a height tells nothing.
        std::optional<ScreenRect> statusItemFrame = std::nullopt;
        // The click that asks for the quick view now, where it is on a panel: on a tray that does
        // not tell where its icon is, the icon is there.
        std::optional<ScreenPoint> click = std::nullopt;
        // The tray's own window (on X11 the window that owns the tray selection): it counts only
        // where it is a place on a panel (isOnPanel), as a tray may own it with a window that is
        // nowhere to be seen.
        std::optional<ScreenRect> trayPlace = std::nullopt;
        // An anchor taken from the icon or a click earlier in this process (pointedAt).
        std::optional<ScreenRect> earlier = std::nullopt;
    };

    // A rectangle of Qt's top-left-origin global coordinates in the bottom-left-origin ones, whose
    // y axis points up from the bottom of the primary screen.
    static ScreenRect fromTopLeftOrigin(const ScreenRect& rect, double primaryScreenHeight);

    // Whether `place` lies on a panel: it has an area, and its middle is on one of `screens` and
    // outside that screen's visible frame, in the room that the desktop's panels take.
    static bool isOnPanel(const ScreenRect& place, const std::vector<ScreenGeometry>& screens);

    // The anchor that the icon or the click tells: the icon's frame when it has a width and a
    // height above 0, else a square centred on the click; absent without either. A later quick
    // view that has neither takes it as the earlier anchor.
    static std::optional<ScreenRect> pointedAt(const std::optional<ScreenRect>& statusItemFrame,
                                               const std::optional<ScreenPoint>& click);

    // The anchor: pointedAt the icon or the click; else the tray's place when it is on a panel;
    // else the earlier anchor; else the fallback square on the main screen's reserved edge
    // (`screens[mainScreen]`; QuickPanelPlacement's fallback frame without one); where the main
    // screen reserves none, on the first of `screens` that does, else at the main screen's top edge.
    // The reserved edge is the first, in the order top, bottom, left, right, along which the
    // visible frame stops short of the frame: a desktop with a top bar keeps its tray there,
    // whatever it has along another edge (the bottom panel or dock of Xfce and MATE). All
    // bottom-left-origin.
    static ScreenRect anchor(const Clues& clues, const std::vector<ScreenGeometry>& screens,
                             std::optional<std::size_t> mainScreen);
};

}  // namespace quentrel
