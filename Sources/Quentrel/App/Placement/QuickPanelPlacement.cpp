/*
 * Places the quick panel under its anchor within the visible frame of the first screen the anchor
 * overlaps, and converts rectangles between bottom-up screen coordinates and Qt's top-left integer
 * ones, clamping every number to the int range before it becomes an int.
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

// Negative lengths become 0: a width of -5 gives 0.
int toLength(double value) { return std::max(0, toInt(value)); }

}  // namespace

double clampedToIntRange(double value) {
    // NaN would pass through std::clamp unchanged, so it maps to 0 here; +inf lands on 2147483647.
    if (std::isnan(value)) return 0;
    // Whole numbers only past the ends, so the result always converts to int without overflow.
    return std::clamp(value, intMinimum, intMaximum);
}

ScreenRect clampedToIntRange(const ScreenRect& rect) {
    return {clampedToIntRange(rect.x), clampedToIntRange(rect.y), clampedToIntRange(rect.width),
            clampedToIntRange(rect.height)};
}

// Example: a frame 1000 high at y 0 gives y 48, height 904; one only 60 high gives margin 30 and
// height 0.
ScreenRect QuickPanelPlacement::room(const ScreenRect& visibleFrame, bool workAreaKnown) {
    if (workAreaKnown) return visibleFrame;
    const double margin = std::min(unknownPanelsMargin, visibleFrame.height / 2);
    return {visibleFrame.x, visibleFrame.y + margin, visibleFrame.width, visibleFrame.height - 2 * margin};
}

ScreenRect QuickPanelPlacement::visibleFrame(const ScreenRect& anchorIn, const std::vector<ScreenGeometry>& screens,
                                             std::optional<std::size_t> mainScreen) {
    const ScreenRect anchor = clampedToIntRange(anchorIn);
    // The first screen in order that overlaps the anchor wins, even if another holds more of it.
    const auto hit = std::find_if(screens.begin(), screens.end(),
                                  [&](const ScreenGeometry& s) { return s.frame.intersects(anchor); });
    if (hit != screens.end()) return hit->visibleFrame;
    // A main-screen index past the end is ignored rather than read.
    if (mainScreen && *mainScreen < screens.size()) return screens[*mainScreen].visibleFrame;
    return fallbackFrame;
}

ScreenRect QuickPanelPlacement::frame(const ScreenRect& anchorIn, double width, double height,
                                      const std::vector<ScreenGeometry>& screens,
                                      std::optional<std::size_t> mainScreen) {
    const ScreenRect anchor = clampedToIntRange(anchorIn);
    const ScreenRect visible = visibleFrame(anchor, screens, mainScreen);
    // In y-up terms the panel sits below the anchor. Example: frame 1440×900, anchor
    // {700,880,40,20}, panel 300×400 gives x 570, y 474, so its top is at 874, 6 under the anchor.
    const double x = std::max(visible.minX(), std::min(visible.maxX() - width, anchor.midX() - width * 0.5));
    const double y = std::max(visible.minY(), std::min(visible.maxY() - height, anchor.minY() - height - anchorGap));
    return {x, y, width, height};
}

QtRect toQtRect(const ScreenRect& rect, double primaryScreenHeight) {
    const ScreenRect r = clampedToIntRange(rect);
    // Example: {10,100,200,50} on a 900-high primary screen gives Qt y 900 − 150 = 750.
    return {toInt(r.x), toInt(clampedToIntRange(primaryScreenHeight) - (r.y + r.height)), toLength(r.width),
            toLength(r.height)};
}

ScreenRect fromQtRect(const QtRect& rect, double primaryScreenHeight) {
    return QuickViewAnchor::fromTopLeftOrigin({static_cast<double>(rect.x), static_cast<double>(rect.y),
                                               static_cast<double>(rect.width), static_cast<double>(rect.height)},
                                              primaryScreenHeight);
}

}  // namespace quentrel
