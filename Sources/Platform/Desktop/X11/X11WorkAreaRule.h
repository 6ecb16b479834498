#pragma once

#include <cstdint>
#include <vector>

#include <QRect>
#include <QSize>

namespace platform::x11 {

// A mapped dock window (a desktop's panel) as the work areas see it: what it reserves, as the
// window manager reads it, and where it is, in the root window's coordinates.
struct Panel {
    // _NET_WM_STRUT_PARTIAL as read: the room reserved from the root's left, right, top and bottom
    // edges, then where along each edge (left_start_y, left_end_y, right_start_y, right_end_y,
    // top_start_x, top_end_x, bottom_start_x, bottom_end_x, the ends included). Empty without one.
    std::vector<std::uint32_t> partialStrut;
    // _NET_WM_STRUT as read: the same four, each along the whole edge. Empty without one.
    std::vector<std::uint32_t> strut;
    QRect frame;
};

// Each monitor's work area, in the root's coordinates, in the order of `monitors`: the area the
// desktop publishes for it (`published`, the current desktop's _GTK_WORKAREAS_D<n> as read: x, y,
// width and height per monitor, in the window manager's order of monitors), taken by the monitor
// that holds it; else the monitor less the panels along its edges. A panel's strut counts from the
// edge of the whole root (`root`), which monitors of different sizes do not all reach: its band is
// cut from each monitor it reaches only where it lies along that monitor's edge (a band across the
// whole monitor belongs to a panel beyond it). Each panel's frame is cut too, from the edge it lies
// along: what a panel that reserves nothing covers, or one whose strut misses its own monitor.
// Never empty: a monitor that the cuts would leave nothing is whole.
std::vector<QRect> workAreasOf(const std::vector<QRect>& monitors, QSize root, const std::vector<Panel>& panels,
                               const std::vector<std::uint32_t>& published);

}  // namespace platform::x11
