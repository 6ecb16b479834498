#include "Quentrel/Support/DisplayPlatform.h"
#include <gtest/gtest.h>

// What both programs try for an environment (a Wayland session with XWayland or without,
// QT_QPA_PLATFORM set or not), whether an offscreen start was a fallback, and why the person sees
// nothing: none of the list started (with what Qt said of a display that answered), or the one
// that did shows nothing.
TEST(DisplayPlatform, TheListQtWouldTryAndWhyNothingOfItIsShown) {
    const struct { const char *platform, *session, *display, *wayland; bool answers; const char* list; bool fellBack;
                   const char* missing; const char* started = "offscreen"; const char* qtSaid = "";} rows[] = {
        {nullptr, nullptr, nullptr, nullptr, false, "xcb", true, "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"", "Wayland", ":5", nullptr, false, "xcb", true, "DISPLAY=:5 cannot be reached, WAYLAND_DISPLAY is unset"},
        {nullptr, "x11", ":5", "/run/w", false, "xcb;wayland", true,
         "DISPLAY=:5 and WAYLAND_DISPLAY=/run/w cannot be reached"},
        {nullptr, nullptr, nullptr, "", false, "wayland;xcb", true, "WAYLAND_DISPLAY and DISPLAY are unset"},
        {nullptr, "wayland", nullptr, "wayland-1", true, "wayland;xcb", true,
         "Qt's wayland platform did not start on WAYLAND_DISPLAY=wayland-1, DISPLAY is unset"},
        {nullptr, "wayland", ":0", nullptr, true, "xcb;wayland", true,
         "Qt's xcb platform did not start on DISPLAY=:0, Qt's wayland platform did not start on wayland-0"},
        {"wayland", "wayland", ":0", "wayland-0", false, "wayland", true,
         "QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=wayland-0 cannot be reached"},
        {";", nullptr, nullptr, "w", false, ";", true, "QT_QPA_PLATFORM=; names no platform"},
        {"wayland-egl;wayland;xcb;xcb", nullptr, nullptr, nullptr, false, "wayland-egl;wayland;xcb;xcb", true,
         "QT_QPA_PLATFORM=wayland-egl;wayland;xcb;xcb, WAYLAND_DISPLAY and DISPLAY are unset"},
        {"vnc:size=800x600;XCB:nograb", nullptr, ":1", nullptr, false, "vnc:size=800x600;XCB:nograb", true,
         "QT_QPA_PLATFORM=vnc:size=800x600;XCB:nograb, Qt's vnc platform did not start, DISPLAY=:1 cannot be reached"},
        {"xcb;OFFSCREEN", nullptr, nullptr, nullptr, false, "xcb;OFFSCREEN", false,
         "QT_QPA_PLATFORM=xcb;OFFSCREEN, DISPLAY is unset, Qt's offscreen platform shows nothing"},
        {"offscreen:configfile=s.json;xcb", nullptr, ":0", nullptr, true, "offscreen:configfile=s.json;xcb", false,
         "QT_QPA_PLATFORM=offscreen:configfile=s.json;xcb, Qt's offscreen platform shows nothing"},
        {"minimal", nullptr, ":0", nullptr, true, "minimal", true,
         "QT_QPA_PLATFORM=minimal, Qt's minimal platform shows nothing", "minimal"},
        {"xcb;offscreen", nullptr, ":0", nullptr, true, "xcb;offscreen", false, nullptr, "xcb"},
        {nullptr, nullptr, ":7", nullptr, true, "xcb", true,
         "Qt's xcb platform did not start on DISPLAY=:7, WAYLAND_DISPLAY is unset; Qt said: could not connect to display :7",
         "offscreen", "could not connect to display :7"},
        {nullptr, nullptr, ":7", nullptr, false, "xcb", true, "DISPLAY=:7 cannot be reached, WAYLAND_DISPLAY is unset",
         "offscreen", "what Qt says of no display it tried"},
        {nullptr, nullptr, ":7", nullptr, true, "xcb", true,
         "Qt's xcb platform did not start on DISPLAY=:7, WAYLAND_DISPLAY is unset; Qt said: The X11 connection broke "
         "(error 1)", "offscreen", "The X11 connection broke (error 1). Did the X11 server die?"},
        {nullptr, nullptr, ":7", nullptr, true, "xcb", true,
         "Qt's xcb platform did not start on DISPLAY=:7, WAYLAND_DISPLAY is unset; Qt said: "
         "Qt's keymap: " "01234567890123456789012345678901234567890123456789"
         "01234567890123456789012345678901234567890123456789abc…",
         "offscreen", "Qt's keymap: " "01234567890123456789012345678901234567890123456789"
         "01234567890123456789012345678901234567890123456789abc키맵을 만들 수 없음"},
        {"xcb;offscreen", nullptr, ":7", nullptr, true, "xcb;offscreen", false,
         "QT_QPA_PLATFORM=xcb;offscreen, Qt's xcb platform did not start on DISPLAY=:7, Qt's offscreen platform shows "
         "nothing; Qt said: could not connect to display :7",
         "offscreen", "could not connect to display :7"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        const quentrel::DisplayPlatform::Environment environment{row.platform, row.session, row.display, row.wayland};
        EXPECT_EQ(quentrel::DisplayPlatform::platforms(environment), row.list);
        EXPECT_EQ(quentrel::DisplayPlatform::fellBack(environment, "offscreen"), row.fellBack);
        const auto missing = quentrel::DisplayPlatform::missingDisplay(environment, {row.answers, row.answers}, row.started,
                                                                         row.qtSaid);
        EXPECT_EQ(missing.value_or("(shown)"), row.missing ? row.missing : "(shown)");
    }
}
