/*
 * Holds the program's work-area source: a slot that setWorkAreas() fills and workAreas() reads,
 * falling back to a QtWorkAreas that lives for the whole program when the slot is empty.
 * QtWorkAreas answers from each screen's available geometry and relays Qt's screen signals.
 */
#include "WorkAreas.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

std::unique_ptr<const WorkAreas>& installed() {
    static std::unique_ptr<const WorkAreas> areas;
    return areas;
}

}  // namespace

const WorkAreas& workAreas() {
    static const QtWorkAreas qtAreas;
    const auto& areas = installed();
    return areas ? *areas : qtAreas;
}

void setWorkAreas(std::unique_ptr<const WorkAreas> areas) { installed() = std::move(areas); }

QRect QtWorkAreas::of(const QScreen& screen) const { return screen.availableGeometry(); }

bool QtWorkAreas::knowsPanels() const {
    // Qt's Wayland platform reports each output whole as its available area.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtWorkAreas::onChange(QObject* context, std::function<void()> changed) const {
    auto* application = qGuiApp;
    if (!application) return;
    const auto follow = [context, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, [changed] { changed(); });
        QObject::connect(screen, &QScreen::geometryChanged, context, [changed] { changed(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
    // Screens that appear later get the same two connections, and their arrival may itself change
    // the areas.
    QObject::connect(application, &QGuiApplication::screenAdded, context, [follow, changed](QScreen* screen) {
        follow(screen);
        changed();
    });
    // A removed screen's own connections end with it, so its removal, like a new primary screen,
    // is reported from the application.
    QObject::connect(application, &QGuiApplication::screenRemoved, context, [changed] { changed(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, context, [changed] { changed(); });
}

}  // namespace platform
