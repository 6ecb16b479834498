#pragma once

#include <functional>
#include <thread>

#include <QObject>
#include <QSocketNotifier>

namespace quentrel {

// SIGTERM, SIGINT and SIGHUP end the program (the agent or the UI app) through its normal
// termination, on the main thread: a handler notes each on a descriptor that the event loop reads.
// The signals are caught, not blocked: a program that a library starts inside this one by fork and
// exec (Qt's D-Bus runs dbus-launch, which starts a session bus) gets them at their default, and
// with no signal blocked, as a program expects. (Blocked, they would stay blocked in it: libraries
// restore the mask of the thread that forked before they execute the program.)
class TerminationSignals final : public QObject {
public:
    // Catches the three signals, and SIGPIPE with a handler that does nothing: a write to a pipe
    // whose reader has gone fails with EPIPE, and a program executed later gets SIGPIPE at its
    // default, which it would not where the signal were ignored. Returns the descriptor that each
    // termination signal makes readable (an eventfd, close-on-exec, open for the process's life),
    // or -1. Call it once, before any other thread exists.
    static int take();

    // Runs `terminate` on the main thread for each signal noted on `descriptor`.
    TerminationSignals(int descriptor, std::function<void()> terminate, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignals();

    int descriptor_;
    std::function<void()> terminate_;
    QSocketNotifier notifier_;
};

// Until the event loop reads them, the signals end the process at once, with status 0, from a
// thread of its own: a start may wait for seconds (on a display that is slow to answer, on a
// running agent that makes way), and nothing that needs an orderly end exists yet. The watch only
// looks at the descriptor; a signal that comes after it has stopped waits there for the event loop.
class TerminationDuringStart final {
public:
    // `descriptor` is TerminationSignals::take()'s.
    explicit TerminationDuringStart(int descriptor);
    ~TerminationDuringStart();
    TerminationDuringStart(const TerminationDuringStart&) = delete;
    TerminationDuringStart& operator=(const TerminationDuringStart&) = delete;

private:
    int stop_ = -1;  // an eventfd that ends the watch
    std::thread watch_;
};

}  // namespace quentrel
