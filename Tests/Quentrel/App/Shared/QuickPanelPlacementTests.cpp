/*
 * Tests for where the quick panel lands: QuickPanelPlacement::frame takes an anchor rectangle, the
 * panel size, the screens' full and visible frames and an optional main-screen index, and returns
 * the panel's rectangle. Coordinates have y growing upward, so a bar on top shortens the visible
 * height. QuickViewAnchor::anchor can feed frame its anchor. The remaining tests cover room for
 * screens with no work area, ScreenRect::intersects, and the y-flip to and from Qt's top-left
 * rectangles with clamping to the int range.
 */
#include "Quentrel/App/Shared/QuickPanelPlacement.h"
#include "Quentrel/App/Shared/QuickViewAnchor.h"

#include <climits>
#include <limits>

#include <gtest/gtest.h>

using namespace quentrel;

namespace {

// A 1440 × 900 primary screen with a 25-point bar on top, and a 1920 × 1080 screen to its right;
// that one with a panel of 40 along its bottom, or 600 high.
const ScreenGeometry primary{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
// The right screen reserves nothing: its visible frame equals its full frame.
const ScreenGeometry right{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
const std::vector<ScreenGeometry> twoScreens{primary, right};
// The right screen with 40 points reserved at its bottom, and its visible top also 40 below the
// full one.
const std::vector<ScreenGeometry> bottomPanelRight{primary, {right.frame, {1440, 40, 1920, 1040}}};
const std::vector<ScreenGeometry> shortRight{primary, {{1440, 0, 1920, 600}, {1440, 0, 1920, 600}}};
// The panel size used by most cases; huge is far outside the int range.
constexpr double W = 360;
constexpr double H = 420;
constexpr double huge = 1e300;

}  // namespace

// Worked example for the first case: x = 700 + 24/2 − 360/2 = 532; y = 875 − 6 − 420 = 449, so the
// panel's top is 6 points under the anchor's bottom. When 1432 − 180 + 360 passes 1440, the panel
// is pushed back to 1440 − 360 = 1080. When 100 − 6 − 420 is below 0, it goes above at 100 + 24 +
// 6 = 130.
TEST(QuickPanelPlacement, thePanelHangsCentredUnderTheAnchorInsideTheVisibleFrameNeverOverIt) {
    struct Case {
        const char* name;
        ScreenRect anchor;
        double width;
        std::vector<ScreenGeometry> screens;
        std::optional<std::size_t> main;
        double x, y;
    } cases[] = {
        {"centred, 6 points below", {700, 875, 24, 24}, W, twoScreens, 0, 532, 449},
        {"right edge kept", {1420, 875, 24, 24}, W, twoScreens, 0, 1080, 449},
        {"no room below it: above it", {700, 100, 24, 24}, W, twoScreens, 0, 532, 130},
        {"wider than the frame: left edge", {700, 875, 24, 24}, 2000, twoScreens, 0, 0, 449},
        {"the top edge kept: never over the bar", {700, 1950, 24, 24}, W, twoScreens, 0, 532, 455},
        {"an anchor in the bar: the panel below the bar", {700, 895, 4, 4}, W, twoScreens, 0, 522, 455},
        {"the screen under the anchor", {2000, 1050, 24, 24}, W, twoScreens, 0, 1832, 624},
        {"a touching edge is no hit: main screen", {2000, 1080, 24, 24}, W, twoScreens, 0, 1080, 455},
        {"on no screen: the main screen", {-5000, 500, 24, 24}, W, twoScreens, 1, 1440, 74},
        {"no main screen: the fallback frame", {-5000, 500, 24, 24}, W, twoScreens, std::nullopt, 0, 74},
        {"no screen at all: 1440 × 900", {1430, 900, 24, 24}, W, {}, std::nullopt, 1080, 474},
        {"across the seam: the screen that holds its middle", {1430, 500, 24, 24}, W, twoScreens, 0, 1440, 74},
        {"on the second screen's bottom panel: above the panel", {2000, 8, 24, 24}, W, bottomPanelRight, 0, 1832, 40},
        {"no room above or below it: on its right", {2000, 290, 24, 24}, W, shortRight, 0, 2030, 92},
        {"nor on its right: on its left", {3340, 290, 24, 24}, W, shortRight, 0, 2974, 92},
    };
    for (const Case& c : cases) {
        // Only the width varies per case; the expected rectangle keeps the case's width and H.
        const ScreenRect frame = QuickPanelPlacement::frame(c.anchor, c.width, H, c.screens, c.main);
        EXPECT_EQ(frame, (ScreenRect{c.x, c.y, c.width, H})) << c.name;
    }
}

// With the anchor clamped, the panel ends up against the main screen's visible right and top
// edges: 1440 − 360 = 1080 and 875 − 420 = 455.
TEST(QuickPanelPlacement, hugeAnchorsAreClampedToTheIntRangeFirst) {
    const ScreenRect far = QuickPanelPlacement::frame({huge, huge, huge, huge}, W, H, twoScreens, 0);
    EXPECT_EQ(far, (ScreenRect{1080, 455, W, H}));
    const ScreenRect below = QuickPanelPlacement::frame({-huge, -huge, 24, 24}, W, H, twoScreens, 0);
    EXPECT_EQ(below, (ScreenRect{0, 0, W, H}));
    // Qt y is 900 − (y + h) = 900 − (INT_MAX − H − 6 + H) = 900 − (INT_MAX − 6), which is still in
    // range.
    const QtRect qt = toQtRect({1080, INT_MAX - H - 6, W, H}, 900);
    EXPECT_EQ(qt, (QtRect{1080, 900 - (INT_MAX - 6), 360, 420}));
}

// The dashboard's quick view: beside the panel that holds the tray, where the tray's window or the
// agent's last anchor tells it, else beside the first reserved edge. A 44-point bottom panel on
// 1366 × 768; a panel of 24 along the top and the bottom (MATE's) on 1920 × 1200.
TEST(QuickPanelPlacement, theUIAppsOwnQuickViewOpensBesideThePanelThatHoldsTheTray) {
    // A 44-point bottom panel: the visible frame starts at y 44 and is 768 − 44 = 724 high.
    const ScreenGeometry laptop{{0, 0, 1366, 768}, {0, 44, 1366, 724}};
    const ScreenGeometry twoPanels{{0, 0, 1920, 1200}, {0, 24, 1920, 1152}};
    const struct Case {
        const char* name;
        std::vector<ScreenGeometry> screens;
        std::optional<ScreenRect> trayPlace, earlier;
        ScreenRect anchor;
        double x, y;
    } cases[] = {
        {"a top bar", twoScreens, std::nullopt, std::nullopt, {1220, 875, 24, 24}, 1052, 449},
        {"no screen: at the top of the fallback frame", {}, std::nullopt, std::nullopt, {1220, 876, 24, 24}, 1052, 450},
        {"a bottom panel", {laptop}, std::nullopt, std::nullopt, {1146, 20, 24, 24}, 978, 44},
        {"a bottom panel: the tray's window on it", {laptop}, ScreenRect{1000, 4, 200, 36}, std::nullopt,
         {1000, 4, 200, 36}, 920, 44},
        {"two panels: the agent's last anchor in the bottom one", {twoPanels}, std::nullopt, ScreenRect{1500, 0, 24, 24},
         {1500, 0, 24, 24}, 1332, 24},
        {"two panels: the tray's window in the bottom one", {twoPanels}, ScreenRect{1450, 0, 300, 24},
         ScreenRect{1500, 1176, 24, 24}, {1450, 0, 300, 24}, 1420, 24},
    };
    for (const Case& c : cases) {
        // Screen 0 is main unless there are no screens, which sends both calls to the fallback
        // frame.
        const std::optional<std::size_t> main = c.screens.empty() ? std::nullopt : std::optional<std::size_t>(0);
        // The anchor is checked first, then placed, so a wrong anchor and a wrong placement fail
        // apart.
        const ScreenRect anchor =
            QuickViewAnchor::anchor({.trayPlace = c.trayPlace, .earlier = c.earlier}, c.screens, main);
        EXPECT_EQ(anchor, c.anchor) << c.name;
        EXPECT_EQ(QuickPanelPlacement::frame(anchor, W, H, c.screens, main), (ScreenRect{c.x, c.y, W, H})) << c.name;
    }
}

// Without a work area (Wayland) the panel keeps room for a bar at the top and the bottom.
TEST(QuickPanelPlacement, withoutAWorkAreaThePanelLeavesRoomForTheDesktopsBars) {
    // true means a work area is known, and the frame is returned as it is.
    EXPECT_EQ(QuickPanelPlacement::room({0, 0, 1366, 768}, true), (ScreenRect{0, 0, 1366, 768}));
    // With no work area, 48 points are kept at the top and the bottom: y 0 + 48, height 768 − 96 =
    // 672.
    EXPECT_EQ(QuickPanelPlacement::room({1440, 0, 1366, 768}, false), (ScreenRect{1440, 48, 1366, 672}));
    // 60 − 96 would be negative, so the height becomes 0 and y sits at the middle, 30.
    EXPECT_EQ(QuickPanelPlacement::room({0, 0, 800, 60}, false), (ScreenRect{0, 30, 800, 0})) << "never negative";
}

// Overlap needs a positive area: a shared edge, or a zero width or height, does not count.
TEST(QuickPanelPlacement, rectanglesIntersectOnlyWithAnAreaInCommon) {
    const ScreenRect a{0, 0, 10, 10};
    EXPECT_TRUE(a.intersects({9, 9, 5, 5}));
    EXPECT_FALSE(a.intersects({10, 0, 5, 5})) << "a shared edge";
    EXPECT_FALSE(a.intersects({2, 2, 0, 5})) << "no width";
    EXPECT_FALSE((ScreenRect{2, 2, 5, 0}).intersects(a)) << "no height";
}

// The flip is 900 − (200 + 400) = 300, and fromQtRect inverts it.
TEST(QtCoordinates, yFlipsAboutThePrimaryScreenHeightAndBack) {
    const ScreenRect screen{100, 200, 300, 400};
    const QtRect qt = toQtRect(screen, 900);
    EXPECT_EQ(qt, (QtRect{100, 300, 300, 400}));
    EXPECT_EQ(fromQtRect(qt, 900), screen);
    // A screen above the primary one has negative Qt y.
    EXPECT_EQ(fromQtRect({0, -1080, 1920, 1080}, 900), (ScreenRect{0, 900, 1920, 1080}));
}

// Each field is clamped before any arithmetic. The y −1e12 clamps to INT_MIN, the negative height
// to 0, and 900 − INT_MIN saturates at INT_MAX. NaN maps to 0, which gives y = 900 − 0.
TEST(QtCoordinates, numbersOutsideTheIntRangeAreClampedNotConverted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(toQtRect({1e12, -1e12, 1e12, -5}, 900), (QtRect{INT_MAX, INT_MAX, INT_MAX, 0}));
    EXPECT_EQ(toQtRect({-1e12, 1e12, 10, 10}, 900), (QtRect{INT_MIN, 890 - INT_MAX, 10, 10})) << "flipped after clamping";
    EXPECT_EQ(toQtRect({nan, nan, nan, nan}, 900), (QtRect{0, 900, 0, 0}));
    // Values inside the range pass through unchanged, fractions included.
    EXPECT_EQ(clampedToIntRange(2.5), 2.5);
    EXPECT_EQ(clampedToIntRange(-huge), INT_MIN);
}
