#include "X11WorkAreaRule.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace platform::x11 {

namespace {

enum class Edge { left, right, top, bottom };

// The room reserved along one edge of the root: a rectangle of the root, and that edge.
struct Band {
    QRect area;
    Edge edge;
};

constexpr std::size_t kStrutItems = 4;
constexpr std::size_t kPartialStrutItems = 12;
constexpr std::size_t kPublishedItems = 4;  // x, y, width, height

int clamped(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX / 2)); }

// The rectangle from `start` to `end` (both included) across an edge and `depth` into the root.
QRect bandAlong(Edge edge, QSize root, int depth, int start, int end) {
    const int length = end - start + 1;
    switch (edge) {
    case Edge::left: return {0, start, depth, length};
    case Edge::right: return {root.width() - depth, start, depth, length};
    case Edge::top: return {start, 0, length, depth};
    case Edge::bottom: return {start, root.height() - depth, length, depth};
    }
    return {};
}

// What a panel's struts reserve; none when it has no strut or reserves nothing.
std::vector<Band> reservedBands(const Panel& panel, QSize root) {
    constexpr Edge edges[] = {Edge::left, Edge::right, Edge::top, Edge::bottom};
    std::vector<Band> bands;
    const bool partial = panel.partialStrut.size() >= kPartialStrutItems;
    if (!partial && panel.strut.size() < kStrutItems) return bands;
    const std::vector<std::uint32_t>& items = partial ? panel.partialStrut : panel.strut;
    for (std::size_t side = 0; side < kStrutItems; ++side) {
        const int depth = clamped(items[side]);
        if (depth == 0) continue;
        const Edge edge = edges[side];
        const int length = edge == Edge::left || edge == Edge::right ? root.height() : root.width();
        const int start = partial ? clamped(items[kStrutItems + 2 * side]) : 0;
        const int end = partial ? clamped(items[kStrutItems + 2 * side + 1]) : length - 1;
        if (end >= start) bands.push_back({bandAlong(edge, root, depth, start, end), edge});
    }
    return bands;
}

// The edge of `monitor` a frame that reserves nothing lies along: a bar lies along the nearer of
// the two edges across it.
Edge edgeOfFrame(const QRect& frame, const QRect& monitor) {
    const QPoint centre = frame.intersected(monitor).center();
    if (frame.width() >= frame.height()) return centre.y() < monitor.center().y() ? Edge::top : Edge::bottom;
    return centre.x() < monitor.center().x() ? Edge::left : Edge::right;
}

// Cuts `reserved` from `area`, a part of `monitor`, from the monitor's `edge`; nothing when it
// does not reach the monitor, or spans it from that edge to the other (it is then beyond it).
void cut(QRect& area, const QRect& monitor, const QRect& reserved, Edge edge) {
    const QRect on = reserved.intersected(monitor);
    if (on.isEmpty()) return;
    const bool across = edge == Edge::left || edge == Edge::right ? on.width() == monitor.width()
                                                                  : on.height() == monitor.height();
    if (across) return;
    switch (edge) {
    case Edge::left: area.setLeft(std::max(area.left(), on.right() + 1)); break;
    case Edge::right: area.setRight(std::min(area.right(), on.left() - 1)); break;
    case Edge::top: area.setTop(std::max(area.top(), on.bottom() + 1)); break;
    case Edge::bottom: area.setBottom(std::min(area.bottom(), on.top() - 1)); break;
    }
}

// The published area that `monitor` holds; the first, as a monitor shown twice holds the same.
std::optional<QRect> publishedFor(const QRect& monitor, const std::vector<std::uint32_t>& published) {
    for (std::size_t at = 0; at + kPublishedItems <= published.size(); at += kPublishedItems) {
        // Coordinates are CARDINALs; a monitor left of or above the root's corner has none.
        const QRect area(clamped(published[at]), clamped(published[at + 1]), clamped(published[at + 2]),
                         clamped(published[at + 3]));
        if (!area.isEmpty() && monitor.contains(area)) return area;
    }
    return std::nullopt;
}

}  // namespace

std::vector<QRect> workAreasOf(const std::vector<QRect>& monitors, QSize root, const std::vector<Panel>& panels,
                               const std::vector<std::uint32_t>& published) {
    std::vector<QRect> areas;
    for (const QRect& monitor : monitors) {
        if (const std::optional<QRect> area = publishedFor(monitor, published)) {
            areas.push_back(*area);
            continue;
        }
        QRect area = monitor;
        for (const Panel& panel : panels) {
            const std::vector<Band> bands = reservedBands(panel, root);
            for (const Band& band : bands) cut(area, monitor, band.area, band.edge);
            // Also where it reserves room: some panels (trayer) count their strut from their own
            // monitor's edge, which on a shorter monitor reserves a band beside the panel. Its
            // strut names its edge, which the shape of a small dock in a corner would not.
            if (panel.frame.intersects(monitor))
                cut(area, monitor, panel.frame, bands.empty() ? edgeOfFrame(panel.frame, monitor) : bands.front().edge);
        }
        areas.push_back(area.isEmpty() ? monitor : area);
    }
    return areas;
}

}  // namespace platform::x11
