#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

class QRect;
class QWidget;
class QWindow;

namespace platform {

// What the programs ask of the X server beyond Qt's own reach, over Qt's connection. Every
// function does nothing (or returns nothing) on another platform than xcb.
namespace x11 {

// Qt's connection to the X server; null on another platform.
xcb_connection_t* connection();

// The atom of that name (interned when it does not exist yet); XCB_ATOM_NONE without an answer.
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name);

// Keeps a top-level window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and
// _SKIP_PAGER). Before the window is first shown: the state is then the one it is mapped with,
// which Qt keeps when it adds its own.
void keepOutOfTaskbars(QWidget& window);

// Makes a top-level window that Qt makes as an ordinary one (Qt::Window), before it is first shown,
// a utility window as Qt makes a tool window (_NET_WM_WINDOW_TYPE_UTILITY before the types Qt gave
// it), but not transient: Qt marks a tool window without a parent transient for the application's
// group leader (WM_TRANSIENT_FOR), and KWin keeps a window transient for its group on the
// workspace of the group's other windows, where Plasma then takes the person.
void markAsUtility(QWidget& window);

// Opens a top-level window that is not shown yet on the workspace the person is on (the root's
// _NET_CURRENT_DESKTOP as its _NET_WM_DESKTOP), where the window manager would put it elsewhere:
// openbox, for one, takes a utility window that is transient for no window as transient for its
// group. Nothing where the window manager names no current workspace.
void openOnCurrentDesktop(QWidget& window);

// Where a window is on the screen, in Qt's coordinates, while it is viewable (mapped, as are the
// windows it lies in); nothing else, or on another platform than xcb.
std::optional<QRect> viewablePlace(xcb_window_t window);

// A window of the tree under the root, as the search for an embedded one sees it.
struct TreeWindow {
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_window_t parent = XCB_WINDOW_NONE;
    std::optional<std::int32_t> process;  // _NET_WM_PID
    int width = 0;
    int height = 0;
};
// More than any tray gives an icon on a side.
inline constexpr int mostIconSide = 128;

// The first of `windows` that `process` made and that another window holds as an XEmbed tray holds
// its icons: its parent is not the root, the window manager does not manage it (it is not one of
// `managed`, _NET_CLIENT_LIST, whose windows it holds in its frames), and it is no larger than an
// icon. Nothing when there is none.
std::optional<xcb_window_t> firstEmbeddedWindowOf(const std::vector<TreeWindow>& windows, std::int32_t process,
                                                  xcb_window_t root, const std::vector<xcb_window_t>& managed);

// Where the tray icon of `process` (firstEmbeddedWindowOf, among the viewable windows of Qt's X
// server) is, in Qt's coordinates; nothing without one, or on another platform than xcb.
std::optional<QRect> embeddedPlaceOf(std::int32_t process);

// What a top-level window says of itself: the process that made it (_NET_WM_PID), the machine that
// process runs on (WM_CLIENT_MACHINE; empty when unnamed) and its title.
struct ClientWindow {
    xcb_window_t id = XCB_WINDOW_NONE;
    std::optional<std::int32_t> process;
    std::string machine;
    std::string title;
};

// A process's parent; nothing when it is not known.
using ParentProcess = std::function<std::optional<std::int32_t>(std::int32_t)>;

// The first of `windows` titled `title` that was made on this machine (`host`; a window that names
// no machine counts as made here) by `process` or by a process it started, however indirectly (a
// launcher or wrapper may stand between). Process ids are only compared on one machine.
std::optional<xcb_window_t> firstWindowOf(const std::vector<ClientWindow>& windows, std::int32_t process,
                                          const std::string& title, const std::string& host,
                                          const ParentProcess& parentOf);

// The top-level window titled `title` of `process` (as firstWindowOf tells it) on Qt's X server:
// among the windows the window manager lists in _NET_CLIENT_LIST, else among the mapped windows
// under the root and those in their frames. Nothing when there is none, or on another platform.
std::optional<xcb_window_t> windowOfProcess(std::int32_t process, const std::string& title);

// Makes a top-level dialog, before it is shown, transient for another program's window and modal
// for it: the window manager then keeps it above that window, also after a click there, and gives
// it the focus such a click would take. It opens centred over that window. Returns the stand-in
// for that window, to keep while the dialog is shown; null (and nothing changed) on another
// platform than xcb.
std::unique_ptr<QWindow> makeTransientFor(QWidget& dialog, xcb_window_t owner);

// Asks the window manager to raise a shown top-level window and give it the focus, as the answer
// to what the user has just done in another program (a click there that asked for the window).
// The request carries the server's time now, which is later than that action: a window manager
// that refuses requests older than the user's last action (mutter, for one) grants it, where Qt's own
// request carries the time of the last event this program saw. False, and nothing asked, on
// another platform than xcb or without a window manager that takes such requests.
bool activate(QWidget& window);

}  // namespace x11

}  // namespace platform
