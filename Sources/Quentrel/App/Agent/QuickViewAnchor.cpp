/*
 * Picks the rectangle the quick view opens beside, trying the status item's frame, then the click,
 * then the main screen's panel edge. reservedEdge compares the visible frame with the whole frame
 * to find that edge.
 */
#include "QuickViewAnchor.h"

namespace quentrel {

namespace {

// The edge of a screen where panels take room from its visible frame.
enum class Edge { none, top, bottom, left, right };

Edge reservedEdge(const ScreenGeometry& screen) {
    const ScreenRect& whole = screen.frame;
    const ScreenRect& visible = screen.visibleFrame;
    // Coordinates are bottom-left-origin, so maxY is the top: a 900-high frame whose visible frame
    // ends at 876 reports top.
    if (visible.maxY() < whole.maxY()) return Edge::top;
    if (visible.minY() > whole.minY()) return Edge::bottom;
    if (visible.minX() > whole.minX()) return Edge::left;
    if (visible.maxX() < whole.maxX()) return Edge::right;
    return Edge::none;
}

}  // namespace

ScreenRect QuickViewAnchor::fromTopLeftOrigin(const ScreenRect& rect, double primaryScreenHeight) {
    // Flips y against the primary screen's height: y 0, height 24 on a 900-high screen gives y
    // 876.
    return {rect.x, primaryScreenHeight - (rect.y + rect.height), rect.width, rect.height};
}

std::vector<double> QuickViewAnchor::anchor(const std::optional<ScreenRect>& statusItemFrame,
                                            const std::optional<ScreenPoint>& click,
                                            const std::optional<ScreenGeometry>& mainScreen) {
    constexpr double side = fallbackSide;
    ScreenRect rect;
    if (statusItemFrame && !statusItemFrame->isEmpty()) {
        rect = *statusItemFrame;
    } else if (click) {
        rect = {click->x - side / 2, click->y - side / 2, side, side};
    } else {
        const ScreenGeometry screen = mainScreen.value_or(ScreenGeometry{fallbackScreen, fallbackScreen});
        const ScreenRect& v = screen.visibleFrame;
        // Just outside the visible frame, in the panel's room, so that the placement keeps the
        // quick view beside that panel.
        switch (reservedEdge(screen)) {
        // With a bottom panel whose visible frame starts at y 48, the square spans y 24 to 48,
        // inside the panel.
        case Edge::bottom: rect = {v.maxX() - fallbackEndInset, v.minY() - side, side, side}; break;
        // The square's top edge lies fallbackEndInset above the visible frame's bottom.
        case Edge::left: rect = {v.minX() - side, v.minY() + fallbackEndInset - side, side, side}; break;
        case Edge::right: rect = {v.maxX(), v.minY() + fallbackEndInset - side, side, side}; break;
        case Edge::top:
        case Edge::none: rect = {v.maxX() - fallbackEndInset, v.maxY(), side, side}; break;
        }
    }
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace quentrel
