// The built agent on a real X server (Xvfb): its status item in a real system tray (trayer) that
// starts after it, clicked with xdotool; a StatusNotifierWatcher that appears on the session bus
// after it; its display (Xvfb, or weston's Wayland) ending under it, also in its first moments and
// where Qt would take its GTK theme; an X server where it is the only client; a start on a
// display while it runs without one, on its session bus or another; and a session bus that Qt
// starts inside it. Skipped where these programs are not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTest>

#include "DesktopSupport.h"
#include "Quentrel/App/DisplayCheck.h"
#include "Quentrel/Support/DisplayPlatform.h"
#include "Support/ContrastRatio.h"

namespace {

using agenttest::AgentSandbox;
using agenttest::ChildProcess;
using agenttest::json;
using agenttest::kScreenHeight;
using agenttest::onDisplay;
using agenttest::waitUntil;
using agenttest::which;
using agenttest::XServer;

constexpr char kBundleIdentifier[] = "local.mirosal.Kavrinet";
constexpr char kLoginLaunch[] = "aevt/oapp/lgit";  // a login start opens no window
constexpr char kAppStarted[] = "앱 시작 · 마운트 유지 관측 모드";

std::vector<std::string> loggedEvents(const std::string& log);

TEST(AgentDesktop, AClickOnTheIconInATrayThatStartedLaterOpensTheQuickViewAnchoredAtTheIcon) {
    REQUIRE_PROGRAMS("Xvfb", "trayer", "xdotool", "xwininfo", "dbus-send");
    AgentSandbox sandbox;
    XServer x(sandbox);
    ASSERT_FALSE(x.display.empty()) << x.describe();
    const auto env = onDisplay(sandbox, x, kLoginLaunch);
    ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
    ASSERT_TRUE(waitUntil([] { return agenttest::busNameOwned(kBundleIdentifier); })) << agent.standardError();

    ChildProcess tray(which("trayer"), {"--edge", "top"}, env, sandbox.root / "trayer.err");
    std::optional<std::array<int, 4>> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = agenttest::dockedIcon(x)).has_value(); }))
        << agent.describe() << tray.describe() << x.describe();
    EXPECT_EQ(sandbox.stub.instances(), 0);

    agenttest::clickAt(x, *icon);
    ASSERT_TRUE(waitUntil([&] { return !sandbox.stub.withoutStates(1).empty(); }))
        << agent.describe() << tray.describe() << x.describe();
    const std::vector<double> anchor = {double((*icon)[0]), double(kScreenHeight - ((*icon)[1] + (*icon)[3])),
                                        double((*icon)[2]), double((*icon)[3])};
    const json expected = {{"present", {{"_0", {{"window", "quick-view"}, {"anchor", anchor}}}}}};
    EXPECT_EQ(sandbox.stub.withoutStates(1).front(), expected);
    agent.signal(SIGTERM);
    EXPECT_EQ(agent.waitForExit(), 0);
}

// The status item reads on a light panel (the tray's default, the usual #DCDAD5) and on a dark
// one: a tenth of the icon at least stands apart from the panel by 3:1 or more.
TEST(AgentDesktop, TheIconStandsOutOnALightAndOnADarkPanel) {
    REQUIRE_PROGRAMS("Xvfb", "trayer", "xdotool", "xwininfo", "dbus-send");
    for (const auto& [panel, tint] : {std::pair{"light", ""}, {"dark", "0x2B2B2B"}}) {
        AgentSandbox sandbox;
        XServer x(sandbox);
        const auto env = onDisplay(sandbox, x, kLoginLaunch);
        ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
        std::vector<std::string> options{"--edge", "top"};
        if (*tint) options.insert(options.end(), {"--transparent", "true", "--alpha", "0", "--tint", tint});
        ChildProcess tray(which("trayer"), options, env, sandbox.root / "trayer.err");
        std::optional<std::array<int, 4>> icon;
        ASSERT_TRUE(waitUntil([&] { return (icon = agenttest::dockedIcon(x)).has_value(); }))
            << agent.describe() << tray.describe() << x.describe();
        const auto [left, top, width, height] = *icon;
        int standingOut = 0;
        waitUntil([&] {
            const QImage screen = agenttest::screenImage(x);
            standingOut = 0;
            for (int row = top; row < top + height; ++row)  // against a corner, which the glyph leaves clear
                for (int column = left; column < left + width; ++column)
                    standingOut +=
                        testsupport::contrastRatio(screen.pixelColor(column, row), screen.pixelColor(left, top)) >= 3;
            return standingOut >= width * height / 10;
        }, 10);
        EXPECT_GE(standingOut, width * height / 10) << panel;
        agenttest::screenshot(x, std::string("desktop-tray-icon-on-a-") + panel + "-panel");
    }
}

// On an X server where the agent is the first and only client, the agent stays on it: its check
// of the display keeps the server a client until Qt's own connection is there. (Xvfb -terminate
// ends at what would be its first reset: a check that let go first would end it before Qt came.)
// So also on one that wants a cookie, which would refuse a check without it, and end.
TEST(AgentDesktop, OnAnXServerWithNoOtherClientTheAgentStaysOnIt) {
    REQUIRE_PROGRAMS("Xvfb", "xauth", "trayer", "xwininfo", "dbus-send");
    for (const bool cookie : {false, true}) {
        SCOPED_TRACE(cookie ? "with a cookie" : "without a cookie");
        AgentSandbox sandbox;
        XServer x(sandbox, agenttest::kScreenWidth, kScreenHeight, true, cookie);
        ASSERT_FALSE(x.display.empty()) << x.describe();
        const auto env = onDisplay(sandbox, x, kLoginLaunch);
        ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
        ASSERT_TRUE(waitUntil([] { return agenttest::busNameOwned(kBundleIdentifier); })) << agent.describe();
        ASSERT_TRUE(x.running()) << agent.describe() << x.describe();
        ChildProcess tray(which("trayer"), {"--edge", "top"}, env, sandbox.root / "trayer.err");
        EXPECT_TRUE(waitUntil([&] { return agenttest::dockedIcon(x).has_value(); }))
            << agent.describe() << tray.describe() << x.describe();
        EXPECT_EQ(agent.standardError().find("no display"), std::string::npos) << agent.describe();
        agent.signal(SIGTERM);
        EXPECT_EQ(agent.waitForExit(), 0) << agent.describe();
        x.end();
    }
}

// A display of the test's own before the X server `x` (an abstract socket "/tmp/.X11-unix/X<n>"):
// it relays each connection, and ends those that `cut` names (by their order, from 0) right after
// the server has answered their set-up.
struct CuttingProxy {
    CuttingProxy(const XServer& x, std::function<bool(int)> cut) {
        for (int number = 3000 + ::getpid() % 5000; display.empty() && number < 9000; ++number)
            if (at(listener, std::to_string(number), ::bind) && ::listen(listener, 8) == 0)
                display = ":" + std::to_string(number);
        accepting = std::jthread([this, number = x.display.substr(1), cut = std::move(cut)] {
            for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                at(server, number, ::connect);
                sockets.insert(sockets.end(), {client, server});
                relays.emplace_back(relay, client, server, cut(connections++));
            }
        });
    }
    ~CuttingProxy() {
        ::shutdown(listener, SHUT_RDWR);  // ends the accept
        accepting = {};
        for (const int socket : sockets) ::shutdown(socket, SHUT_RDWR);
        relays.clear();
        for (const int socket : sockets) ::close(socket);
        ::close(listener);
    }
    static bool at(int socket, const std::string& number, int (*call)(int, const sockaddr*, socklen_t)) {
        sockaddr_un name{AF_UNIX, {}};
        const std::string path = "/tmp/.X11-unix/X" + number;
        path.copy(name.sun_path + 1, sizeof name.sun_path - 2);
        const auto length = socklen_t(sizeof(sa_family_t) + 1 + path.size());
        return call(socket, reinterpret_cast<const sockaddr*>(&name), length) == 0;
    }
    static void relay(int client, int server, bool cut) {
        std::string answer;  // 8 bytes, then 4 times the number in its bytes 6 and 7
        pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char bytes[4096];
        for (bool relaying = true; relaying && ::poll(ends, 2, -1) > 0;)
            for (int from = 0; from < 2 && relaying; ++from) {
                if (ends[from].revents == 0) continue;
                const ssize_t n = ::read(ends[from].fd, bytes, sizeof bytes);
                relaying = n > 0 && ::send(ends[1 - from].fd, bytes, std::size_t(n), MSG_NOSIGNAL) == n;
                if (relaying && from == 1 && cut) answer.append(bytes, std::size_t(n));
                const auto length = [&](std::size_t at) { return std::size_t(std::uint8_t(answer[at])); };
                if (answer.size() >= 8) relaying = answer.size() < 8 + 4 * (length(6) | length(7) << 8);
            }
        for (const int socket : {client, server}) ::shutdown(socket, SHUT_RDWR);
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string display;  // empty when no number was free
    std::atomic<int> connections = 0;
    std::vector<int> sockets;
    std::vector<std::jthread> relays;
    std::jthread accepting;
};

// A display that breaks Qt's connection as it starts while the check's lives (every second
// connection cut after its set-up): the agent begins anew at most once, to observe without a
// display, and says so in its line. One whose first two connections (the check's and Qt's) are cut
// is reached by the start that began anew, with the launch event kept. Either way the agent keeps
// its name. A crash in Qt's start where the check's connection lives, on a server that wants a
// cookie, takes its course at once.
TEST(AgentDesktop, AStartThatLosesItsDisplayBeginsAnewAtMostOnceUnderItsName) {
    REQUIRE_PROGRAMS("Xvfb", "xauth", "dbus-send");
    enum class Outcome { observes, reaches, crashes };
    const struct { const char* name; std::function<bool(int)> cut; Outcome outcome; } rows[] = {
        {"every second connection cut", [](int n) { return n % 2 == 1; }, Outcome::observes},
        {"the first two connections cut", [](int n) { return n < 2; }, Outcome::reaches},
        {"XOpenDisplay crashes", [](int) { return false; }, Outcome::crashes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AgentSandbox sandbox;
        XServer x(sandbox, agenttest::kScreenWidth, kScreenHeight, false, row.outcome == Outcome::crashes);
        ASSERT_FALSE(x.display.empty()) << x.describe();
        CuttingProxy proxy(x, row.cut);
        ASSERT_FALSE(proxy.display.empty());
        auto env = onDisplay(sandbox, x, kLoginLaunch);
        env["DISPLAY"] = proxy.display;
        if (row.outcome == Outcome::crashes) {
            x.admit(proxy.display);
            env["LD_PRELOAD"] = KAVRINET_CRASHING_XOPENDISPLAY;
            env["ASAN_OPTIONS"] += ":verify_asan_link_order=0";  // the sanitized build's runtime comes second
        }
        ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
        if (row.outcome == Outcome::crashes) {
            EXPECT_EQ(agent.waitForExit(10), 128 + SIGSEGV) << agent.describe();
            EXPECT_LE(proxy.connections, 2) << agent.describe();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return loggedEvents(agent.standardError()).size() == 1; }, 10)) << agent.describe();
        const std::string line = agent.standardError();
        EXPECT_EQ(line.find("Kavrinet: no display (") != std::string::npos, row.outcome == Outcome::observes) << line;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LE(proxy.connections, 4) << agent.describe();
        EXPECT_EQ(TemporaryFolder::readFile("/proc/" + std::to_string(agent.pid()) + "/comm"), "Kavrinet\n");
        EXPECT_EQ(loggedEvents(agent.standardError()).size(), 1u) << agent.describe();
        EXPECT_EQ(sandbox.stub.instances(), 0);  // a login start opens no window
        agent.signal(SIGTERM);
        EXPECT_EQ(agent.waitForExit(), 0) << agent.describe();
    }
}

// Where Qt would take its GTK 3 theme (a GTK desktop named, or QT_QPA_PLATFORMTHEME=gtk3), the
// agent starts without GDK: no GTK library is in the process on a display, and a display that ends
// in the agent's first moments ends it as on quit (status 0, its start on disk) or leaves it
// observing after its one line, never otherwise.
TEST(AgentDesktop, WhereQtWouldTakeItsGtkThemeTheAgentStartsWithoutGdk) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-send");
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        double endsAfter = 0;  // seconds after the start; 0: the display stays
    } cases[] = {
        {"Xfce", {{"XDG_CURRENT_DESKTOP", "XFCE"}}},
        {"the theme asked for", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}},
        {"Xfce, ended at once", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, 0.01},
        {"Xfce, ended after 0.1 s", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, 0.1},
        {"Xfce, ended after 0.2 s", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, 0.2},
        {"Xfce, ended after 0.3 s", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, 0.3},
        {"the theme asked for, ended after 0.15 s", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}, 0.15},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AgentSandbox sandbox;
        XServer x(sandbox);
        ASSERT_FALSE(x.display.empty()) << x.describe();
        auto env = onDisplay(sandbox, x, kLoginLaunch);
        env.insert(test.environment.begin(), test.environment.end());
        ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
        if (test.endsAfter == 0) {
            ASSERT_TRUE(waitUntil([] { return agenttest::busNameOwned(kBundleIdentifier); })) << agent.describe();
            const std::string maps = TemporaryFolder::readFile("/proc/" + std::to_string(agent.pid()) + "/maps");
            EXPECT_EQ(maps.find("libgdk-3"), std::string::npos);
            EXPECT_EQ(maps.find("libgtk-3"), std::string::npos);
            agent.signal(SIGTERM);
            EXPECT_EQ(agent.waitForExit(), 0) << agent.describe();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(test.endsAfter));
        x.end();
        // Observing: its start is logged (on standard error, without a system log).
        const std::string line = "; observing without a status item\n";
        waitUntil([&] {
            const std::string log = agent.standardError();
            return !agent.running() || (log.find(line) != log.npos && log.find(kAppStarted) != log.npos);
        });
        if (agent.running()) {
            EXPECT_NE(agent.standardError().find("Kavrinet: no display ("), std::string::npos) << agent.describe();
            agent.signal(SIGTERM);
        }
        EXPECT_EQ(agent.waitForExit(), 0) << agent.describe();
        EXPECT_NE(TemporaryFolder::readFile(sandbox.recentEvents()).find(kAppStarted), std::string::npos)
            << agent.describe();
    }
}

// A UI app that cannot start is told in a box as wide as its text, with Qt's words in Korean.
TEST(AgentDesktop, TheLaunchFailureAlertFitsItsText) {
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwininfo", "dbus-send");
    AgentSandbox sandbox;
    XServer x(sandbox);
    auto env = onDisplay(sandbox, x, std::nullopt);  // a start by hand asks for the welcome window
    env["LANG"] = "ko_KR.UTF-8";
    ChildProcess agent(KAVRINET_AGENT_WITHOUT_UI, {}, env, sandbox.root / "agent.err");
    std::optional<agenttest::XWindow> alert;
    ASSERT_TRUE(waitUntil([&] { return (alert = agenttest::viewableWindow(x, "^Kavrinet$", "Kavrinet")).has_value(); }))
        << agent.describe() << x.describe();
    EXPECT_GE(alert->frame[2], 300);
    agenttest::screenshot(x, "desktop-launch-failure-alert", alert->frame);
}

// What a panel's StatusNotifierWatcher offers: a host is registered, items register with it.
class FakeStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) { items_ << service; }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

// The item's menu, for hosts that open it on a click (GNOME's AppIndicator extension), holds the
// application menu's items, each doing what that item does; a click (Activate, as Xfce's panel,
// waybar or KDE send it) still toggles the quick view, anchored where the pointer clicked on the
// panel; the menu's "빠른 보기", with the pointer elsewhere, opens it where that click was.
TEST(AgentDesktop, AStatusNotifierWatcherThatAppearsLaterGetsTheItem) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-send", "xdotool", "openbox");
    AgentSandbox sandbox;
    XServer x(sandbox);
    ASSERT_FALSE(x.display.empty());
    agenttest::FramedDesktop desktop(sandbox, x);  // a top panel of 28
    ASSERT_TRUE(desktop.ready()) << desktop.describe() << x.describe();
    ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, onDisplay(sandbox, x, kLoginLaunch), sandbox.root / "agent.err");
    ASSERT_TRUE(waitUntil([] { return agenttest::busNameOwned(kBundleIdentifier); })) << agent.standardError();

    FakeStatusNotifierWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject("/StatusNotifierWatcher", &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, int(agenttest::kPatience * 1000)))
        << agent.standardError();
    // gdbus prints what the locale cannot encode as "?": a bare machine has no locale at all.
    const std::string item =
        "LC_ALL=C.UTF-8 gdbus call --session --dest " + watcher.items().value(0).toStdString() + " -o ";
    const std::string menu = item + "/MenuBar -m com.canonical.dbusmenu.";  // the item's Menu
    const std::string layout = agenttest::capture(menu + "GetLayout -- 0 -1 '@as []'");
    std::vector<std::string> ids, labels;  // each child is <(id, {…, 'label': <'…'>, …}, @av [])>
    for (std::size_t at = layout.find("<("); at != std::string::npos; at = layout.find("<(", at + 1)) {
        const std::size_t label = layout.find("'label': <'", at) + std::strlen("'label': <'");
        ids.push_back(layout.substr(at + 2, layout.find(',', at) - at - 2));
        labels.push_back(layout.substr(label, layout.find('\'', label) - label));
    }
    ASSERT_EQ(labels, (std::vector<std::string>{"빠른 보기", "대시보드", "설정…", "Kavrinet 종료"})) << layout;
    x.run("xdotool mousemove 1000 14");
    agenttest::capture(item + "/StatusNotifierItem -m org.kde.StatusNotifierItem.Activate 1000 14");
    x.run("xdotool mousemove 1000 400");
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) agenttest::capture(menu + "Event " + ids[i] + " clicked '<0>' 0");
    ASSERT_TRUE(waitUntil([&] { return sandbox.stub.withoutStates(1).size() == 4; })) << agent.standardError();
    for (const auto& [at, window] : {std::pair{0u, "quick-view"}, {1u, "quick-view"}, {2u, "status"}, {3u, "settings"}})
        EXPECT_EQ(sandbox.stub.withoutStates(1)[at]["present"]["_0"]["window"], window);
    // A square centred on the pointer, at (1000, 786) from the bottom left, both times.
    EXPECT_EQ(sandbox.stub.withoutStates(1)[0]["present"]["_0"]["anchor"], (std::vector<double>{988, 774, 24, 24}));
    EXPECT_EQ(sandbox.stub.withoutStates(1)[1]["present"]["_0"]["anchor"], (std::vector<double>{988, 774, 24, 24}));
    agenttest::capture(menu + "Event " + ids.back() + " clicked '<0>' 0");  // quits
    EXPECT_EQ(agent.waitForExit(), 0);
    bus.unregisterService("org.kde.StatusNotifierWatcher");
    bus.unregisterObject("/StatusNotifierWatcher");
}

// The events the agent logged, oldest first (its log is on standard error here): its start and
// the scripted second drive's comings and goings.
std::vector<std::string> loggedEvents(const std::string& log) {
    const std::string prefix = "info [local.mirosal.Kavrinet:Observation] ";
    std::vector<std::string> events;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* event : {kAppStarted, "외장 장치 등장 감지", "연결 해제 감지 · 원인 미확인"})
            if (line == prefix + event) events.push_back(event);
    return events;
}

// Its X server or its Wayland compositor ends under the agent with scripted drives, while a work
// session is open and the newest event waits for its delayed write: the agent ends as on quit.
// So it does where a GTK desktop's name brings Qt's GTK theme, whose GDK meets the end of the
// display first and would end the process itself, and where logging rules (in the environment or
// in a file) silence Qt's warnings, the one that says the display ended among them: they stay
// silent.
TEST(AgentDesktop, WhenItsDisplayEndsTheAgentEndsAsOnQuitWithBothFilesWritten) {
    REQUIRE_PROGRAMS("Xvfb", "weston");
    const struct {
        const char* name;
        bool wayland;
        std::map<std::string, std::string> environment;
        bool silenced = false;
    } cases[] = {
        {"Xvfb", false, {}},
        {"weston", true, {}},
        {"Xvfb on Xfce", false, {{"XDG_CURRENT_DESKTOP", "XFCE"}}},
        {"weston on GNOME", true, {{"XDG_CURRENT_DESKTOP", "GNOME"}}},
        {"Xvfb, warnings off", false, {{"QT_LOGGING_RULES", "*.warning=false"}}, true},
        {"weston, warnings off", true, {{"QT_LOGGING_RULES", "*.warning=false"}}, true},
        {"Xvfb, warnings off in a file", false, {{"QT_LOGGING_CONF", "rules.ini"}}, true},
        {"weston, default warnings off in a file", true, {{"QT_LOGGING_CONF", "rules.ini"}}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AgentSandbox sandbox;
        TemporaryFolder::writeFile(sandbox.config / "local.mirosal.Kavrinet.plist",
                                   "<plist><dict><key>backgroundPolling</key><true/></dict></plist>");
        TemporaryFolder::writeFile(sandbox.root / "rules.ini",
                                   test.wayland ? "[Rules]\ndefault.warning=false\n" : "[Rules]\n*.warning=false\n");
        auto env = sandbox.environment();
        env.erase("QT_QPA_PLATFORM");
        env["KAVRINET_LAUNCH_EVENT"] = kLoginLaunch;
        for (const auto& [name, value] : test.environment)
            env[name] = name == "QT_LOGGING_CONF" ? (sandbox.root / value).string() : value;
        std::optional<XServer> x;
        std::optional<ChildProcess> compositor;
        if (test.wayland) {
            env["WAYLAND_DISPLAY"] = "wayland-9";
            const std::vector<std::string> headless{"--backend=headless-backend.so", "--shell=kiosk-shell.so", "--socket=wayland-9"};
            compositor.emplace(which("weston"), headless, env, sandbox.root / "weston.err");
            const quentrel::DisplayPlatform::Environment display{.waylandDisplay = "wayland-9",
                                                                 .runtimeDirectory = env["XDG_RUNTIME_DIR"].c_str()};
            ASSERT_TRUE(waitUntil([&] { return quentrel::DisplayCheck::reachable(display).reachable.answers.wayland; }));
        } else {
            env["DISPLAY"] = x.emplace(sandbox).display;
        }
        ChildProcess agent(KAVRINET_AGENT_WITH_DRIVES, {}, env, sandbox.root / "agent.err");
        ASSERT_TRUE(waitUntil([&] { return loggedEvents(agent.standardError()).size() >= 6; })) << agent.describe();
        const auto sessionsFile = sandbox.data / "QuentrelProduct" / "session-summaries.json";
        const std::string before = TemporaryFolder::readFile(sandbox.recentEvents()) + TemporaryFolder::readFile(sessionsFile);
        x ? x->end() : compositor->signal(SIGKILL);
        EXPECT_EQ(agent.waitForExit(), 0) << agent.describe();

        const json events = json::parse(TemporaryFolder::readFile(sandbox.recentEvents()), nullptr, false);
        const json sessions = json::parse(TemporaryFolder::readFile(sessionsFile), nullptr, false);
        ASSERT_TRUE(events.is_array() && sessions.is_array() && sessions.size() == 1) << events << sessions;
        std::vector<std::string> written;  // newest first in the file
        for (const json& event : events) written.insert(written.begin(), event.value("message", ""));
        const std::string log = agent.standardError();
        EXPECT_EQ(written, loggedEvents(log));
        EXPECT_EQ(sessions[0]["endReason"], "appQuit");
        EXPECT_GT(sessions[0]["bytesRead"].get<std::uint64_t>(), 0u);
        std::vector<std::string> foreign;  // lines of Qt and the libraries, not of the agent's own log
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find("[local.mirosal.Kavrinet:") == std::string::npos) foreign.push_back(line);
        if (test.silenced) {
            EXPECT_EQ(log.find("connection broke"), std::string::npos) << log;
        }
        std::printf("%s ended. Before, on disk: \"%s\". After: %zu events, the newest %s; sessions %s; the agent %s; "
                    "%zu lines on stderr not of its own log%s%s\n",
                    test.name, before.c_str(), written.size(), written.empty() ? "" : written.back().c_str(),
                    sessions.dump().c_str(), agent.state().c_str(), foreign.size(), foreign.empty() ? "" : ", the last: ",
                    foreign.empty() ? "" : foreign.back().c_str());
    }
}

// A start on a display while the running agent has none takes over: the running agent ends as on
// quit, the new one shows what a first manual start shows; a later start without a display says
// that it asked the new agent. An agent on a platform that shows nothing counts as one without a
// display, and says so.
TEST(AgentDesktop, AStartOnADisplayTakesOverFromAnAgentWithoutOne) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-send");
    const struct {
        const char* platform;
        const char* why;
    } cases[] = {
        {nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"offscreen", "QT_QPA_PLATFORM=offscreen, Qt's offscreen platform shows nothing"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.why);
        AgentSandbox sandbox;
        auto headless = sandbox.environment();
        headless.erase("QT_QPA_PLATFORM");
        if (test.platform) headless["QT_QPA_PLATFORM"] = test.platform;
        auto login = headless;  // opens no window, not even on a platform that shows nothing
        login["KAVRINET_LAUNCH_EVENT"] = kLoginLaunch;
        ChildProcess first(KAVRINET_AGENT_WITH_STUB, {}, login, sandbox.root / "first.err");
        ASSERT_TRUE(waitUntil([] { return agenttest::busNameOwned(kBundleIdentifier); })) << first.describe();
        XServer x(sandbox);
        ChildProcess second(KAVRINET_AGENT_WITH_STUB, {}, onDisplay(sandbox, x, std::nullopt), sandbox.root / "second.err");
        EXPECT_EQ(first.waitForExit(), 0) << first.describe();
        EXPECT_NE(first.standardError().find("Kavrinet: no display (" + std::string(test.why) +
                                             "); observing without a status item\n"),
                  std::string::npos)
            << first.describe();
        EXPECT_NE(TemporaryFolder::readFile(sandbox.recentEvents()).find(kAppStarted), std::string::npos);  // written
        const json welcome = {{"present", {{"_0", {{"window", "welcome"}}}}}};
        ASSERT_TRUE(waitUntil([&] { return sandbox.stub.withoutStates(1).size() == 1; })) << second.describe();
        EXPECT_EQ(sandbox.stub.withoutStates(1)[0], welcome);

        ChildProcess third(KAVRINET_AGENT_WITH_STUB, {}, headless, sandbox.root / "third.err");
        EXPECT_EQ(third.waitForExit(), 0) << third.describe();
        EXPECT_EQ(third.standardError(),
                  "Kavrinet: no display (" + std::string(test.why) + "); the running agent was asked to show its window\n");
        ASSERT_TRUE(waitUntil([&] { return sandbox.stub.withoutStates(1) == std::vector{welcome, welcome}; }))
            << second.describe();
        second.signal(SIGTERM);
        EXPECT_EQ(second.waitForExit(), 0) << second.describe();
    }
}

// A session bus of its own, as another login or an SSH session gets one: its address is empty
// when it did not start.
struct OtherSessionBus {
    explicit OtherSessionBus(const AgentSandbox& sandbox)
        : daemon(which("dbus-daemon"), {"--session", "--nofork", "--print-address"}, sandbox.environment(),
                 sandbox.root / "other-bus.out") {
        waitUntil([&] {
            address = daemon.standardError();
            return address.find('\n') != std::string::npos;
        });
        address = address.substr(0, address.find('\n'));
    }
    ChildProcess daemon;
    std::string address;
};

// Two agents with one home on two session buses: the one without a display observes until a start
// with a display takes over, and makes way as on quit; a later start without a display, on the
// other bus, asks the running agent to show its window and ends; a start that finds the data held
// by a process it cannot ask says so and ends. Nothing either agent recorded is lost.
TEST(AgentDesktop, OneAgentObservesAPersonsDataWhateverItsSessionBus) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-daemon", "dbus-send");
    AgentSandbox sandbox;
    TemporaryFolder::writeFile(sandbox.config / "local.mirosal.Kavrinet.plist",  // a work session without a window
                               "<plist><dict><key>backgroundPolling</key><true/></dict></plist>");
    OtherSessionBus other(sandbox);
    ASSERT_FALSE(other.address.empty()) << other.daemon.describe();
    auto headless = sandbox.environment();
    headless.erase("QT_QPA_PLATFORM");
    headless["DBUS_SESSION_BUS_ADDRESS"] = other.address;
    headless["KAVRINET_LAUNCH_EVENT"] = kLoginLaunch;
    ChildProcess first(KAVRINET_AGENT_WITH_DRIVES, {}, headless, sandbox.root / "first.err");
    ASSERT_TRUE(waitUntil([&] { return loggedEvents(first.standardError()).size() >= 3; })) << first.describe();

    XServer x(sandbox);
    ChildProcess second(KAVRINET_AGENT_WITH_DRIVES, {}, onDisplay(sandbox, x, kLoginLaunch), sandbox.root / "second.err");
    EXPECT_EQ(first.waitForExit(), 0) << first.describe() << second.describe();
    ASSERT_TRUE(waitUntil([&] { return loggedEvents(second.standardError()).size() >= 3; })) << second.describe();

    headless.erase("KAVRINET_LAUNCH_EVENT");  // a start by hand
    ChildProcess third(KAVRINET_AGENT_WITH_DRIVES, {}, headless, sandbox.root / "third.err");
    EXPECT_EQ(third.waitForExit(), 0) << third.describe();
    EXPECT_EQ(third.standardError(), "Kavrinet: no display (DISPLAY and WAYLAND_DISPLAY are unset); the running agent "
                                     "was asked to show its window\n");
    second.signal(SIGTERM);
    EXPECT_EQ(second.waitForExit(), 0) << second.describe();

    const json events = json::parse(TemporaryFolder::readFile(sandbox.recentEvents()), nullptr, false);
    const json sessions = json::parse(
        TemporaryFolder::readFile(sandbox.data / "QuentrelProduct" / "session-summaries.json"), nullptr, false);
    ASSERT_TRUE(events.is_array() && sessions.is_array()) << events << sessions;
    std::vector<std::string> written, logged = loggedEvents(first.standardError());  // newest first in the file
    for (const json& event : events) written.insert(written.begin(), event.value("message", ""));
    for (const std::string& event : loggedEvents(second.standardError())) logged.push_back(event);
    EXPECT_EQ(written, logged);
    ASSERT_EQ(sessions.size(), 2u) << sessions;
    for (const json& session : sessions) EXPECT_EQ(session["endReason"], "appQuit");

    // The data held by a process that does not answer (one on another machine with this home).
    const int lock = ::open((sandbox.data / "QuentrelProduct" / "agent.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_TRUE(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(lock, 0) == 0 &&
                ::write(lock, "4242\n", 5) == 5);
    ChildProcess fourth(KAVRINET_AGENT_WITH_DRIVES, {}, onDisplay(sandbox, x, kLoginLaunch), sandbox.root / "fourth.err");
    EXPECT_EQ(fourth.waitForExit(), 0) << fourth.describe();
    EXPECT_EQ(fourth.standardError(), "Kavrinet: an agent is already running for this user's data (process 4242); "
                                      "this start ends\n");
    ::close(lock);
}

// The process that holds the data's lock, when the lock file names it and it is held.
std::optional<std::string> lockHolder(const AgentSandbox& sandbox) {
    const auto file = sandbox.data / "QuentrelProduct" / "agent.lock";
    const int lock = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool held = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (lock >= 0) ::close(lock);
    return held ? std::optional(TemporaryFolder::readFile(file)) : std::nullopt;
}

// An agent without a display makes way only for a start that still waits for it. One that did not
// run while a start with a display asked (a stalled disk, a frozen session), and runs again after
// that start has ended, goes on observing, whether the start asked on its session bus or through
// the data's socket. Connections that say nothing keep no start from the socket, which lies in the
// person's own folder, out of other users' reach.
TEST(AgentDesktop, AnAgentWithoutADisplayMakesWayOnlyForAStartThatStillWaits) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-daemon", "dbus-send");
    const struct { const char* name; bool otherBus, stopped; int silentConnections; } cases[] = {
        {"stopped, one bus", false, true, 0},
        {"stopped, two buses", true, true, 0},
        {"eight silent connections, two buses", true, false, 8},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AgentSandbox sandbox;
        std::optional<OtherSessionBus> other;
        auto headless = sandbox.environment();
        headless.erase("QT_QPA_PLATFORM");
        headless["KAVRINET_LAUNCH_EVENT"] = kLoginLaunch;
        if (test.otherBus) headless["DBUS_SESSION_BUS_ADDRESS"] = other.emplace(sandbox).address;
        ChildProcess first(KAVRINET_AGENT_WITH_STUB, {}, headless, sandbox.root / "first.err");
        const auto socket = sandbox.data / "QuentrelProduct" / "agent.socket";
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::is_socket(socket); })) << first.describe();
        EXPECT_EQ(std::filesystem::status(socket.parent_path()).permissions(), std::filesystem::perms::owner_all);
        std::vector<int> silent;
        for (int n = 0; n < test.silentConnections; ++n) {
            sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            silent.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_EQ(::connect(silent.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        if (test.stopped) first.signal(SIGSTOP);

        XServer x(sandbox);
        ChildProcess second(KAVRINET_AGENT_WITH_STUB, {}, onDisplay(sandbox, x, kLoginLaunch), sandbox.root / "second.err");
        if (test.stopped) {
            EXPECT_EQ(second.waitForExit(), 0) << second.describe();
            first.signal(SIGCONT);
            EXPECT_FALSE(first.waitForExit(5)) << first.describe();  // it reads what the start asked, and stays
            EXPECT_EQ(lockHolder(sandbox), std::to_string(first.pid()) + "\n") << first.describe();
        } else {
            EXPECT_EQ(first.waitForExit(), 0) << first.describe();
            EXPECT_TRUE(waitUntil([&] { return lockHolder(sandbox) == std::to_string(second.pid()) + "\n"; }))
                << second.describe();
        }
        for (const int connection : silent) ::close(connection);
    }
}

// A session bus that Qt's D-Bus starts inside the agent, in an X session that has none, runs with
// no signal blocked and SIGPIPE at its default, and ends with its display.
TEST(AgentDesktop, ASessionBusStartedInsideTheAgentEndsWithItsDisplay) {
    REQUIRE_PROGRAMS("Xvfb", "dbus-launch");
    AgentSandbox sandbox;
    XServer x(sandbox);
    auto env = onDisplay(sandbox, x, kLoginLaunch);
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    ChildProcess agent(KAVRINET_AGENT_WITH_STUB, {}, env, sandbox.root / "agent.err");
    // dbus-launch writes where its bus is, with the bus's process id, under the home folder.
    pid_t bus = 0;
    ASSERT_TRUE(waitUntil([&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox.home / ".dbus" / "session-bus", error)) {
            const std::string text = TemporaryFolder::readFile(entry.path());
            if (const auto at = text.find("DBUS_SESSION_BUS_PID="); at != std::string::npos)
                bus = std::atoi(text.c_str() + at + 21);
        }
        return bus > 0;
    })) << agent.describe();
    const auto field = [bus](const std::string& name) {
        const std::string status = TemporaryFolder::readFile("/proc/" + std::to_string(bus) + "/status");
        const auto at = status.find(name + ":\t");
        return at == std::string::npos ? 0 : std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    const auto running = [bus] {
        const std::string stat = TemporaryFolder::readFile("/proc/" + std::to_string(bus) + "/stat");
        return !stat.empty() && stat.find(") Z ") == std::string::npos;
    };
    EXPECT_EQ(field("SigBlk"), 0u);
    EXPECT_EQ(field("SigIgn") & (1ull << (SIGPIPE - 1)), 0u);
    x.end();
    EXPECT_TRUE(waitUntil([&] { return !running(); })) << "the bus, process " << bus;
    if (running()) ::kill(bus, SIGKILL);
}

}  // namespace

#include "AgentDesktopTests.moc"
