#pragma once

#include <functional>
#include <optional>

#include "Quentrel/App/Shared/QuickViewAnchor.h"

namespace quentrel {

// The agent's status item as its delegate sees it. Main queue only.
class AgentStatusItem {
public:
    // What the item reports to its delegate; it may report during its own construction.
    struct Events {
        // A click on the icon (the status item's action).
        std::function<void()> activated;
        // The item's menu is about to open: a click on the icon asked for it.
        std::function<void()> menuOpening;
        // No status item can be shown, as no tray is there: reported at most once, never once the
        // icon is shown. A tray that starts later still gets the icon.
        std::function<void()> unavailable;
    };

    virtual ~AgentStatusItem() = default;

    // The icon's frame in bottom-left-origin global points while it is shown; absent while it is
    // not, and empty when the tray does not tell where it is.
    virtual std::optional<ScreenRect> buttonFrame() const = 0;
    // Where the pointer is now while it is on a panel (outside its screen's work area), in
    // bottom-left-origin global points: on a tray that does not tell where its icon is, the place
    // of the click that has just activated the item. Absent elsewhere, and where the platform
    // does not tell it.
    virtual std::optional<ScreenPoint> pointerPosition() const = 0;
    // Where the tray's own window is, in bottom-left-origin global points, where the platform tells
    // it (the owner of the X11 tray selection, while mapped), whatever it holds; absent elsewhere.
    // Asking may wait on the display server.
    virtual std::optional<ScreenRect> trayPlace() const = 0;
};

}  // namespace quentrel
