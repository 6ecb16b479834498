/*
 * Answers each Qt screen's work area on X11 by reading the desktop over Qt's own xcb connection,
 * and falls back to Qt's answer without that connection or with a single screen. The Watch selects
 * property changes on the root and follows Qt's screen signals; each change only marks the areas
 * dirty and, once anyone has subscribed, restarts a single-shot timer. of() reads again lazily
 * when the areas are stale, and tell() runs the subscribers only when the answers differ from
 * those last told. read() gathers the windows, docks, struts and published areas in batched round
 * trips, hands the monitors in native pixels to x11::workAreasOf, and converts the results back to
 * Qt's coordinates.
 */
#include "X11WorkAreas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "X11Property.h"
#include "X11WorkAreaRule.h"
#include "X11Windows.h"

namespace platform {

namespace {

// How long the areas wait after a change before they are read again and the subscribers told: a
// panel that starts or a monitor that comes changes several properties and screens in a row.
constexpr int kSettleMilliseconds = 50;

// The atoms the areas read and watch, interned at once (one round trip).
struct Atoms {
    xcb_atom_t clientList = XCB_ATOM_NONE;      // _NET_CLIENT_LIST
    xcb_atom_t workArea = XCB_ATOM_NONE;        // _NET_WORKAREA
    xcb_atom_t currentDesktop = XCB_ATOM_NONE;  // _NET_CURRENT_DESKTOP
    xcb_atom_t windowType = XCB_ATOM_NONE;      // _NET_WM_WINDOW_TYPE
    xcb_atom_t dock = XCB_ATOM_NONE;            // _NET_WM_WINDOW_TYPE_DOCK
    xcb_atom_t partialStrut = XCB_ATOM_NONE;    // _NET_WM_STRUT_PARTIAL
    xcb_atom_t strut = XCB_ATOM_NONE;           // _NET_WM_STRUT
};

Atoms internAtoms(xcb_connection_t* x) {
    Atoms atoms;
    const std::pair<xcb_atom_t*, const char*> names[] = {
        {&atoms.clientList, "_NET_CLIENT_LIST"},          {&atoms.workArea, "_NET_WORKAREA"},
        {&atoms.currentDesktop, "_NET_CURRENT_DESKTOP"},  {&atoms.windowType, "_NET_WM_WINDOW_TYPE"},
        {&atoms.dock, "_NET_WM_WINDOW_TYPE_DOCK"},        {&atoms.partialStrut, "_NET_WM_STRUT_PARTIAL"},
        {&atoms.strut, "_NET_WM_STRUT"}};
    std::vector<xcb_intern_atom_cookie_t> asked;
    for (const auto& [atom, name] : names)
        asked.push_back(xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    // Replies are matched to names by index. A failed intern leaves that atom XCB_ATOM_NONE, which
    // nativeEventFilter never takes as a change.
    for (std::size_t n = 0; n < asked.size(); ++n)
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, asked[n], nullptr)) {
            *names[n].first = reply->atom;
            std::free(reply);
        }
    return atoms;
}

// A monitor in the root's pixels: Qt keeps a screen's corner where the server has it and divides
// its size by the screen's device pixel ratio.
QRect nativeGeometry(const QScreen& screen) {
    const QRect logical = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    // Only the size is scaled. For example, a logical 1280x720 screen at ratio 1.5 becomes
    // 1920x1080 with its corner unchanged.
    return {logical.topLeft(), QSize(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)))};
}

// A part of that monitor in Qt's coordinates again.
QRect logicalGeometry(const QScreen& screen, const QRect& native) {
    const QPoint corner = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    // This inverts nativeGeometry relative to the screen's corner. For example, with corner
    // (1920,0) and ratio 2, the native rectangle (1920,60,3840x2100) becomes (1920,30,1920x1050).
    return QRectF(QPointF(native.topLeft() - corner) / ratio + QPointF(corner), QSizeF(native.size()) / ratio).toRect();
}

}  // namespace

// The root window's watch and the areas it last read. A child of the application.
class X11WorkAreas::Watch final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Watch(xcb_connection_t* x)
        : QObject(qGuiApp), x_(x), root_(xcb_setup_roots_iterator(xcb_get_setup(x)).data->root), atoms_(internAtoms(x)) {
        listenToRoot();
        qGuiApp->installNativeEventFilter(this);
        settle_.setSingleShot(true);
        settle_.setInterval(kSettleMilliseconds);
        QObject::connect(&settle_, &QTimer::timeout, this, [this] { tell(); });
        // Screens present now are followed here. Later ones are followed through screenAdded.
        for (QScreen* screen : QGuiApplication::screens()) follow(screen);
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            follow(screen);
            changed();
        });
        // A removed screen only marks a change; stale() also sees that the screen count no longer
        // matches the entries.
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { changed(); });
    }
    QRect of(const QScreen& screen) {
        // With one screen, Qt's own available geometry is used.
        if (QGuiApplication::screens().size() <= 1) return screen.availableGeometry();
        // Reading happens only on demand, so a burst of changes without any question costs
        // nothing.
        if (stale()) read();
        for (const Entry& entry : entries_)
            if (entry.screen == &screen) return entry.area;
        // This covers a screen that is not among the entries of the last read.
        return screen.availableGeometry();
    }

    void subscribe(QObject* context, std::function<void()> changed) {
        subscribers_.push_back({context, std::move(changed)});
        // The first subscription takes the baseline, so the first tell() compares against what was
        // answerable then. This call may read the desktop.
        if (told_.empty()) told_ = answers();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking off 0x80 ignores the sent-event bit, so synthetic notifications count too.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notified = static_cast<const xcb_property_notify_event_t*>(message);
        const xcb_atom_t name = notified->atom;
        // The check against XCB_ATOM_NONE keeps an unknown publishedAtom_ or a failed intern from
        // matching.
        if (notified->window == root_ && name != XCB_ATOM_NONE &&
            (name == atoms_.clientList || name == atoms_.workArea || name == atoms_.currentDesktop ||
             name == publishedAtom_))
            changed();
        // This always returns false, so Qt still handles every event itself.
        return false;
    }

private:
    struct Entry {
        QScreen* screen;
        QRect geometry;
        qreal ratio;
        QRect area;
    };
    struct Subscriber {
        QPointer<QObject> context;
        std::function<void()> changed;
    };

    // Adds property changes to the events this client takes from the root (Qt's own among them).
    void listenToRoot() {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, root_), nullptr);
        if (!attributes) return;
        // The property-change bit is ORed into this client's existing mask, keeping Qt's own
        // selections on the root. The mask is written only when that bit was missing.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (mask != attributes->your_event_mask) {
            xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(x_);
        }
        std::free(attributes);
    }

    void follow(QScreen* screen) {
        // Every followed signal only marks a change; the areas are recomputed later.
        QObject::connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged, this, [this] { changed(); });
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { changed(); });
    }

    void changed() {
        dirty_ = true;
        // Restarting an active single-shot timer postpones it, so a run of changes gives one
        // tell() 50 ms after the last of them. Without subscribers only the flag is set.
        if (!subscribers_.empty()) settle_.start();
    }

    // Whether the areas read last no longer hold: the desktop changed since, or the screens did
    // (Qt may tell a subscriber of its own before this watch).
    bool stale() const {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Screens are compared by position as well, so a reordering also counts as stale.
        if (dirty_ || entries_.size() != std::size_t(screens.size())) return true;
        for (std::size_t n = 0; n < entries_.size(); ++n)
            if (entries_[n].screen != screens[qsizetype(n)] || entries_[n].geometry != screens[qsizetype(n)]->geometry() ||
                entries_[n].ratio != screens[qsizetype(n)]->devicePixelRatio())
                return true;
        return false;
    }

    // Each screen's area now, as subscribers compare them.
    std::vector<std::pair<QScreen*, QRect>> answers() {
        std::vector<std::pair<QScreen*, QRect>> now;
        // This goes through of(), so it may read the desktop, and it gives Qt's answer when there
        // is one screen.
        for (QScreen* screen : QGuiApplication::screens()) now.emplace_back(screen, of(*screen));
        return now;
    }

    void tell() {
        std::vector<std::pair<QScreen*, QRect>> now = answers();
        // Subscribers are not run when no screen's area changed.
        if (now == told_) return;
        told_ = std::move(now);
        // Subscribers whose context was destroyed are dropped. The rest are iterated over a copy,
        // so a callback that subscribes does not disturb the loop.
        std::erase_if(subscribers_, [](const Subscriber& subscriber) { return subscriber.context.isNull(); });
        const std::vector<Subscriber> subscribers = subscribers_;
        for (const Subscriber& subscriber : subscribers)
            if (subscriber.context) subscriber.changed();
    }

    // Reads the desktop in three round trips: the root's children, client list, current desktop
    // and size; which of those windows are mapped docks, and the name of the current desktop's
    // published areas; the docks' struts and places, and those areas.
    void read() {
        // The flag is cleared before the replies are awaited, so a change reported after this read
        // starts marks the areas stale again.
        dirty_ = false;
        const xcb_query_tree_cookie_t treeAsked = xcb_query_tree(x_, root_);
        const xcb_get_property_cookie_t clientsAsked = x11::askProperty(x_, root_, atoms_.clientList, XCB_ATOM_WINDOW);
        const xcb_get_property_cookie_t desktopAsked =
            x11::askProperty(x_, root_, atoms_.currentDesktop, XCB_ATOM_CARDINAL);
        const xcb_get_geometry_cookie_t rootAsked = xcb_get_geometry(x_, root_);
        // The client list and the root's children are merged and deduplicated below, so a dock
        // counts whichever of the two lists it appears in.
        std::vector<xcb_window_t> windows = x11::propertyItems(x_, clientsAsked);
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, treeAsked, nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        std::sort(windows.begin(), windows.end());
        windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
        const std::vector<std::uint32_t> desktop = x11::propertyItems(x_, desktopAsked);
        QSize rootSize;
        if (xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x_, rootAsked, nullptr)) {
            rootSize = QSize(size->width, size->height);
            std::free(size);
        }

        std::optional<xcb_intern_atom_cookie_t> publishedNameAsked;
        // Without a current-desktop property, desktop 0 is used.
        const std::string publishedName = "_GTK_WORKAREAS_D" + std::to_string(desktop.empty() ? 0 : desktop.front());
        // The name is interned only when it differs from the last one. Its reply is awaited after
        // the attribute requests are sent, so it shares their round trip.
        if (publishedName != publishedName_) {
            // Made where it does not exist yet: the watch knows it once a desktop publishes it.
            publishedNameAsked =
                xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(publishedName.size()), publishedName.c_str());
        }
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_property_cookie_t>> kindsAsked;
        for (const xcb_window_t window : windows)
            kindsAsked.emplace_back(xcb_get_window_attributes(x_, window),
                                    x11::askProperty(x_, window, atoms_.windowType, XCB_ATOM_ATOM));
        if (publishedNameAsked) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x_, *publishedNameAsked, nullptr);
            // If the intern fails, the stored name is cleared so the next read tries again.
            publishedAtom_ = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            publishedName_ = publishedAtom_ != XCB_ATOM_NONE ? publishedName : std::string();
            std::free(reply);
        }
        std::vector<xcb_window_t> docks;
        for (std::size_t n = 0; n < windows.size(); ++n) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(x_, kindsAsked[n].first, nullptr);
            // Only viewable docks count; a dock that is unmapped or lies under an unmapped
            // ancestor is skipped.
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            const std::vector<xcb_atom_t> types = x11::propertyItems(x_, kindsAsked[n].second);
            if (viewable && std::find(types.begin(), types.end(), atoms_.dock) != types.end()) docks.push_back(windows[n]);
        }

        // The published areas can be asked for only now, once the current desktop's atom is known.
        const std::optional<xcb_get_property_cookie_t> publishedAsked =
            publishedAtom_ != XCB_ATOM_NONE
                ? std::optional(x11::askProperty(x_, root_, publishedAtom_, XCB_ATOM_CARDINAL))
                : std::nullopt;
        struct Asked {
            xcb_get_property_cookie_t partialStrut, strut;
            xcb_get_geometry_cookie_t size;
            xcb_translate_coordinates_cookie_t corner;
        };
        std::vector<Asked> placesAsked;
        for (const xcb_window_t dock : docks)
            placesAsked.push_back({x11::askProperty(x_, dock, atoms_.partialStrut, XCB_ATOM_CARDINAL),
                                   x11::askProperty(x_, dock, atoms_.strut, XCB_ATOM_CARDINAL), xcb_get_geometry(x_, dock),
                                   xcb_translate_coordinates(x_, dock, root_, 0, 0)});
        const std::vector<std::uint32_t> published = publishedAsked ? x11::propertyItems(x_, *publishedAsked)
                                                                    : std::vector<std::uint32_t>();
        std::vector<x11::Panel> panels;
        for (const Asked& asked : placesAsked) {
            x11::Panel panel{x11::propertyItems(x_, asked.partialStrut), x11::propertyItems(x_, asked.strut), {}};
            xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x_, asked.size, nullptr);
            xcb_translate_coordinates_reply_t* corner = xcb_translate_coordinates_reply(x_, asked.corner, nullptr);
            // The frame is the dock's origin translated to the root plus its size. If either reply
            // fails, the frame stays empty and workAreasOf cuts nothing for it.
            if (size && corner) panel.frame = QRect(corner->dst_x, corner->dst_y, size->width, size->height);
            std::free(size);
            std::free(corner);
            panels.push_back(std::move(panel));
        }

        entries_.clear();
        std::vector<QRect> monitors;
        for (QScreen* screen : QGuiApplication::screens()) {
            // The geometry and ratio stored here are what stale() later compares against.
            entries_.push_back({screen, screen->geometry(), screen->devicePixelRatio(), {}});
            monitors.push_back(nativeGeometry(*screen));
        }
        // rootSize stays empty if the root's geometry could not be read. The returned areas line
        // up one for one with the monitors.
        const std::vector<QRect> areas = x11::workAreasOf(monitors, rootSize, panels, published);
        for (std::size_t n = 0; n < entries_.size(); ++n)
            entries_[n].area = logicalGeometry(*entries_[n].screen, areas[n]);
    }

    xcb_connection_t* x_;
    xcb_window_t root_;
    Atoms atoms_;
    std::string publishedName_;                 // _GTK_WORKAREAS_D<n> of the current desktop
    xcb_atom_t publishedAtom_ = XCB_ATOM_NONE;  // its atom
    bool dirty_ = true;
    std::vector<Entry> entries_;
    std::vector<Subscriber> subscribers_;
    std::vector<std::pair<QScreen*, QRect>> told_;  // the areas the subscribers were last told of
    QTimer settle_;
};

X11WorkAreas::X11WorkAreas() {
    // Without an xcb connection watch_ stays null, and every call goes to qt_.
    if (xcb_connection_t* x = x11::connection()) watch_ = new Watch(x);
}

// If the application has already deleted the Watch, the QPointer is null and the delete does
// nothing.
X11WorkAreas::~X11WorkAreas() { delete watch_.data(); }

QRect X11WorkAreas::of(const QScreen& screen) const { return watch_ ? watch_->of(screen) : qt_.of(screen); }

// With a watch, panels are known even on one screen, where Qt's answer is used.
bool X11WorkAreas::knowsPanels() const { return watch_ ? true : qt_.knowsPanels(); }

void X11WorkAreas::onChange(QObject* context, std::function<void()> changed) const {
    // Subscribers go to the watch when there is one, and otherwise to Qt's own notifications.
    if (watch_)
        watch_->subscribe(context, std::move(changed));
    else
        qt_.onChange(context, std::move(changed));
}

}  // namespace platform
