#include "PlatformStart.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLoggingCategory>
#include <QThread>

#include "Platform/Desktop/ConnectionLoss.h"
#include "Quentrel/App/DisplayCheck.h"

namespace quentrel {

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// Qt's messages while the application starts (from any thread), and where they go otherwise.
struct HeldMessages {
    std::mutex mutex;
    std::vector<HeldMessage> messages;
    QtMessageHandler passOn = nullptr;
};

HeldMessages& held() {
    static HeldMessages messages;
    return messages;
}

// What Qt 6.4 says when the display's connection ends, each time followed by the end of the
// process with status 1: the xcb platform from its event processing on the main thread (exit), or
// from Xlib's I/O error handler, the wayland platform from its event thread and from the main
// thread as it flushes its requests, whichever comes first (_exit, so no exit handler runs).
constexpr std::string_view kDisplayEndMessages[] = {
    "The X11 connection broke",
    "The Wayland connection broke",
    "The Wayland connection experienced a fatal error",
};

bool saysTheDisplayEnded(const QString& text) {
    for (std::string_view start : kDisplayEndMessages)
        if (text.startsWith(QLatin1String(start.data(), qsizetype(start.size())))) return true;
    return false;
}

// A display that ends while Qt's platform starts on it takes the process with it: Xlib ends it
// from inside Qt's XOpenDisplay, Qt's platforms after their warning, and Qt's xcb platform crashes
// on the answers it no longer gets (QXcbScreen, as it reads the screens). The start then begins
// anew in this process (execve of its own program, with the arguments and the environment it
// got), which finds no display and says so in its line, or finds the display again. Everything it
// needs is made before it is armed: a crash leaves only calls that are safe in a signal handler.
struct StartOver {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::vector<int> displays;  // the check's connections, whose hang-up tells that a display ended
    std::atomic<bool> armed = false;
};

StartOver& startOver() {
    static StartOver start;
    return start;
}

// The signals of a crash, with what was in place before the start armed them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousCrashActions[std::size(kCrashSignals)];

void beginAnew() {
    StartOver& start = startOver();
    if (!start.armed.exchange(false)) return;
    sigset_t crashes;
    ::sigemptyset(&crashes);
    for (const int signal : kCrashSignals) ::sigaddset(&crashes, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
    ::execve("/proc/self/exe", start.argv.data(), start.envp.data());
    // Else what would have happened goes on.
}

bool aDisplayHungUp() {
    for (const int display : startOver().displays) {
        pollfd connection{display, POLLRDHUP, 0};
        if (::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) return true;
    }
    return false;
}

// SA_RESETHAND: when the start does not begin anew, the crash takes its course as before.
void crashedDuringTheStart(int) {
    if (aDisplayHungUp()) beginAnew();
}

void armStartOver() {
    struct sigaction action {};
    action.sa_handler = crashedDuringTheStart;
    action.sa_flags = int(SA_RESETHAND | SA_NODEFER);
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &action, &previousCrashActions[i]);
    platform::interceptXlibConnectionLoss(beginAnew);
    startOver().armed = true;
}

void disarmStartOver() {
    if (!startOver().armed.exchange(false)) return;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &previousCrashActions[i], nullptr);
}

// A platform that does not start tells so as a warning or, with its system error, as a critical
// message. A fatal message goes on at once: the process ends right after the handler.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    HeldMessages& messages = held();
    if (type == QtFatalMsg) {
        messages.passOn(type, context, text);
        return;
    }
    if (saysTheDisplayEnded(text)) beginAnew();
    std::lock_guard lock(messages.mutex);
    messages.messages.push_back({type, context.category ? context.category : "", text});
}
// The category of Qt's messages that name none, these among them.
constexpr char kDefaultCategory[] = "default";
// Qt's own theme on every platform, which brings no other toolkit into the process.
constexpr char kGenericTheme[] = "generic";
// The categories of what Qt's platform plugins say as they start, or fail to.
constexpr std::string_view kPlatformCategories = "qt.qpa.";
// How long another thread that met the end waits for the main thread to finish; past it, the
// library's own end goes on (the main thread is stuck, and nothing would be finished anyway).
constexpr auto kFinishWait = std::chrono::seconds(10);

// The agent's finish, run once on the main thread, by the end of the event loop or of the display.
struct Finish {
    enum class State { pending, running, done };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::pending;
    std::function<void()> steps;
    QtMessageHandler passOn = nullptr;
};

Finish& finishing() {
    static Finish finish;
    return finish;
}

Finish::State finishState() {
    std::lock_guard lock(finishing().mutex);
    return finishing().state;
}

// Main thread. Nothing when the finish has run or is running further up this thread's stack.
void finishOnce() {
    Finish& finish = finishing();
    {
        std::lock_guard lock(finish.mutex);
        if (finish.state != Finish::State::pending) return;
        finish.state = Finish::State::running;
    }
    if (finish.steps) finish.steps();
    {
        std::lock_guard lock(finish.mutex);
        finish.state = Finish::State::done;
    }
    finish.done.notify_all();
}

// The agent has finished; nothing else of the process (Qt's objects, which would talk to a display
// that is gone, and the static objects other threads still use) is torn down.
[[noreturn]] void endFinished() {
    std::fflush(nullptr);
    ::_exit(EXIT_SUCCESS);
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The display has ended. On the main thread the finish runs here (at once, unless it has run);
// another thread only hands it to the main thread, as the store and the delegate belong there, and
// waits, so that the library that met the end does not end the process meanwhile. Returns only
// when the finish did not come to its end.
void displayEnded() {
    Finish& finish = finishing();
    if (onMainThread()) {
        finishOnce();
        if (finishState() == Finish::State::done) endFinished();
        return;
    }
    if (finishState() == Finish::State::pending) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                finishOnce();
                if (finishState() == Finish::State::done) endFinished();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(finish.mutex);
    if (finish.done.wait_for(lock, kFinishWait, [&] { return finish.state == Finish::State::done; })) endFinished();
}

// Logging rules (QT_LOGGING_RULES, QT_LOGGING_CONF, qtlogging.ini) may silence the warnings of
// Qt's default category, and Qt then drops them before any handler sees them; the display-end
// messages are among them. So the filter keeps those warnings on, and remembers whether the rules
// wanted them, so that the watch passes on only what the rules let through. Qt runs the filter
// with its lock held from whichever thread registers a category, also before installFilter()
// has returned the rules' own filter: that one is handed over atomically.
struct DefaultWarnings {
    std::atomic<QLoggingCategory::CategoryFilter> rules = nullptr;
    std::atomic<bool> silenced = false;
};

DefaultWarnings& defaultWarnings() {
    static DefaultWarnings warnings;
    return warnings;
}

bool isDefaultCategory(const char* category) { return !category || std::strcmp(category, kDefaultCategory) == 0; }

// Called by Qt for each category, with its lock held, whenever the rules are applied.
void keepDefaultWarnings(QLoggingCategory* category) {
    DefaultWarnings& warnings = defaultWarnings();
    if (const QLoggingCategory::CategoryFilter rules = warnings.rules) rules(category);
    if (!isDefaultCategory(category->categoryName())) return;
    warnings.silenced = !category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

void watchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool silenced = type == QtWarningMsg && isDefaultCategory(context.category) && defaultWarnings().silenced;
    if (!silenced) finishing().passOn(type, context, text);
    if (saysTheDisplayEnded(text)) displayEnded();
}

// What Qt's platform plugins warned of as they started: why a display that answered was not taken.
std::string platformWarnings(const std::vector<HeldMessage>& messages) {
    std::string said;
    for (const HeldMessage& message : messages) {
        if (message.type != QtWarningMsg && message.type != QtCriticalMsg) continue;
        if (!message.category.starts_with(kPlatformCategories)) continue;
        if (!said.empty()) said += "; ";
        said += message.text.trimmed().toStdString();
    }
    return said;
}

}  // namespace

PlatformStart::PlatformStart(int argc, char** argv, std::vector<std::string> startEnvironment) {
    const DisplayPlatform::Environment environment = DisplayPlatform::Environment::current();
    DisplayCheck::Result check = DisplayCheck::reachable(environment);
    StartOver& start = startOver();
    start.arguments.assign(argv, argv + argc);
    start.environment = std::move(startEnvironment);
    for (std::string& argument : start.arguments) start.argv.push_back(argument.data());
    for (std::string& variable : start.environment) start.envp.push_back(variable.data());
    start.argv.push_back(nullptr);
    start.envp.push_back(nullptr);
    for (const auto& connection : check.connections) start.displays.push_back(connection.descriptor());
    const DisplayPlatform::Reachable& reachable = check.reachable;
    const std::string fallback(DisplayPlatform::fallback);
    arguments_ = std::make_unique<DisplayPlatform::Arguments>(
        argc, argv, reachable.platforms.empty() ? fallback : reachable.platforms + ";" + fallback, kGenericTheme);
    // Without it Qt would still try the desktop's themes (the GTK one on GTK desktops) after ours.
    QGuiApplication::setDesktopSettingsAware(false);

    held().passOn = qInstallMessageHandler(holdMessage);
    armStartOver();
    application_ = std::make_unique<QApplication>(arguments_->count(), arguments_->values());
    disarmStartOver();
    check.connections.clear();  // Qt's platform has its own connection now, or none
    start.displays.clear();
    qInstallMessageHandler(held().passOn);
    std::vector<HeldMessage> messages;
    {
        std::lock_guard lock(held().mutex);
        messages = std::exchange(held().messages, {});
    }

    const std::string started = QGuiApplication::platformName().toStdString();
    missingDisplay_ = DisplayPlatform::missingDisplay(environment, reachable.answers, started, platformWarnings(messages));
    fellBack_ = DisplayPlatform::fellBack(environment, started);
    if (fellBack_) return;
    for (const HeldMessage& message : messages)
        held().passOn(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()), message.text);
}

PlatformStart::~PlatformStart() {
    if (!finishing().passOn) return;
    qInstallMessageHandler(finishing().passOn);
    QLoggingCategory::installFilter(defaultWarnings().rules);
}

void PlatformStart::finishWhenDisplayEnds(std::function<void()> finish) {
    finishing().steps = std::move(finish);
    // The handler that the start put back, known before the watch can see its first message.
    finishing().passOn = held().passOn;
    qInstallMessageHandler(watchMessage);
    // Until the rules' filter is known, the categories keep what it gave them; once it is, the
    // filter runs again over every category, now with the rules.
    defaultWarnings().rules = QLoggingCategory::installFilter(keepDefaultWarnings);
    QLoggingCategory::installFilter(keepDefaultWarnings);
    platform::interceptConnectionLoss(displayEnded);
}

void PlatformStart::finish() { finishOnce(); }

}  // namespace quentrel
