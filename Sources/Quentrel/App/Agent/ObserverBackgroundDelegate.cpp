/*
 * Runs the agent's side of each session with the UI app. Every window request goes through
 * present(), which either sends it to a ready session or queues it and starts one with launchUI();
 * launchUI() spawns the process and builds a channel whose callbacks carry that session's UUID, so
 * receive() and ended() can ignore a stale session. receive() drives the handshake (ready, then
 * commands, then closing and retries), and ended() tears the session down and starts a new one
 * when a closing UI app handed back presentations. Store changes reach the UI app through
 * scheduleState(), which folds them into one sendState() per main-queue turn.
 */
#include "ObserverBackgroundDelegate.h"

#include <utility>

#include "Quentrel/Services/ConnectionNotificationService.h"
#include "Quentrel/Services/LoginItemService.h"
#include "Quentrel/Services/ObserverWindowPresenter.h"
#include "Quentrel/Stores/ObserverStore.h"
#include "Quentrel/Support/ProductArguments.h"
#include "Wendmark/LaunchContext.h"

namespace quentrel {

using Case = ObserverUIMessage::Case;

namespace {
constexpr std::string_view kStatusWindow = "status";
constexpr std::string_view kWelcomeWindow = "welcome";
}  // namespace

// Defined only in this file, so only make() can build a Private{}; make_shared needs the public
// constructor, and shared ownership is what weak_from_this() relies on.
struct ObserverBackgroundDelegate::Private {};

std::shared_ptr<ObserverBackgroundDelegate> ObserverBackgroundDelegate::make(Environment environment) {
    return std::make_shared<ObserverBackgroundDelegate>(Private{}, std::move(environment));
}

// store_ is declared after environment_, so environment_ is already built when its store is moved
// out; from here on environment_.store is empty and only store_ holds the store.
ObserverBackgroundDelegate::ObserverBackgroundDelegate(Private, Environment environment)
    : environment_(std::move(environment)), store_(std::move(environment_.store)) {
    if (!environment_.launchCause) environment_.launchCause = [] { return wendmark::LaunchContext::currentCause(); };
    if (!environment_.now) environment_.now = &platform::Date::now;
}

std::filesystem::path ObserverBackgroundDelegate::uiExecutable(const std::filesystem::path& bundlePath) {
    return bundlePath / std::filesystem::path(uiExecutablePath);
}

void ObserverBackgroundDelegate::applicationDidFinishLaunching() {
    // The presenter hooks are static and can outlive the delegate, so they hold it weakly.
    const std::weak_ptr<ObserverBackgroundDelegate> weak = weak_from_this();
    ObserverWindowPresenter::show = [weak](const std::string& window) {
        if (auto self = weak.lock()) self->present({window, std::nullopt});
    };
    ObserverWindowPresenter::quickView = [weak] {
        if (auto self = weak.lock()) self->toggleQuickView();
    };
    ObserverWindowPresenter::quit = ApplicationTermination::run;

    if (environment_.makeStatusItem && environment_.hasDisplay) {
        statusItem_ = environment_.makeStatusItem({
            .activated =
                [weak] {
                    if (auto self = weak.lock()) self->toggleQuickView();
                },
            .menuOpening =
                [weak] {
                    if (auto self = weak.lock()) self->notePointedPlace();
                },
            .unavailable =
                [weak] {
                    if (auto self = weak.lock()) self->statusItemUnavailable();
                },
        });
    }

    auto schedule = [weak] {
        if (auto self = weak.lock()) self->scheduleState();
    };
    // The store and its two services all feed scheduleState(), so changes arriving in one turn
    // produce a single state message.
    subscriptions_.push_back(store_->objectWillChange().connect(schedule));
    subscriptions_.push_back(store_->loginItem()->objectWillChange().connect(schedule));
    subscriptions_.push_back(store_->connectionNotifications()->objectWillChange().connect(schedule));

    store_->setOnDemandUIEnabled(true);
    store_->start();

    const wendmark::AppLaunchCause cause = environment_.launchCause();
    const bool preference = store_->showStatusOnLaunch(), onboardingCompleted = store_->onboardingCompleted();
    const std::optional<std::string> window = ProductArguments::initialWindow(cause, preference, onboardingCompleted);
    if (window) present({*window, std::nullopt});
    // The fallback window is only computed when a status item exists. The call below still runs,
    // because the item may have reported itself unavailable before launching finished; if that
    // report comes later, statusItemUnavailable() presents the window instead.
    if (statusItem_)
        windowWithoutStatusItem_ = ProductArguments::windowWithoutStatusItem(cause, preference, onboardingCompleted);
    presentWithoutStatusItem();
}

void ObserverBackgroundDelegate::statusItemUnavailable() {
    statusItemUnavailable_ = true;
    presentWithoutStatusItem();
}

void ObserverBackgroundDelegate::presentWithoutStatusItem() {
    if (!statusItemUnavailable_) return;
    // std::exchange empties the slot, so the fallback window is presented at most once, whichever
    // path gets here first.
    if (std::optional<std::string> window = std::exchange(windowWithoutStatusItem_, std::nullopt))
        present({std::move(*window), std::nullopt});
}

bool ObserverBackgroundDelegate::applicationShouldHandleReopen(bool) {
    present({std::string(store_->onboardingCompleted() ? kStatusWindow : kWelcomeWindow), std::nullopt});
    return false;
}

void ObserverBackgroundDelegate::applicationWillTerminate() {
    // Nothing waits for the UI app: stop is queued behind what was sent before it and the channel
    // ends once it is written, so the UI app reads stop, or the end of its input if the agent
    // is gone first. Nothing that the channel reports from here on is acted upon.
    if (channel_) {
        channel_->send(ObserverUIMessage::stop());
        channel_->finishAfterWriting();
    }
    if (process_ && process_->isRunning()) process_->terminate();
    sessionActive_ = false;
    store_->stop();
}

QuickViewAnchor::Clues ObserverBackgroundDelegate::notePointedPlace() {
    QuickViewAnchor::Clues clues;
    if (!statusItem_) return clues;
    clues.statusItemFrame = statusItem_->buttonFrame();
    clues.click = statusItem_->pointerPosition();
    // pointedPlace_ is only overwritten when the icon or click gives an anchor, so a later quick
    // view with neither still finds the last one.
    if (const auto pointed = QuickViewAnchor::pointedAt(clues.statusItemFrame, clues.click)) pointedPlace_ = pointed;
    return clues;
}

void ObserverBackgroundDelegate::toggleQuickView() {
    QuickViewAnchor::Clues clues = notePointedPlace();
    // The tray's place costs the server round trips: asked only where the icon and the click
    // do not tell the place.
    if (statusItem_ && !QuickViewAnchor::pointedAt(clues.statusItemFrame, clues.click))
        clues.trayPlace = statusItem_->trayPlace();
    clues.earlier = pointedPlace_;
    const std::vector<ScreenGeometry> screens =
        environment_.screens ? environment_.screens() : std::vector<ScreenGeometry>{};
    const std::optional<std::size_t> main = screens.empty() ? std::nullopt : std::optional<std::size_t>(0);
    const ScreenRect anchor = QuickViewAnchor::anchor(clues, screens, main);
    // The anchor rectangle is carried as four numbers in the order x, y, width, height.
    present({std::string(ObserverUIPresentation::quickViewWindow),
             std::vector<double>{anchor.x, anchor.y, anchor.width, anchor.height}});
}

void ObserverBackgroundDelegate::present(ObserverUIPresentation presentation) {
    if (!presentation.isValid()) return;
    if (!environment_.hasDisplay) {
        if (environment_.log) environment_.log->notice(std::string(droppedWithoutDisplayMessage) + presentation.window);
        return;
    }
    // While starting or closing, a request is queued instead. Past 8 queued entries, further
    // requests are dropped without notice. A closing session still has process_, so no second
    // process starts; ended() relaunches with what the closing UI app handed back.
    if (ready_ && !closing_) {
        sendState();
        if (channel_) send(ObserverUIMessage::present(std::move(presentation)));
        return;
    }
    if (pending_.size() < maximumPendingPresentations) pending_.push_back(std::move(presentation));
    if (!process_) launchUI();
}

void ObserverBackgroundDelegate::scheduleState() {
    // scheduled_ stays set until the queued block runs, so any number of changes in one turn
    // produce one async block.
    if (!ready_ || closing_ || scheduled_) return;
    scheduled_ = true;
    environment_.mainQueue->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->scheduled_ = false;
        self->sendState();
    });
}

void ObserverBackgroundDelegate::sendState() {
    if (!ready_ || closing_) return;
    // The revision grows with every state sent, so the UI app can tell newer states from older
    // ones.
    ++revision_;
    if (channel_) send(ObserverUIMessage::state(revision_, store_->makeUIState()));
}

void ObserverBackgroundDelegate::launchUI() {
    // A fresh UUID makes every callback of the previous channel, which captured the old one, fail
    // the session check in receive() and ended().
    session_ = platform::UUID::random();
    sessionActive_ = true;
    finishedByAgent_ = false;
    ready_ = false;
    closing_ = false;

    UIProcessSpawner::Spawned spawned = environment_.spawner->spawn(environment_.uiExecutable);
    if (!spawned.process) {
        // Nothing was started: the session ends at once and nothing it queued is kept.
        pending_.clear();
        // Setting finishedByAgent_ before ended() means closing_ is false there and nothing is
        // kept, so a failing spawn cannot loop into launchUI() again.
        finishedByAgent_ = true;
        if (environment_.showLaunchFailure) environment_.showLaunchFailure();
        ended(session_);
        return;
    }

    const std::weak_ptr<ObserverBackgroundDelegate> weak = weak_from_this();
    const platform::UUID session = session_;
    channel_ = environment_.makeChannel(
        spawned.input, spawned.output,
        [weak, session](const ObserverUIMessage& message) {
            if (auto self = weak.lock()) self->receive(message, session);
        },
        [weak, session] {
            if (auto self = weak.lock()) self->ended(session);
        });
    // The channel is started only after process_ and the store's records are set, so no message or
    // end can arrive before the session is complete.
    process_ = std::move(spawned.process);
    store_->recordUIProcessLaunch(environment_.now());
    store_->setUIProcessID(process_->processIdentifier());
    channel_->start();
}

void ObserverBackgroundDelegate::receive(const ObserverUIMessage& message, const platform::UUID& session) {
    if (!sessionActive_ || finishedByAgent_ || session != session_) return;
    switch (message.kind()) {
        case Case::ready:
            // A second ready, or a different protocol version, falls through to finishSession().
            if (ready_ || message.get<ObserverUIMessage::Ready>()->version != ObserverUIMessage::protocolVersion)
                break;
            ready_ = true;
            // The state goes first, so the UI app has data before it shows the queued
            // presentations.
            sendState();
            for (ObserverUIPresentation& presentation : std::exchange(pending_, {}))
                send(ObserverUIMessage::present(std::move(presentation)));
            return;
        case Case::command:
            if (!ready_ || closing_) break;
            store_->handleUICommand(message.get<ObserverUIMessage::Command>()->command);
            scheduleState();
            return;
        case Case::closing:
            if (!ready_ || closing_) break;
            // From here on, present() queues new requests, and the retries below collect what the
            // UI app did not show; ended() relaunches with them.
            closing_ = true;
            send(ObserverUIMessage::stop());
            return;
        case Case::retry: {
            const ObserverUIPresentation& presentation = message.get<ObserverUIMessage::Retry>()->presentation;
            if (!closing_ || !presentation.isValid()) break;
            if (pending_.size() < maximumPendingPresentations) pending_.push_back(presentation);
            return;
        }
        case Case::state:
        case Case::present:
        case Case::stop:
            break;
    }
    // Every case that breaks is treated as an error; each valid message returns before this line.
    finishSession();  // a protocol error
}

void ObserverBackgroundDelegate::ended(const platform::UUID& session) {
    if (!sessionActive_ || session != session_) return;
    sessionActive_ = false;
    std::vector<ObserverUIPresentation> kept;
    // Presentations survive only an orderly close. An end while starting or ready, or after the
    // agent finished the session, drops them.
    if (closing_ && !finishedByAgent_) kept = pending_;
    pending_.clear();
    // process_ and channel_ are cleared before terminate() and the store's notice, so hasProcess()
    // and present() already see the session as gone.
    std::shared_ptr<UIProcess> process = std::exchange(process_, nullptr);
    channel_.reset();
    ready_ = false;
    closing_ = false;
    if (process && process->isRunning()) process->terminate();
    store_->uiProcessEnded();
    if (!kept.empty()) {
        pending_ = std::move(kept);
        launchUI();
    }
}

void ObserverBackgroundDelegate::send(const ObserverUIMessage& message) {
    if (!channel_ || finishedByAgent_) return;
    if (!channel_->send(message)) {
        // A failed write marks the session finished by the agent, so its remaining messages are
        // ignored and its end relaunches nothing.
        finishedByAgent_ = true;
        pending_.clear();
    }
}

void ObserverBackgroundDelegate::finishSession() {
    pending_.clear();
    finishedByAgent_ = true;
    if (channel_) channel_->finish();
}

}  // namespace quentrel
