#pragma once

#include <QPointer>

#include "Platform/Desktop/WorkAreas.h"

namespace platform {

// Each monitor's work area on X11, read from the desktop on Qt's connection (x11::workAreasOf: what
// the window manager publishes per monitor, else each monitor less the mapped dock windows' struts
// or frames), where Qt 6.4 gives each monitor whole as soon as there are two. Read once, then again
// only after the root says the desktop changed (its client list, work area, current desktop or
// published areas) or Qt says a screen did. With one monitor, and on another platform than xcb,
// Qt's own answer. Main thread only.
class X11WorkAreas final : public WorkAreas {
public:
    // Needs a QGuiApplication; it watches the root window for as long as that exists.
    X11WorkAreas();
    ~X11WorkAreas() override;
    X11WorkAreas(const X11WorkAreas&) = delete;
    X11WorkAreas& operator=(const X11WorkAreas&) = delete;

    QRect of(const QScreen& screen) const override;
    bool knowsPanels() const override;
    // Runs `changed` once what of() answers for some screen has changed, a short while after the
    // change (a panel that starts changes several properties in a row).
    void onChange(QObject* context, std::function<void()> changed) const override;

private:
    class Watch;
    QPointer<Watch> watch_;  // a child of the application; null off xcb and once it has gone
    QtWorkAreas qt_;
};

}  // namespace platform
