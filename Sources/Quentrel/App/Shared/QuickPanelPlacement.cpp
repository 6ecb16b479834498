/*
 * Chooses the quick panel's screen and frame from the anchor and the screens, and converts between
 * bottom-up screen coordinates and Qt's top-left integers. anchorScreen picks the screen,
 * visibleFrame takes its visible frame, and frame tries four places around the anchor inside it;
 * every coordinate is clamped to the int range first.
 */
#include "QuickPanelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "QuickViewAnchor.h"

namespace quentrel {

namespace {

constexpr double intMinimum = std::numeric_limits<int>::min();
constexpr double intMaximum = std::numeric_limits<int>::max();

int toInt(double value) { return static_cast<int>(clampedToIntRange(value)); }

int toLength(double value) { return std::max(0, toInt(value)); }

}  // namespace

double clampedToIntRange(double value) {
    // NaN would pass through std::clamp unchanged, so it is mapped to 0 first.
    if (std::isnan(value)) return 0;
    // Whole numbers only past the ends, so the result always converts to int without overflow.
    return std::clamp(value, intMinimum, intMaximum);
}

ScreenRect clampedToIntRange(const ScreenRect& rect) {
    return {clampedToIntRange(rect.x), clampedToIntRange(rect.y), clampedToIntRange(rect.width),
            clampedToIntRange(rect.height)};
}

ScreenRect QuickPanelPlacement::room(const ScreenRect& visibleFrame, bool workAreaKnown) {
    if (workAreaKnown) return visibleFrame;
    // Capped at half the height so the room never turns negative: a 60-high frame gives margin 30
    // and height 0.
    const double margin = std::min(unknownPanelsMargin, visibleFrame.height / 2);
    return {visibleFrame.x, visibleFrame.y + margin, visibleFrame.width, visibleFrame.height - 2 * margin};
}

std::optional<std::size_t> QuickPanelPlacement::anchorScreen(const ScreenRect& anchorIn,
                                                             const std::vector<ScreenGeometry>& screens,
                                                             std::optional<std::size_t> mainScreen) {
    const ScreenRect anchor = clampedToIntRange(anchorIn);
    const double x = anchor.midX(), y = anchor.minY() + anchor.height * 0.5;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenRect& f = screens[i].frame;
        // Half-open bounds: a centre on the edge two screens share goes to the one starting there;
        // empty frames never hold it.
        if (!f.isEmpty() && x >= f.minX() && x < f.maxX() && y >= f.minY() && y < f.maxY()) return i;
    }
    std::optional<std::size_t> most;
    double mostArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenRect& f = screens[i].frame;
        if (!f.intersects(anchor)) continue;
        const double area = (std::min(f.maxX(), anchor.maxX()) - std::max(f.minX(), anchor.minX())) *
                            (std::min(f.maxY(), anchor.maxY()) - std::max(f.minY(), anchor.minY()));
        // Strictly greater, so only a positive overlap counts and the earlier screen keeps a tie.
        if (area > mostArea) most = i, mostArea = area;
    }
    if (most) return most;
    // An out-of-range main-screen index counts as none.
    if (mainScreen && *mainScreen < screens.size()) return mainScreen;
    return std::nullopt;
}

ScreenRect QuickPanelPlacement::visibleFrame(const ScreenRect& anchor, const std::vector<ScreenGeometry>& screens,
                                             std::optional<std::size_t> mainScreen) {
    const std::optional<std::size_t> screen = anchorScreen(anchor, screens, mainScreen);
    return screen ? screens[*screen].visibleFrame : fallbackFrame;
}

ScreenRect QuickPanelPlacement::frame(const ScreenRect& anchorIn, double width, double height,
                                      const std::vector<ScreenGeometry>& screens,
                                      std::optional<std::size_t> mainScreen) {
    const ScreenRect anchor = clampedToIntRange(anchorIn);
    const ScreenRect visible = visibleFrame(anchor, screens, mainScreen);
    // A place for the panel's bottom-left corner, moved the least way into the visible frame.
    const auto inside = [&](double x, double y) {
        // The max is applied last, so the frame's left and bottom edges win when the panel is
        // wider or taller than it.
        return ScreenRect{std::max(visible.minX(), std::min(visible.maxX() - width, x)),
                          std::max(visible.minY(), std::min(visible.maxY() - height, y)), width, height};
    };
    const double middleX = anchor.midX() - width * 0.5, middleY = anchor.minY() + (anchor.height - height) * 0.5;
    const ScreenRect below = inside(middleX, anchor.minY() - height - anchorGap);
    // Candidates in order: below, above, right, left. Example: frame 1440×900, anchor
    // {700,0,40,20}, panel 300×400: below is pushed up to y 0 and covers the anchor, so above at y
    // 26 is taken.
    for (const ScreenRect& place : {below, inside(middleX, anchor.maxY() + anchorGap),
                                    inside(anchor.maxX() + anchorGap, middleY),
                                    inside(anchor.minX() - anchorGap - width, middleY)})
        if (!place.intersects(anchor)) return place;
    // When all four cover the anchor, the clamped place below is used.
    return below;
}

QtRect toQtRect(const ScreenRect& rect, double primaryScreenHeight) {
    const ScreenRect r = clampedToIntRange(rect);
    // Example: {10,100,200,50} on a 900-high primary screen gives Qt y 750.
    return {toInt(r.x), toInt(clampedToIntRange(primaryScreenHeight) - (r.y + r.height)), toLength(r.width),
            toLength(r.height)};
}

ScreenRect fromQtRect(const QtRect& rect, double primaryScreenHeight) {
    return QuickViewAnchor::fromTopLeftOrigin({static_cast<double>(rect.x), static_cast<double>(rect.y),
                                               static_cast<double>(rect.width), static_cast<double>(rect.height)},
                                              primaryScreenHeight);
}

}  // namespace quentrel
