#pragma once

class QByteArray;
class QWindow;

namespace platform {

// What the window manager does to a shown window of this program that Qt does not follow: it may
// hide the window and keep it mapped, or leave it on another workspace than the current one. Qt
// takes neither into its window's state. Main thread only.
class WindowManagerView {
public:
    virtual ~WindowManagerView() = default;

    // Whether the window manager keeps `window`, a shown top-level window, out of view.
    virtual bool keptOutOfView(const QWindow& window) const = 0;
    // Whether `message`, a native event of `eventType` as Qt hands them to native event filters,
    // may change what keptOutOfView answers for `window`.
    virtual bool announcesChange(const QByteArray& eventType, const void* message, const QWindow& window) const = 0;
};

}  // namespace platform
