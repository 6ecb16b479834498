/*
 * Checks workAreasOf, which turns monitors, the root's size, the panels' struts and frames, and
 * the root's published list into one work area per monitor. The helper builds a panel that
 * reserves space along one side only, and each table row gives its expected areas in monitor
 * order. A failing row prints its name and its rectangles through PrintTo from RectPrinting.h.
 */
#include "Platform/Desktop/X11/X11WorkAreaRule.h"

#include <gtest/gtest.h>

#include "RectPrinting.h"

namespace {

using platform::x11::Panel;

// The values double as indices: the first four strut entries are the depths in this order, and the
// helper derives each side's start and end slots from the same value.
enum Side : std::size_t { left, right, top, bottom };

// A panel whose _NET_WM_STRUT_PARTIAL reserves `depth` from one edge of the root, from `start` to `end` along it.
Panel strut(Side side, std::uint32_t depth, std::uint32_t start, std::uint32_t end) {
    // Twelve cardinals: four depths, then a start and end pair per side in the same order, so
    // bottom (3) puts its depth at 3 and its range at 10 and 11.
    std::vector<std::uint32_t> partial(12, 0);
    partial[side] = depth;
    partial[4 + 2 * side] = start;
    partial[5 + 2 * side] = end;
    // The other two members stay empty; other rows fill them with an old four-value strut or the
    // panel's frame rectangle.
    return {partial, {}, {}};
}

}  // namespace

// A strut counts from the whole root's edge, which a shorter monitor does not reach: each monitor
// loses only what lies along its own edges, and a band across a whole monitor is a panel beyond it.
TEST(X11WorkAreaRule, EachMonitorLosesThePanelsAlongItsOwnEdges) {
    // Worked example: a bottom strut of 340 counts from the 1080-high root, so it reserves y 740
    // to 1080, which cuts the 768-high shortRight to 740 and misses tall's 1080 bottom edge only
    // where its range lies beyond x 1919.
    const QRect tall(0, 0, 1920, 1080), shortRight(1920, 0, 1366, 768), below(0, 1080, 1366, 768);
    const QSize wide(3286, 1080), high(1920, 1848);
    const struct Case {
        const char* name;
        std::vector<QRect> monitors;
        QSize root;
        std::vector<Panel> panels;
        // The root's published values in groups of four; the last two rows expect rectangles
        // matching single monitors to be taken, and one spanning both monitors to leave the
        // strut-based areas.
        std::vector<std::uint32_t> published;
        std::vector<QRect> areas;
    } cases[] = {
        {"bottom panel on the shorter", {tall, shortRight}, wide, {strut(bottom, 340, 1920, 3285)}, {},
         {tall, {1920, 0, 1366, 740}}},
        {"strut counted from its own monitor's bottom", {tall, shortRight}, wide,
         {{strut(bottom, 28, 1920, 3285).partialStrut, {}, {1920, 740, 1366, 28}}}, {}, {tall, {1920, 0, 1366, 740}}},
        {"a dock in the corner, narrower than tall", {tall, shortRight}, wide,
         {{strut(bottom, 28, 1897, 1919).partialStrut, {}, {1897, 1052, 23, 28}}}, {}, {{0, 0, 1920, 1052}, shortRight}},
        {"bottom panel on the taller", {tall, shortRight}, wide, {strut(bottom, 28, 0, 1919)}, {},
         {{0, 0, 1920, 1052}, shortRight}},
        {"old strut along the whole bottom", {tall, shortRight}, wide, {{{}, {0, 0, 0, 28}, {}}}, {},
         {{0, 0, 1920, 1052}, shortRight}},
        {"top panel on both", {tall, shortRight}, wide, {strut(top, 24, 0, 3285)}, {},
         {{0, 24, 1920, 1056}, {1920, 24, 1366, 744}}},
        {"shorter on the left, a panel at the seam", {{0, 0, 1366, 768}, {1366, 0, 1920, 1080}}, wide,
         {strut(bottom, 340, 0, 1365), strut(left, 1406, 0, 1079)}, {}, {{0, 0, 1366, 740}, {1406, 0, 1880, 1080}}},
        {"frames without struts, one across the seam", {tall, shortRight}, wide,
         {{{}, {}, {1800, 0, 300, 24}}, {{}, {}, {3238, 100, 48, 500}}, {std::vector<std::uint32_t>(12, 0), {}, {3000, 744, 200, 24}}},
         {}, {{0, 24, 1920, 1056}, {1920, 24, 1318, 720}}},
        {"stacked, panels at the seam and at the bottom", {tall, below}, high,
         {strut(bottom, 796, 0, 1919), strut(bottom, 28, 0, 1365)}, {}, {{0, 0, 1920, 1052}, {0, 1080, 1366, 740}}},
        {"three, right panel on the third", {tall, shortRight, {3286, 0, 1280, 1024}}, {4566, 1080},
         {strut(right, 30, 0, 1023), strut(bottom, 340, 1920, 3285)}, {},
         {tall, {1920, 0, 1366, 740}, {3286, 0, 1250, 1024}}},
        {"cuts that leave nothing", {tall, shortRight}, wide, {strut(left, 1000, 0, 99), strut(right, 2366, 0, 99)}, {},
         {tall, shortRight}},
        {"published, in another order", {tall, shortRight}, wide, {strut(bottom, 340, 1920, 3285)},
         {1920, 30, 1366, 700, 0, 0, 1900, 1080}, {{0, 0, 1900, 1080}, {1920, 30, 1366, 700}}},
        {"published across both", {tall, shortRight}, wide, {strut(bottom, 340, 1920, 3285)}, {0, 0, 3286, 740, 0, 0},
         {tall, {1920, 0, 1366, 740}}},
    };
    // Each row is checked independently; its name is streamed into the failure message so a broken
    // row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(platform::x11::workAreasOf(c.monitors, c.root, c.panels, c.published), c.areas) << c.name;
}
