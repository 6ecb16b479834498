/*
 * Lists every screen with its work area, both flipped into presentations' bottom-left-origin
 * coordinates, primary screen first; empty when Qt reports no primary screen.
 */
#include "ScreenGeometries.h"

#include <QGuiApplication>
#include <QScreen>

#include "Platform/Desktop/WorkAreas.h"
#include "QuickViewAnchor.h"

namespace quentrel {

std::vector<ScreenGeometry> screenGeometries() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    // The flip is about the primary screen's bottom edge: with the primary at y 0 and 1080 high, a
    // top-left rect at y 0 and 30 high becomes y 1050.
    const auto converted = [height = primary->geometry().y() + primary->geometry().height()](const QRect& r) {
        return QuickViewAnchor::fromTopLeftOrigin({double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                                                  height);
    };
    const auto geometry = [&](const QScreen& screen) {
        return ScreenGeometry{converted(screen.geometry()), converted(platform::workAreas().of(screen))};
    };
    // Primary first, so index 0 names it as the main screen.
    std::vector<ScreenGeometry> all{geometry(*primary)};
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) all.push_back(geometry(*screen));
    return all;
}

}  // namespace quentrel
