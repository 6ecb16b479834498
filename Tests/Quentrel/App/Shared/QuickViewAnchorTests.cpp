#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Quentrel/App/Shared/QuickPanelPlacement.h"
#include "Quentrel/App/Shared/QuickViewAnchor.h"

namespace {

using quentrel::QuickPanelPlacement;
using quentrel::QuickViewAnchor;
using quentrel::ScreenGeometry;
using quentrel::ScreenPoint;
using quentrel::ScreenRect;

TEST(QuickViewAnchor, TopLeftRectanglesBecomeBottomLeftOnesOfThePrimaryScreen) {
    struct Row {
        ScreenRect qt;
        double screenHeight;
        ScreenRect expected;
    };
    const std::vector<Row> rows = {
        {{1, 1, 22, 24}, 800, {1, 775, 22, 24}},        // a tray icon at the top edge
        {{0, 0, 1280, 800}, 800, {0, 0, 1280, 800}},    // the whole screen
        {{100, 776, 24, 24}, 800, {100, 0, 24, 24}},    // at the bottom edge
        {{1300, -30, 24, 24}, 800, {1300, 806, 24, 24}},  // above the primary screen
        {{5, 1000, 24, 24}, 800, {5, -224, 24, 24}},    // on a screen below it
    };
    for (const Row& row : rows) EXPECT_EQ(QuickViewAnchor::fromTopLeftOrigin(row.qt, row.screenHeight), row.expected);
}

TEST(QuickViewAnchor, AFrameWithoutAreaGivesTheFallbackSquare) {
    const ScreenRect visible{0, 0, 1920, 1048};
    const std::vector<ScreenGeometry> screen{{{0, 0, 1920, 1080}, visible}};  // a bar along the top
    const ScreenRect fallback{1700, 1048, 24, 24};
    using Clues = QuickViewAnchor::Clues;
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{ScreenRect{1800, 1056, 22, 24}, ScreenPoint{5, 5}}, screen, 0),
              (ScreenRect{1800, 1056, 22, 24}));
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{}, screen, 0), fallback);
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{ScreenRect{10, 10, 0, 0}}, screen, 0), fallback);
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{ScreenRect{10, 10, 22, 0}}, screen, 0), fallback);
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{ScreenRect{10, 10, -4, 24}}, screen, 0), fallback);
    // A visible frame that does not start at the origin: the square keys on its right and top edges,
    // inside the screen where nothing is reserved.
    const ScreenRect elsewhere{1920, 32, 1280, 992};
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{}, {{elsewhere, elsewhere}}, 0), (ScreenRect{2980, 1000, 24, 24}));
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{}, {}, std::nullopt), (ScreenRect{1220, 876, 24, 24}));
    // Under a bar thinner than the square, on the lower of two stacked screens: the square lies on
    // its own screen, where the quick view then opens.
    const std::vector<ScreenGeometry> stacked{{{0, 900, 1440, 900}, {0, 900, 1440, 900}},
                                              {{0, 0, 1440, 900}, {0, 0, 1440, 890}}};
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{}, stacked, 1), (ScreenRect{1220, 876, 24, 24}));
    // A main screen without a panel, beside one with a bottom panel: the tray is on that panel.
    const std::vector<ScreenGeometry> besidePanel{{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
                                                  {{1920, 312, 1366, 768}, {1920, 341, 1366, 739}}};
    EXPECT_EQ(QuickViewAnchor::anchor(Clues{}, besidePanel, 0), (ScreenRect{3066, 317, 24, 24}));
}

// Where a quick view of 360 × 420 opens from a tray that does not tell where its icon is, on a
// 1920 × 1080 screen whose panel of 44 takes one edge: at the click when it is known; from the menu,
// where the tray's window on a panel or an earlier click tells it; else beside the panel, at the end
// where it keeps its tray; inside the visible frame either way.
TEST(QuickViewAnchor, OnATrayWithoutGeometryTheQuickViewOpensAtTheClickElseBesideThePanel) {
    const ScreenRect whole{0, 0, 1920, 1080};
    const ScreenRect bottomTray{1150, 4, 120, 36}, bottomClick{1190, 10, 24, 24}, topClick{1190, 1054, 24, 24};
    const ScreenRect nowhere{-100, 1170, 10, 10}, onTheDesktop{1150, 500, 120, 36};
    const struct Row {
        const char* panel;
        ScreenRect visible;
        std::optional<ScreenPoint> click;
        double x, y;
        std::optional<ScreenRect> trayPlace = std::nullopt, earlier = std::nullopt;
    } rows[] = {
        {"top", {0, 0, 1920, 1036}, std::nullopt, 1532, 610},
        {"top", {0, 0, 1920, 1036}, ScreenPoint{1202, 1058}, 1022, 616},
        {"bottom", {0, 44, 1920, 1036}, std::nullopt, 1532, 44},
        {"bottom", {0, 44, 1920, 1036}, ScreenPoint{1202, 22}, 1022, 44},
        {"left", {44, 0, 1876, 1080}, std::nullopt, 44, 0},
        {"left", {44, 0, 1876, 1080}, ScreenPoint{22, 780}, 44, 342},
        {"right", {0, 0, 1876, 1080}, std::nullopt, 1516, 0},
        {"right", {0, 0, 1876, 1080}, ScreenPoint{1898, 780}, 1516, 342},
        {"none: the top right", whole, std::nullopt, 1532, 630},
        {"top and bottom: the top", {0, 48, 1920, 1004}, std::nullopt, 1532, 626},
        {"bottom, the menu: its tray's window", {0, 44, 1920, 1036}, std::nullopt, 1030, 44, bottomTray},
        {"bottom, the menu: a tray's window nowhere", {0, 44, 1920, 1036}, std::nullopt, 1022, 44, nowhere, bottomClick},
        {"top and bottom (MATE), the menu: the tray's window in the bottom one", {0, 48, 1920, 1004}, std::nullopt, 1030,
         48, bottomTray, topClick},
        {"top and bottom, the menu: an earlier click in the bottom one", {0, 48, 1920, 1004}, std::nullopt, 1022, 48,
         onTheDesktop, bottomClick},
    };
    for (const Row& row : rows) {
        const ScreenGeometry screen{whole, row.visible};
        const ScreenRect anchor =
            QuickViewAnchor::anchor({ScreenRect{}, row.click, row.trayPlace, row.earlier}, {screen}, 0);
        const ScreenRect placed = QuickPanelPlacement::frame(anchor, 360, 420, {screen}, 0);
        EXPECT_EQ(placed, (ScreenRect{row.x, row.y, 360, 420})) << row.panel << (row.click ? " with a click" : "");
    }
}

}  // namespace
