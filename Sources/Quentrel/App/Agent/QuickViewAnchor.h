#pragma once

#include <optional>
#include <vector>

#include "Quentrel/Services/ScreenRect.h"

namespace quentrel {

// Where the quick view opens: below the status item, in the bottom-left-origin global
// coordinates that presentations carry on the pipe.
struct QuickViewAnchor {
    // Without a main screen its frame and visible frame are taken as this rectangle.
    static constexpr ScreenRect fallbackScreen{0, 0, 1440, 900};
    // Without a usable status-item frame or click, the anchor is a square of this side just outside
    // the visible frame, on the edge where the desktop's panel takes its room, this far from that
    // edge's end where panels keep their tray: the right end of a top or bottom edge, the bottom
    // end of a left or right one.
    static constexpr double fallbackEndInset = 220;
    static constexpr double fallbackSide = 24;

    // A rectangle of Qt's top-left-origin global coordinates in the bottom-left-origin ones, whose
    // y axis points up from the bottom of the primary screen.
    static ScreenRect fromTopLeftOrigin(const ScreenRect& rect, double primaryScreenHeight);

    // The anchor [x, y, width, height]: the status item's frame when it has one with a width and a
    // height above 0; else, for a tray that does not tell where its icon is, a square centred on
    // the click that activated the item, when it is known; else the fallback square on the main
    // screen's reserved edge, at the top edge when it has none (the fallback screen without a main
    // screen). The reserved edge is the first, in the order top, bottom, left, right, along which
    // the visible frame stops short of the frame: a desktop with a top bar keeps its tray there,
    // whatever it has along another edge (the bottom panel or dock of Xfce and MATE). All
    // bottom-left-origin.
    static std::vector<double> anchor(const std::optional<ScreenRect>& statusItemFrame,
                                      const std::optional<ScreenPoint>& click,
                                      const std::optional<ScreenGeometry>& mainScreen);
};

}  // namespace quentrel
