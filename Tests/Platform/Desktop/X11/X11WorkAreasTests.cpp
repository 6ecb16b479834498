#include "Platform/Desktop/X11/X11WorkAreas.h"

#include <sstream>

#include <QGuiApplication>
#include <QScreen>

#include "Quentrel/App/Agent/DesktopSupport.h"
#include "RectPrinting.h"

// One X screen cut into two monitors, 1920×1080 and a shorter 1366×768 on its right, and a panel
// at the bottom of the shorter one whose strut counts from the bottom of the whole screen, as the
// window manager reads it: Qt gives each monitor whole; the work areas cut the panel from the
// shorter one only, and follow it when it moves to the other.
TEST(X11WorkAreas, OnAScreenCutInTwoEachMonitorLosesItsOwnPanel) {
    REQUIRE_PROGRAMS("Xvfb", "xrandr");
    agenttest::AgentSandbox sandbox;
    agenttest::XServer server(sandbox, 3286, 1080);
    xcb_connection_t* x = server.connection();
    ASSERT_TRUE(x) << server.describe();
    std::istringstream outputs(server.run("xrandr"));  // "screen connected 3286x1080+0+0 ..."
    std::string output;
    for (std::string line; output.empty() && std::getline(outputs, line);)
        if (line.find(" connected") != std::string::npos) output = line.substr(0, line.find(' '));
    server.run("xrandr --setmonitor A 1920/508x1080/286+0+0 " + output);
    server.run("xrandr --setmonitor B 1366/361x768/203+1920+0 none");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t panel = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, panel, screen->root, 1920, 740, 1366, 28, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t dock = agenttest::detail::atom(x, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, panel, agenttest::detail::atom(x, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    const auto reserve = [&](std::uint32_t bottom, std::uint32_t from, std::uint32_t to) {
        const std::uint32_t strut[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, from, to};
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, panel, agenttest::detail::atom(x, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
    };
    reserve(340, 1920, 3285);
    xcb_map_window(x, panel);
    xcb_flush(x);

    // The display of the whole process: a desktop's platform theme (GTK's) opens its own.
    ::setenv("DISPLAY", server.display.c_str(), 1);
    char program[] = "X11WorkAreasTests", platformOption[] = "-platform", xcb[] = "xcb";
    char* arguments[] = {program, platformOption, xcb, nullptr};
    int count = 3;
    QGuiApplication application(count, arguments);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << server.run("xrandr --listmonitors");
    const QScreen& wide = *QGuiApplication::screenAt({0, 0});
    const QScreen& shorter = *QGuiApplication::screenAt({1920, 0});
    const platform::X11WorkAreas areas;
    EXPECT_EQ(areas.of(wide), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(areas.of(shorter), QRect(1920, 0, 1366, 740));

    // A window manager publishes the change on the root.
    int told = 0;
    QObject subscriber;
    areas.onChange(&subscriber, [&] { ++told; });
    xcb_configure_window(x, panel, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH,
                         std::array<std::uint32_t, 3>{0, 1052, 1920}.data());
    reserve(28, 0, 1919);
    const std::uint32_t workArea[4] = {0, 0, 3286, 1052};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, screen->root, agenttest::detail::atom(x, "_NET_WORKAREA"),
                        XCB_ATOM_CARDINAL, 32, 4, workArea);
    xcb_flush(x);
    EXPECT_TRUE(agenttest::waitUntil([&] {
        QGuiApplication::processEvents();
        return told > 0;
    }, 10));
    EXPECT_EQ(areas.of(wide), QRect(0, 0, 1920, 1052));
    EXPECT_EQ(areas.of(shorter), QRect(1920, 0, 1366, 768));
}
