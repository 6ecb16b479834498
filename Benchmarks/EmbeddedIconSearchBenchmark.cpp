// The search for the agent's XEmbed tray icon that the UI app makes at each press of the
// dashboard's quick-view button (x11::embeddedPlaceOf), on the X server that DISPLAY names, beside
// 0 to 2,000 ordinary windows: each in a frame of its own, as a window manager keeps them, and the
// icon in a socket of a panel, as an XEmbed tray holds it. Presses of the same icon, and presses
// after the icon's window was made anew (the agent restarted): the whole search. Nothing to measure
// without DISPLAY (run it under xvfb-run).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QRect>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "Platform/Desktop/X11/X11Windows.h"

namespace {

// A desktop of the benchmark's own on its own connection, which it tears down at the end.
class Desktop {
public:
    explicit Desktop(int windows) : x_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        for (int n = 0; n < windows; ++n) {
            const xcb_window_t frame = make(root_, 10 + n % 400, 10 + n % 300, 320, 240);
            make(frame, 0, 20, 320, 220);
        }
        const xcb_window_t panel = make(make(root_, 0, 0, 800, 30), 0, 0, 800, 30);
        socket_ = make(panel, 700, 3, 24, 24);
        remakeIcon();
    }
    ~Desktop() { xcb_disconnect(x_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // A new icon window in the tray's socket, of this process; the earlier one goes.
    void remakeIcon() {
        if (icon_ != XCB_WINDOW_NONE) xcb_destroy_window(x_, icon_);
        icon_ = make(socket_, 1, 1, 22, 22);
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, icon_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        sync();
    }

private:
    xcb_window_t make(xcb_window_t parent, int x, int y, int width, int height) {
        const xcb_window_t window = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, parent, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        xcb_map_window(x_, window);
        return window;
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    // Everything asked so far has been done once this returns.
    void sync() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

    xcb_connection_t* x_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t socket_ = XCB_WINDOW_NONE;
    xcb_window_t icon_ = XCB_WINDOW_NONE;
};

void pressFound(benchmark::State& state) {
    if (!platform::x11::embeddedPlaceOf(::getpid())) state.SkipWithError("the icon was not found");
}

void SamePress(benchmark::State& state) {
    Desktop desktop(static_cast<int>(state.range(0)));
    for (auto _ : state) pressFound(state);
}
BENCHMARK(SamePress)->Arg(0)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void PressAfterANewIcon(benchmark::State& state) {
    Desktop desktop(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        desktop.remakeIcon();
        state.ResumeTiming();
        pressFound(state);
    }
}
BENCHMARK(PressAfterANewIcon)->Arg(0)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::puts("EmbeddedIconSearchBenchmark needs an X server: DISPLAY is not set.");
        return 0;
    }
    const char* platform[] = {"-platform", "xcb"};
    std::vector<char*> arguments(argv, argv + argc);
    for (const char* argument : platform) arguments.push_back(const_cast<char*>(argument));
    int count = static_cast<int>(arguments.size());
    QGuiApplication application(count, arguments.data());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
