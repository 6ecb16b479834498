#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quentrel/Support/DisplayPlatform.h"
#include "StartOver.h"

class QApplication;

namespace quentrel {

// The agent's QApplication, started on the platforms whose display answers (DisplayPlatform) with
// the fallback after them: a display that cannot be reached, answers wrongly or not at all, or a
// platform plugin that is not installed, leaves the agent running without a display instead of
// ending or stopping it inside Qt. The list goes to Qt as its "-platform" argument, so the
// environment stays as the user set it for the UI app that the agent starts later (and is never
// changed while threads run).
//
// Qt's messages during the start are held back: passed on as they came when a platform that was
// asked for started; dropped when Qt fell back, since missingDisplay() then says in one line what
// they tell one platform at a time, with Qt's own words of a display that answered.
//
// The agent shows no window of its own but its tray menu, a save dialog and an alert, so it takes
// Qt's generic theme on every desktop: a desktop's theme plugin (Qt's GTK 3 theme, which GTK
// desktops and QT_QPA_PLATFORMTHEME=gtk3 bring) would start GDK inside QApplication's constructor,
// which ends the process where GDK finds no display and may crash when the display ends meanwhile.
// The UI app keeps the person's theme.
//
// A display that ends while Qt's platform starts on it begins the start anew (StartOver).
//
// Later, when the display's connection ends, Qt ends the process with status 1 after a warning
// (see PlatformStart.cpp), and libICE does when the session manager has gone
// (platform::ConnectionLoss). Once the agent has something to finish, it finishes first and ends
// with status 0 instead, whatever the logging rules say of Qt's warnings.
class PlatformStart {
public:
    // `argc` and `argv` as main() got them, and this start within its launch (StartOver): when a
    // display ends under Qt's platform as it starts on it, the start begins anew with them, as the
    // same process; a start without a display gives Qt none and says why in missingDisplay().
    PlatformStart(int argc, char** argv, StartOver::Launch launch);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    QApplication& application() { return *application_; }
    // Absent when Qt shows windows on the platform it started; else why the person sees nothing:
    // why none of the platforms asked for could start, or that the one asked for shows nothing.
    const std::optional<std::string>& missingDisplay() const { return missingDisplay_; }
    // Whether Qt fell back because none of the platforms asked for could start; the UI app, which
    // the agent starts with the same environment, would find none either.
    bool fellBack() const { return fellBack_; }

    // From now on, the end of the display's or the session manager's connection runs `finish`
    // (once, on the main thread) and ends the process with status 0.
    void finishWhenDisplayEnds(std::function<void()> finish);
    // Runs that `finish` now unless it has run; main thread. For the end of the event loop.
    void finish();

private:
    std::unique_ptr<DisplayPlatform::Arguments> arguments_;
    std::unique_ptr<QApplication> application_;
    std::optional<std::string> missingDisplay_;
    bool fellBack_ = false;
};

}  // namespace quentrel
