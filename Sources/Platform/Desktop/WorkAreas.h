#pragma once

#include <functional>
#include <memory>

#include <QRect>

class QObject;
class QScreen;

namespace platform {

// The part of each monitor that windows may use: the monitor less the desktop's panels along its
// edges, in Qt's global coordinates. Qt 6.4 tells it on X11 only while there is one monitor (with
// more, QScreen::availableGeometry() is each monitor whole), so the X11 backend reads it from the
// desktop itself; elsewhere Qt's answer stands. Main thread only.
class WorkAreas {
public:
    virtual ~WorkAreas() = default;

    // The work area of `screen`, inside its geometry.
    virtual QRect of(const QScreen& screen) const = 0;
    // Whether of() follows the desktop's panels: false where the platform does not tell where they
    // are (Wayland), and of() is then each output whole.
    virtual bool knowsPanels() const = 0;
    // Runs `changed` whenever what of() answers may have changed (a monitor or a panel came, went,
    // moved or changed size), until `context` is destroyed.
    virtual void onChange(QObject* context, std::function<void()> changed) const = 0;
};

// The program's work areas: the ones installed by setWorkAreas(), else Qt's own (each screen's
// available geometry).
const WorkAreas& workAreas();
// Installs the work areas the program asks from now on; main thread, after QGuiApplication exists.
void setWorkAreas(std::unique_ptr<const WorkAreas> areas);

// Qt's own: each screen's available geometry, and Qt's signals of its changes.
class QtWorkAreas final : public WorkAreas {
public:
    QRect of(const QScreen& screen) const override;
    bool knowsPanels() const override;
    void onChange(QObject* context, std::function<void()> changed) const override;
};

}  // namespace platform
