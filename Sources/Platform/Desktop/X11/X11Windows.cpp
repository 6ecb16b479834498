#include "X11Windows.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include "Platform/Desktop/WindowPlacement.h"
#include "Platform/Desktop/WorkAreas.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "X11Property.h"

namespace platform::x11 {

namespace {

// The source of an activation request: an application (_NET_ACTIVE_WINDOW's first field).
constexpr std::uint32_t kRequestFromApplication = 1;
// More steps up than any chain of launchers has; ends the walk should the table change meanwhile.
constexpr int kMaximumAncestry = 64;
constexpr std::int32_t kInitProcess = 1;
// More windows than a desktop shows; bounds the search through the tree.
constexpr std::size_t kMostWindowsSearched = 4096;

xcb_window_t rootOf(xcb_connection_t* x) { return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root; }

// A window's mapped children, bottom to top.
std::vector<xcb_window_t> mappedChildren(xcb_connection_t* x, xcb_window_t parent) {
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, parent), nullptr);
    if (!tree) return children;
    const xcb_window_t* first = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> all(first, first + xcb_query_tree_children_length(tree));
    std::free(tree);
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (const xcb_window_t child : all) asked.push_back(xcb_get_window_attributes(x, child));
    for (std::size_t n = 0; n < all.size(); ++n) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(x, asked[n], nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) children.push_back(all[n]);
        std::free(attributes);
    }
    return children;
}

// The windows a top-level window may be: those the window manager lists, else without one that
// lists them the mapped children of the root, and theirs, where a window manager puts a window in
// its frame.
std::vector<xcb_window_t> topLevelWindows(xcb_connection_t* x) {
    const xcb_window_t root = rootOf(x);
    std::vector<xcb_window_t> windows = propertyItems(x, root, atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!windows.empty()) return windows;
    for (const xcb_window_t child : mappedChildren(x, root)) {
        windows.push_back(child);
        for (const xcb_window_t inner : mappedChildren(x, child)) windows.push_back(inner);
    }
    return windows;
}

// What each window says of itself, asked of the server all at once.
std::vector<ClientWindow> describe(xcb_connection_t* x, const std::vector<xcb_window_t>& windows) {
    const xcb_atom_t pid = atom(x, "_NET_WM_PID");
    const xcb_atom_t name = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    struct Asked {
        xcb_get_property_cookie_t process, machine, title, legacyTitle;
    };
    std::vector<Asked> asked;
    for (const xcb_window_t window : windows)
        asked.push_back({askProperty(x, window, pid, XCB_ATOM_CARDINAL),
                         askProperty(x, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING),
                         askProperty(x, window, name, utf8), askProperty(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)});
    std::vector<ClientWindow> described;
    for (std::size_t n = 0; n < windows.size(); ++n) {
        ClientWindow window{windows[n], std::nullopt, propertyBytes(x, asked[n].machine), propertyBytes(x, asked[n].title)};
        const std::vector<std::uint32_t> process = propertyItems(x, asked[n].process);
        if (process.size() == 1 && process[0] <= std::uint32_t(INT32_MAX))
            window.process = static_cast<std::int32_t>(process[0]);
        const std::string legacyTitle = propertyBytes(x, asked[n].legacyTitle);  // read also to free its reply
        if (window.title.empty()) window.title = legacyTitle;
        // A name list ends each name with a null byte.
        window.machine = window.machine.substr(0, window.machine.find('\0'));
        described.push_back(std::move(window));
    }
    return described;
}

// A place on the screen in the server's pixels, in Qt's coordinates.
QRect inQtCoordinates(int left, int top, int width, int height) {
    const qreal ratio = qGuiApp->devicePixelRatio();
    return QRectF(left / ratio, top / ratio, width / ratio, height / ratio).toRect();
}

// A window's place and size on the screen, in Qt's coordinates.
std::optional<QRect> placeOnScreen(xcb_connection_t* x, xcb_window_t window) {
    const xcb_window_t root = rootOf(x);
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(x, window);
    const xcb_translate_coordinates_cookie_t cornerAsked = xcb_translate_coordinates(x, window, root, 0, 0);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x, sizeAsked, nullptr);
    xcb_translate_coordinates_reply_t* corner = xcb_translate_coordinates_reply(x, cornerAsked, nullptr);
    std::optional<QRect> place;
    if (size && corner) place = inQtCoordinates(corner->dst_x, corner->dst_y, size->width, size->height);
    std::free(size);
    std::free(corner);
    return place;
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

void keepOutOfTaskbars(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::vector<xcb_atom_t> states{atom(x, "_NET_WM_STATE_SKIP_TASKBAR"), atom(x, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(x, XCB_PROP_MODE_APPEND, id, atom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(x);
}

void markAsUtility(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t type = atom(x, "_NET_WM_WINDOW_TYPE");
    std::vector<xcb_atom_t> types = propertyItems(x, id, type, XCB_ATOM_ATOM);
    types.insert(types.begin(), atom(x, "_NET_WM_WINDOW_TYPE_UTILITY"));
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(types.size()),
                        types.data());
    xcb_flush(x);
}

void openOnCurrentDesktop(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return;
    const std::vector<std::uint32_t> current =
        propertyItems(x, rootOf(x), atom(x, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (current.empty()) return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), atom(x, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, current.data());
    xcb_flush(x);
}

std::optional<QRect> viewablePlace(xcb_window_t window) {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable ? placeOnScreen(x, window) : std::nullopt;
}

std::optional<xcb_window_t> firstWindowOf(const std::vector<ClientWindow>& windows, std::int32_t process,
                                          const std::string& title, const std::string& host,
                                          const ParentProcess& parentOf) {
    const auto startedBy = [&](std::int32_t candidate) {
        for (int step = 0; step < kMaximumAncestry; ++step) {
            if (candidate == process) return true;
            if (candidate <= kInitProcess) return false;
            const std::optional<std::int32_t> parent = parentOf(candidate);
            if (!parent) return false;
            candidate = *parent;
        }
        return false;
    };
    for (const ClientWindow& window : windows)
        if (window.title == title && window.process && (window.machine.empty() || window.machine == host) &&
            startedBy(*window.process))
            return window.id;
    return std::nullopt;
}

std::optional<xcb_window_t> firstEmbeddedWindowOf(const std::vector<TreeWindow>& windows, std::int32_t process,
                                                  xcb_window_t root, const std::vector<xcb_window_t>& managed) {
    for (const TreeWindow& window : windows)
        if (window.process == process && window.parent != root &&
            std::find(managed.begin(), managed.end(), window.id) == managed.end() && window.width <= mostIconSide &&
            window.height <= mostIconSide)
            return window.id;
    return std::nullopt;
}

namespace {

// What the search keeps from one press to the next on Qt's connection: the atoms it asks with,
// and the icon found last, checked first by the next search (it stays while the agent runs).
struct SearchMemory {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t pid = XCB_ATOM_NONE;         // _NET_WM_PID
    xcb_atom_t clientList = XCB_ATOM_NONE;  // _NET_CLIENT_LIST
    std::int32_t process = 0;
    xcb_window_t icon = XCB_WINDOW_NONE;
};

SearchMemory& searchMemoryOf(xcb_connection_t* x) {
    static SearchMemory memory;
    if (memory.connection != x || memory.pid == XCB_ATOM_NONE || memory.clientList == XCB_ATOM_NONE) {
        const auto intern = [x](std::string_view name) {
            return xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.data());
        };
        const xcb_intern_atom_cookie_t pidAsked = intern("_NET_WM_PID"), listAsked = intern("_NET_CLIENT_LIST");
        memory = {x};
        for (auto [asked, interned] : {std::pair{pidAsked, &memory.pid}, std::pair{listAsked, &memory.clientList}})
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, asked, nullptr)) {
                *interned = reply->atom;
                std::free(reply);
            }
    }
    return memory;
}

// What the search asks of one window, all at once: whether it is viewable, who made it, its size
// and its children.
struct WindowAsked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t process;
    xcb_get_geometry_cookie_t size;
    xcb_query_tree_cookie_t tree;
};

WindowAsked askWindow(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pid) {
    return {xcb_get_window_attributes(x, window), askProperty(x, window, pid, XCB_ATOM_CARDINAL),
            xcb_get_geometry(x, window), xcb_query_tree(x, window)};
}

// The window as the search sees it, and its children; nothing unless it is viewable.
std::optional<TreeWindow> answerWindow(xcb_connection_t* x, xcb_window_t window, const WindowAsked& asked,
                                       std::vector<xcb_window_t>& children) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(x, asked.attributes, nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    const std::vector<std::uint32_t> made = propertyItems(x, asked.process);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x, asked.size, nullptr);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, asked.tree, nullptr);
    std::optional<TreeWindow> seen;
    if (viewable && size && tree) {
        seen = TreeWindow{window, tree->parent, std::nullopt, size->width, size->height};
        if (made.size() == 1 && made[0] <= std::uint32_t(INT32_MAX)) seen->process = std::int32_t(made[0]);
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.insert(children.end(), first, first + xcb_query_tree_children_length(tree));
    }
    std::free(size);
    std::free(tree);
    return seen;
}

}  // namespace

std::optional<QRect> embeddedPlaceOf(std::int32_t process) {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    const xcb_window_t root = rootOf(x);
    SearchMemory& memory = searchMemoryOf(x);
    const xcb_atom_t pid = memory.pid;
    // The icon found last, with its place, asked beside the client list: one round trip while it
    // is still there.
    const xcb_window_t lastIcon = memory.process == process ? memory.icon : xcb_window_t(XCB_WINDOW_NONE);
    const std::optional<WindowAsked> lastAsked =
        lastIcon != XCB_WINDOW_NONE ? std::optional(askWindow(x, lastIcon, pid)) : std::nullopt;
    const std::optional<xcb_translate_coordinates_cookie_t> lastCornerAsked =
        lastAsked ? std::optional(xcb_translate_coordinates(x, lastIcon, root, 0, 0)) : std::nullopt;
    const xcb_get_property_cookie_t managedAsked = askProperty(x, root, memory.clientList, XCB_ATOM_WINDOW);
    std::optional<xcb_query_tree_cookie_t> rootAsked =
        lastAsked ? std::nullopt : std::optional(xcb_query_tree(x, root));
    const std::vector<xcb_window_t> managed = propertyItems(x, managedAsked);
    if (lastAsked) {
        std::vector<xcb_window_t> unused;
        const std::optional<TreeWindow> last = answerWindow(x, lastIcon, *lastAsked, unused);
        xcb_translate_coordinates_reply_t* corner = xcb_translate_coordinates_reply(x, *lastCornerAsked, nullptr);
        std::optional<QRect> place;
        if (last && corner && firstEmbeddedWindowOf({*last}, process, root, managed))
            place = inQtCoordinates(corner->dst_x, corner->dst_y, last->width, last->height);
        std::free(corner);
        if (place) return place;
        memory.icon = XCB_WINDOW_NONE;
    }
    // Else down from the root, whose children are asked beside the client list when no icon was found last.
    if (!rootAsked) rootAsked = xcb_query_tree(x, root);
    std::vector<xcb_window_t> children;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, *rootAsked, nullptr)) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    // Level by level down the viewable windows, one round trip a level: each window of a level
    // asked at once, its children with it.
    for (std::size_t searched = 0; !children.empty() && searched < kMostWindowsSearched; searched += children.size()) {
        std::vector<WindowAsked> asked;
        for (const xcb_window_t window : children) asked.push_back(askWindow(x, window, pid));
        std::vector<TreeWindow> level;
        std::vector<xcb_window_t> below;
        for (std::size_t n = 0; n < children.size(); ++n)
            if (const auto seen = answerWindow(x, children[n], asked[n], below)) level.push_back(*seen);
        if (const auto icon = firstEmbeddedWindowOf(level, process, root, managed)) {
            memory.process = process;
            memory.icon = *icon;
            return placeOnScreen(x, *icon);
        }
        children = std::move(below);
    }
    return std::nullopt;
}

std::optional<xcb_window_t> windowOfProcess(std::int32_t process, const std::string& title) {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    return firstWindowOf(describe(x, topLevelWindows(x)), process, title, hostName(), parentProcessIdentifier);
}

std::unique_ptr<QWindow> makeTransientFor(QWidget& dialog, xcb_window_t owner) {
    xcb_connection_t* x = connection();
    if (!x) return nullptr;
    std::unique_ptr<QWindow> standIn(QWindow::fromWinId(static_cast<WId>(owner)));
    if (!standIn) return nullptr;
    // Qt names the transient parent in WM_TRANSIENT_FOR, and a modal window as such in
    // _NET_WM_STATE, when it maps the dialog.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.winId();
    dialog.windowHandle()->setTransientParent(standIn.get());
    // Centred over it, as Qt centres a dialog over its parent: Qt knows neither the place nor the
    // size of another program's window. (The size it will open at: Qt sizes it to its hint.)
    if (const std::optional<QRect> area = placeOnScreen(x, owner)) {
        QRect placed({}, dialog.sizeHint());
        placed.moveCenter(area->center());
        if (const QScreen* screen = QGuiApplication::screenAt(area->center()))
            placed.moveTo(WindowPlacement::inside(placed, workAreas().of(*screen)));
        dialog.move(placed.topLeft());
    }
    return standIn;
}

namespace {

// The X server's time now; absent without an answer. Only events carry it, and Qt's connection
// hands its events to Qt: a connection of its own (to Qt's server, which DISPLAY names, as the
// programs take no -display) changes a property of a window of its own and reads the time off the
// notification.
std::optional<xcb_timestamp_t> serverTime() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    std::optional<xcb_timestamp_t> now;
    if (!xcb_connection_has_error(x)) {
        const xcb_window_t probe = xcb_generate_id(x);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, probe, rootOf(x), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(x, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(x);
        // The server sends the notification at once; a broken connection ends the wait.
        while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
            const bool notified = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
            if (notified) now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (notified) break;
        }
    }
    xcb_disconnect(x);
    return now;
}

}  // namespace

bool activate(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return false;
    const xcb_window_t root = rootOf(x);
    const xcb_atom_t active = atom(x, "_NET_ACTIVE_WINDOW");
    const std::vector<xcb_atom_t> supported = propertyItems(x, root, atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), active) == supported.end()) return false;
    const std::optional<xcb_timestamp_t> now = serverTime();
    if (!now) return false;
    const std::vector<xcb_window_t> current = propertyItems(x, root, active, XCB_ATOM_WINDOW);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(window.winId());
    request.type = active;
    request.data.data32[0] = kRequestFromApplication;
    request.data.data32[1] = *now;
    request.data.data32[2] = current.empty() ? xcb_window_t(XCB_WINDOW_NONE) : current.front();
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x);
    return true;
}

}  // namespace platform::x11
