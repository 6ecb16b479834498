#include "QuickViewAnchor.h"

#include <algorithm>

#include "QuickPanelPlacement.h"

namespace quentrel {

namespace {

// The edge of a screen where panels take room from its visible frame.
enum class Edge { none, top, bottom, left, right };

Edge reservedEdge(const ScreenGeometry& screen) {
    const ScreenRect& whole = screen.frame;
    const ScreenRect& visible = screen.visibleFrame;
    if (visible.maxY() < whole.maxY()) return Edge::top;
    if (visible.minY() > whole.minY()) return Edge::bottom;
    if (visible.minX() > whole.minX()) return Edge::left;
    if (visible.maxX() < whole.maxX()) return Edge::right;
    return Edge::none;
}

// Whether the point lies in the rectangle, its left and bottom edges included.
bool contains(const ScreenRect& rect, double x, double y) {
    return x >= rect.minX() && x < rect.maxX() && y >= rect.minY() && y < rect.maxY();
}

// Just outside the visible frame, in the panel's room, so that the placement keeps the quick view
// beside that panel; inside the screen's frame all the same (at its top edge where nothing is
// reserved, under a bar thinner than the square), so that the anchor is on its own screen and the
// placement keeps to that screen.
ScreenRect besideReservedEdge(const ScreenGeometry& screen) {
    constexpr double side = QuickViewAnchor::fallbackSide;
    constexpr double inset = QuickViewAnchor::fallbackEndInset;
    const ScreenRect& v = screen.visibleFrame;
    const ScreenRect square = [&]() -> ScreenRect {
        switch (reservedEdge(screen)) {
        case Edge::bottom: return {v.maxX() - inset, v.minY() - side, side, side};
        case Edge::left: return {v.minX() - side, v.minY() + inset - side, side, side};
        case Edge::right: return {v.maxX(), v.minY() + inset - side, side, side};
        case Edge::top:
        case Edge::none: break;
        }
        return {v.maxX() - inset, v.maxY(), side, side};
    }();
    const ScreenRect& f = screen.frame;
    return {std::max(f.minX(), std::min(f.maxX() - side, square.x)),
            std::max(f.minY(), std::min(f.maxY() - side, square.y)), side, side};
}

}  // namespace

ScreenRect QuickViewAnchor::fromTopLeftOrigin(const ScreenRect& rect, double primaryScreenHeight) {
    return {rect.x, primaryScreenHeight - (rect.y + rect.height), rect.width, rect.height};
}

bool QuickViewAnchor::isOnPanel(const ScreenRect& place, const std::vector<ScreenGeometry>& screens) {
    if (place.isEmpty()) return false;
    const double x = place.midX(), y = place.minY() + place.height * 0.5;
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenGeometry& screen) {
        return contains(screen.frame, x, y) && !contains(screen.visibleFrame, x, y);
    });
}

std::optional<ScreenRect> QuickViewAnchor::pointedAt(const std::optional<ScreenRect>& statusItemFrame,
                                                     const std::optional<ScreenPoint>& click) {
    constexpr double side = fallbackSide;
    if (statusItemFrame && !statusItemFrame->isEmpty()) return statusItemFrame;
    if (click) return ScreenRect{click->x - side / 2, click->y - side / 2, side, side};
    return std::nullopt;
}

ScreenRect QuickViewAnchor::anchor(const Clues& clues, const std::vector<ScreenGeometry>& screens,
                                   std::optional<std::size_t> mainScreen) {
    if (const std::optional<ScreenRect> pointed = pointedAt(clues.statusItemFrame, clues.click)) return *pointed;
    if (clues.trayPlace && isOnPanel(*clues.trayPlace, screens)) return *clues.trayPlace;
    if (clues.earlier) return *clues.earlier;
    if (!mainScreen || *mainScreen >= screens.size())
        return besideReservedEdge({QuickPanelPlacement::fallbackFrame, QuickPanelPlacement::fallbackFrame});
    // A main screen without a panel does not hold the tray: the first screen with a panel does.
    const ScreenGeometry& main = screens[*mainScreen];
    const auto withPanel = std::find_if(screens.begin(), screens.end(),
                                        [](const ScreenGeometry& screen) { return reservedEdge(screen) != Edge::none; });
    return besideReservedEdge(reservedEdge(main) == Edge::none && withPanel != screens.end() ? *withPanel : main);
}

}  // namespace quentrel
