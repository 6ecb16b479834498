#include "PlatformStart.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The category of Qt's messages that name none, these among them.
constexpr char kDefaultCategory[] = "default";
// Qt's own theme on every platform, which brings no other toolkit into the process.
constexpr char kGenericTheme[] = "generic";
// The categories of what Qt's platform plugins say as they start, or fail to.
constexpr std::string_view kPlatformCategories = "qt.qpa.";
// How long another thread that met the end waits for the main thread to finish; past it, the
// library's own end goes on (the main thread is stuck, and nothing would be finished anyway).
constexpr auto kFinishWait = std::chrono::seconds(10);

// The start: Qt's messages held back while its platform starts.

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

// A platform that does not start tells so as a warning or, with its system error, as a critical
// message. A fatal message goes on at once: the process ends right after the handler.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    HeldMessages& messages = held();
    if (type == QtFatalMsg) {
        messages.passOn(type, context, text);
        return;
    }
    if (saysTheDisplayEnded(text)) StartOver::connectionBroke(text.toStdString());
    std::lock_guard lock(messages.mutex);
    messages.messages.push_back({type, context.category ? context.category : "", text});
}

// What Qt's platform plugins last warned of as they started: why a display that answered was not
// taken. (A display that ends under Qt's start makes it warn of each answer it misses.)
std::string platformWarning(const std::vector<HeldMessage>& messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if ((message->type == QtWarningMsg || message->type == QtCriticalMsg) &&
            message->category.starts_with(kPlatformCategories))
            return message->text.trimmed().toStdString();
    return {};
}

// The watch of the display's end, once the agent has something to finish.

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

}  // namespace

PlatformStart::PlatformStart(int argc, char** argv, StartOver::Launch launch) {
    const DisplayPlatform::Environment environment = DisplayPlatform::Environment::current();
    DisplayCheck::Result check = DisplayCheck::reachable(environment);
    const DisplayPlatform::Reachable& reachable = check.reachable;
    // A start without a display still asks the displays, for its line, but gives Qt none of them.
    const bool withoutDisplay = launch.kind == StartOver::Kind::withoutDisplay;
    const std::string lost = std::move(launch.lost);
    const std::string fallback(DisplayPlatform::fallback);
    arguments_ = std::make_unique<DisplayPlatform::Arguments>(
        argc, argv, withoutDisplay || reachable.platforms.empty() ? fallback : reachable.platforms + ";" + fallback,
        kGenericTheme);
    // Without it Qt would still try the desktop's themes (the GTK one on GTK desktops) after ours.
    QGuiApplication::setDesktopSettingsAware(false);

    held().passOn = qInstallMessageHandler(holdMessage);
    std::vector<int> displays;
    for (const auto& connection : check.connections) displays.push_back(connection.descriptor());
    StartOver::arm(argc, argv, std::move(launch), std::move(displays));
    application_ = std::make_unique<QApplication>(arguments_->count(), arguments_->values());
    StartOver::disarm();
    check.connections.clear();  // Qt's platform has its own connection now, or none
    qInstallMessageHandler(held().passOn);
    std::vector<HeldMessage> messages;
    {
        std::lock_guard lock(held().mutex);
        messages = std::exchange(held().messages, {});
    }

    const std::string started = QGuiApplication::platformName().toStdString();
    missingDisplay_ = DisplayPlatform::missingDisplay(environment, reachable.answers, started,
                                                      withoutDisplay ? lost : platformWarning(messages));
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
