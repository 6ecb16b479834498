/*
 * These tests drive an ObserverBackgroundDelegate through DelegateHarness, which builds it on a
 * store harness with virtual time, a spawner that records each UI process, channels that record
 * what is sent, and a status item whose answers the test sets. launch() finishes launching and
 * drains the queue. Tests then deliver UI messages on the newest channel, ask for windows through
 * ObserverWindowPresenter, and check the sent messages, the pending queue, spawned executables and
 * store state. Together they cover the ready handshake, batched state revisions, commands,
 * protocol and send errors, relaunch after closing, failed starts, quick-view anchoring, running
 * without a display, and termination.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Doubles/FakeSessionChannel.h"
#include "Doubles/FakeUIProcessSpawner.h"
#include "Quentrel/App/Agent/ObserverBackgroundDelegate.h"
#include "Quentrel/Services/ObserverWindowPresenter.h"
#include "Quentrel/Stores/StoreHarness.h"

namespace {

using quentrel::ObserverBackgroundDelegate;
using quentrel::ObserverUICommand;
using quentrel::ObserverUIMessage;
using quentrel::ObserverUIPresentation;
using quentrel::ScreenRect;
using Case = ObserverUIMessage::Case;

// Pause with the flag set serves as a probe: if the store ends up paused, a command was run.
ObserverUIMessage pauseCommand() {
    return ObserverUIMessage::command(ObserverUICommand::withFlag(ObserverUICommand::Case::pause, true));
}
// Refresh stands for a command the agent must refuse in the protocol-error rows.
ObserverUIMessage refreshCommand() {
    return ObserverUIMessage::command(ObserverUICommand::make(ObserverUICommand::Case::refresh));
}

// FixedStatusItem reads these fields through a pointer, so a test can change the answers after
// launch without touching the item.
struct StatusItemState {  // what the status item tells, as the test sets it
    std::optional<ScreenRect> buttonFrame;
    std::optional<quentrel::ScreenPoint> pointer;
    std::optional<ScreenRect> trayPlace;
    // Counts calls to trayPlace, so a test can check that the tray is asked only when nothing else
    // gives a place.
    int trayPlaceAsked = 0;
    // The callbacks the delegate handed over when it made the item; calling menuOpening simulates
    // the menu being opened.
    quentrel::AgentStatusItem::Events events;
};

// Each answer is whatever StatusItemState holds at the moment of the call; the state lives in the
// harness.
class FixedStatusItem final : public quentrel::AgentStatusItem {
public:
    explicit FixedStatusItem(StatusItemState* state) : state_(state) {}
    std::optional<ScreenRect> buttonFrame() const override { return state_->buttonFrame; }
    std::optional<quentrel::ScreenPoint> pointerPosition() const override { return state_->pointer; }
    // A const method can still bump the counter, because only the pointer is const, not what it
    // points to.
    std::optional<ScreenRect> trayPlace() const override {
        ++state_->trayPlaceAsked;
        return state_->trayPlace;
    }

private:
    StatusItemState* state_;
};

// The delegate on the store harness (virtual time), a fake spawner and fake channels.
struct DelegateHarness {
    storetest::StoreHarness store;
    std::shared_ptr<FakeUIProcessSpawner> spawner = std::make_shared<FakeUIProcessSpawner>();
    std::vector<std::shared_ptr<FakeSessionChannel>> channels;
    // alerts counts showLaunchFailure calls; terminations counts calls to the replaced termination
    // hook.
    int alerts = 0;
    int terminations = 0;
    bool withStatusItem = true;
    bool hasDisplay = true;
    StatusItemState item;
    // The second, shorter rectangle is the visible frame; its height 776 is the y of the fallback
    // quick-view anchor expected below.
    quentrel::ScreenGeometry screen{{0, 0, 1280, 800}, {0, 0, 1280, 776}};
    // loginItem makes launch observe without starting the UI app; manualOrUnknown makes the first
    // launch ask for the welcome window.
    wendmark::AppLaunchCause cause = wendmark::AppLaunchCause::loginItem;
    std::shared_ptr<ObserverBackgroundDelegate> delegate;

    // The termination hook is process-wide, so a quit command only counts here instead of ending
    // the test process.
    DelegateHarness() {
        quentrel::ApplicationTermination::terminate = [this] { ++terminations; };
    }
    // The delegate goes first so that nothing of it can act after the presenter's static state is
    // reset and the real exit hook is restored for the next test.
    ~DelegateHarness() {
        delegate.reset();
        quentrel::ObserverWindowPresenter::resetToDefaults();
        quentrel::ApplicationTermination::terminate = quentrel::ApplicationTermination::exitProcess;
    }

    // Fields such as withStatusItem, hasDisplay, cause and screen must be set before this call,
    // because they are read only while the environment is built.
    ObserverBackgroundDelegate& launch() {
        store.build();
        ObserverBackgroundDelegate::Environment environment;
        environment.store = store.store;
        environment.mainQueue = store.main;
        environment.spawner = spawner;
        environment.uiExecutable = ObserverBackgroundDelegate::uiExecutable("/opt/Kavrinet.app");
        // Every channel is kept: channel() always means the newest one, and a test may hold a
        // reference to an older session's channel.
        environment.makeChannel = [this](int input, int output, auto receive, auto ended) {
            channels.push_back(std::make_shared<FakeSessionChannel>(store.main, input, output, std::move(receive),
                                                                    std::move(ended)));
            return channels.back();
        };
        // Without withStatusItem, makeStatusItem stays empty and the delegate ends up with no
        // status item.
        if (withStatusItem)
            environment.makeStatusItem = [this](quentrel::AgentStatusItem::Events events) {
                item.events = std::move(events);
                return std::make_unique<FixedStatusItem>(&item);
            };
        environment.hasDisplay = hasDisplay;
        environment.log = platform::Logger("test", "UISession");  // into the store harness's capture
        environment.screens = [this] { return std::vector{screen}; };
        environment.showLaunchFailure = [this] { ++alerts; };
        environment.launchCause = [this] { return cause; };
        // The store's virtual clock, so lastUIProcessStartedAt can be compared exactly.
        environment.now = [this] { return store.now(); };
        delegate = ObserverBackgroundDelegate::make(std::move(environment));
        delegate->applicationDidFinishLaunching();
        run();
        return *delegate;
    }

    // Drains the main queue and due virtual timers; most helpers call it so their effects are
    // visible on return.
    void run() { store.time->runUntilIdle(); }
    // Both accessors use back() and need at least one channel or process to exist.
    FakeSessionChannel& channel() { return *channels.back(); }
    FakeUIProcess& process() { return *spawner->processes.back(); }
    // Delivers and then runs, unlike a bare deliver(), which lets several messages queue up before
    // one turn handles them all.
    void fromUI(const ObserverUIMessage& message) {
        channel().deliver(message);
        run();
    }
    // Protocol version 1; the error rows show that version 2 ends the session.
    void ready() { fromUI(ObserverUIMessage::ready(1)); }
    // The UI app's pipe ends (it exited).
    void uiEnds() {
        channel().finish();
        run();
    }
    // Goes through the presenter's static request, as application code does, rather than a
    // delegate method.
    void present(const std::string& window) {
        quentrel::ObserverWindowPresenter::requestShow(window);
        run();
    }
    // Windows of the present messages sent on `c`, in order.
    static std::vector<std::string> presented(const FakeSessionChannel& c) {
        std::vector<std::string> windows;
        for (const auto& m : c.sent)
            if (auto p = m.get<ObserverUIMessage::Present>()) windows.push_back(p->presentation.window);
        return windows;
    }
    // Revision numbers of the State messages in sending order, used to check batching and
    // numbering across sessions.
    static std::vector<std::uint64_t> revisions(const FakeSessionChannel& c) {
        std::vector<std::uint64_t> out;
        for (const auto& m : c.sent)
            if (auto s = m.get<ObserverUIMessage::State>()) out.push_back(s->revision);
        return out;
    }
};

// A login launch starts the store and a status item but spawns nothing. A manual launch spawns the
// UI helper inside the bundle, on the spawner's descriptors 102 and 103 and process number 4000,
// and holds welcome pending, since nothing is sent before ready.
TEST(ObserverBackgroundDelegate, ALoginLaunchStartsObservingSilentlyAndAManualFirstLaunchStartsTheUIAppWithWelcome) {
    DelegateHarness login;
    login.launch();
    EXPECT_TRUE(login.store.store->onDemandUIEnabled());
    EXPECT_EQ(login.store.inventory().calls.front(), "start");
    EXPECT_TRUE(login.spawner->executables.empty());
    EXPECT_NE(login.delegate->statusItem(), nullptr);

    DelegateHarness manual;
    manual.cause = wendmark::AppLaunchCause::manualOrUnknown;
    manual.launch();
    ASSERT_EQ(manual.spawner->executables.size(), 1u);
    EXPECT_EQ(manual.spawner->executables[0],
              "/opt/Kavrinet.app/Contents/Helpers/KavrinetUI.app/Contents/MacOS/KavrinetUI");
    EXPECT_EQ(manual.channel().starts, 1);
    EXPECT_EQ(manual.channel().input, 102);  // the spawner's descriptors
    EXPECT_EQ(manual.channel().output, 103);
    EXPECT_EQ(manual.store.store->uiProcessLaunchCount(), 1);
    EXPECT_EQ(manual.store.store->uiProcessID(), 4000);
    EXPECT_EQ(manual.store.store->lastUIProcessStartedAt(), manual.store.now());
    EXPECT_TRUE(manual.channel().sent.empty());  // nothing before ready
    ASSERT_EQ(manual.delegate->pending().size(), 1u);
    EXPECT_EQ(manual.delegate->pending()[0].window, "welcome");
}

// Nine valid windows and one invalid one are requested while the UI app starts. After ready come
// the single state and then only the first eight, so the ninth valid request never goes out.
TEST(ObserverBackgroundDelegate, ReadySendsTheStateThenTheFirstEightRequestsInOrder) {
    DelegateHarness h;
    h.launch();
    const std::vector<std::string> windows = {"status",   "settings", "help",       "about",         "activity-log",
                                              "welcome", "data-management", "device-details", "connection-summary"};
    for (const auto& window : windows) h.present(window);
    EXPECT_EQ(h.spawner->processes.size(), 1u);  // one UI app for all of them
    h.present("no-such-window");                 // invalid: dropped without a message
    h.ready();
    ASSERT_FALSE(h.channel().sent.empty());
    // The state always goes before any present.
    EXPECT_EQ(h.channel().sent[0].kind(), Case::state);
    EXPECT_EQ(DelegateHarness::revisions(h.channel()), std::vector<std::uint64_t>{1});
    EXPECT_EQ(DelegateHarness::presented(h.channel()), std::vector<std::string>(windows.begin(), windows.begin() + 8));
    EXPECT_TRUE(h.delegate->pending().empty());
}

// Pausing before a session is ready sends nothing. After ready, three changes made in one turn
// yield exactly one more state, revision 2, whose contents show every change.
TEST(ObserverBackgroundDelegate, ChangesWithinOneTurnMakeOneStateAndNoneWhileNoUIAppIsReady) {
    DelegateHarness h;
    h.launch();
    h.store.store->setPaused(true);
    h.run();
    h.present("status");
    EXPECT_TRUE(h.channel().sent.empty());
    h.ready();
    const std::size_t afterReady = h.channel().sent.size();  // state, present
    h.store.store->setPaused(false);
    h.store.store->setBackgroundPolling(true);
    h.store.store->loginItem()->refresh();
    h.run();
    ASSERT_EQ(h.channel().sent.size(), afterReady + 1);
    EXPECT_EQ(DelegateHarness::revisions(h.channel()), (std::vector<std::uint64_t>{1, 2}));
    const auto& state = h.channel().sent.back().get<ObserverUIMessage::State>()->state;
    EXPECT_TRUE(state.backgroundPolling);  // built after the changes, on a later turn
    EXPECT_FALSE(state.isPaused);
}

// The pause command changes the store and is followed by exactly one state message; quit reaches
// the termination hook.
TEST(ObserverBackgroundDelegate, ACommandRunsInTheStoreAndSchedulesAState) {
    DelegateHarness h;
    h.launch();
    h.present("status");
    h.ready();
    const std::size_t before = h.channel().sent.size();
    h.fromUI(pauseCommand());
    EXPECT_TRUE(h.store.store->isPaused());
    EXPECT_EQ(h.channel().sent.size(), before + 1);
    EXPECT_EQ(h.channel().sent.back().kind(), Case::state);

    h.fromUI(ObserverUIMessage::command(ObserverUICommand::make(ObserverUICommand::Case::quit)));
    EXPECT_EQ(h.terminations, 1);
}

// Each row gets a fresh harness. The accepted messages are handled during present("settings"),
// which queues settings. The offending message, the follow-ups and the "about" request are then
// all handled in one run, which must finish the channel, terminate the process once, start no
// second process, empty the queue and leave the store unpaused.
TEST(ObserverBackgroundDelegate, ProtocolErrorsEndTheSessionFromTheAgentsSide) {
    const ObserverUIPresentation status{"status", std::nullopt};
    struct Row {
        const char* name;
        std::vector<ObserverUIMessage> before;  // accepted first
        ObserverUIMessage offending;
    };
    // The last three rows send kinds that only the agent sends, so a UI app sending them is a
    // protocol error.
    const std::vector<Row> rows = {
        {"ready with version 2", {}, ObserverUIMessage::ready(2)},
        {"second ready", {ObserverUIMessage::ready(1)}, ObserverUIMessage::ready(1)},
        {"command before ready", {}, refreshCommand()},
        {"command while closing",
         {ObserverUIMessage::ready(1), ObserverUIMessage::closing()},
         refreshCommand()},
        {"closing before ready", {}, ObserverUIMessage::closing()},
        {"second closing", {ObserverUIMessage::ready(1), ObserverUIMessage::closing()}, ObserverUIMessage::closing()},
        {"retry while not closing", {ObserverUIMessage::ready(1)}, ObserverUIMessage::retry(status)},
        {"invalid retry",
         {ObserverUIMessage::ready(1), ObserverUIMessage::closing()},
         ObserverUIMessage::retry({"quick-view", std::vector<double>{0, 0, 0, 24}})},
        {"state", {ObserverUIMessage::ready(1)}, ObserverUIMessage::state(9, {})},
        {"present", {ObserverUIMessage::ready(1)}, ObserverUIMessage::present(status)},
        {"stop", {ObserverUIMessage::ready(1)}, ObserverUIMessage::stop()},
    };
    for (const Row& row : rows) {
        // Names the row in any failure message.
        SCOPED_TRACE(row.name);
        DelegateHarness h;
        h.launch();
        h.present("status");
        for (const auto& m : row.before) h.channel().deliver(m);
        h.present("settings");  // queued while starting or closing
        h.channel().deliver(row.offending);
        // Later messages of the session: neither a command nor a relaunch comes of them.
        h.channel().deliver(pauseCommand());
        h.channel().deliver(ObserverUIMessage::closing());
        h.channel().deliver(ObserverUIMessage::retry(status));
        // A request after the error, before the end is heard: it waits, and goes with the session.
        h.store.main->async([] { quentrel::ObserverWindowPresenter::requestShow("about"); });
        h.run();
        EXPECT_TRUE(h.channel().finished);
        // Still unpaused: the pause sent after the error was not run.
        EXPECT_FALSE(h.store.store->isPaused());
        EXPECT_FALSE(h.delegate->hasProcess());
        EXPECT_FALSE(h.delegate->hasChannel());
        EXPECT_TRUE(h.delegate->pending().empty());
        EXPECT_EQ(h.spawner->processes.size(), 1u);
        EXPECT_EQ(h.process().terminations, 1);
    }
}

// Closing is answered with stop. Settings and eight retries then queue up, and the cap of eight
// drops the last retry. When the pipe ends after closing, a new UI app starts. Its first state
// continues the revision count instead of restarting at 1, followed by settings and seven help
// windows.
TEST(ObserverBackgroundDelegate, RequestsWhileClosingAndRetriesAreShownByAFreshUIApp) {
    DelegateHarness h;
    h.launch();
    h.present("status");
    h.ready();
    h.fromUI(ObserverUIMessage::closing());
    EXPECT_EQ(h.channel().sent.back().kind(), Case::stop);
    h.present("settings");  // requested while closing
    for (int i = 0; i < 8; ++i) h.fromUI(ObserverUIMessage::retry({"help", std::nullopt}));
    EXPECT_EQ(h.delegate->pending().size(), 8u);  // the ninth was dropped
    EXPECT_EQ(h.spawner->processes.size(), 1u);
    const std::uint64_t lastRevision = h.delegate->revision();

    auto& old = h.channel();
    h.process().running = false;  // already collected: no signal goes to its number
    h.uiEnds();
    EXPECT_EQ(h.spawner->processes[0]->terminations, 0);
    ASSERT_EQ(h.spawner->processes.size(), 2u);
    ASSERT_NE(&h.channel(), &old);
    h.ready();
    EXPECT_EQ(DelegateHarness::revisions(h.channel()), std::vector<std::uint64_t>{lastRevision + 1});
    std::vector<std::string> expected{"settings"};
    expected.insert(expected.end(), 7, "help");
    EXPECT_EQ(DelegateHarness::presented(h.channel()), expected);

    // A message of the earlier session is ignored.
    old.deliver(pauseCommand());
    h.run();
    EXPECT_FALSE(h.store.store->isPaused());
}

// Ending before ready, without closing, drops both requests, kills the still-running process,
// clears the stored process number and relaunches nothing until the next request.
TEST(ObserverBackgroundDelegate, AUIAppThatEndsAnyOtherWayDropsItsQueueAndStartsNothing) {
    DelegateHarness h;
    h.launch();
    h.present("status");
    h.present("settings");
    h.uiEnds();  // before ready
    EXPECT_TRUE(h.delegate->pending().empty());
    EXPECT_EQ(h.spawner->processes.size(), 1u);
    EXPECT_EQ(h.process().terminations, 1);  // still running when its pipe ended
    EXPECT_EQ(h.store.store->uiProcessID(), std::nullopt);
    // A late message of the ended session finds nothing to act on.
    h.fromUI(ObserverUIMessage::ready(1));
    EXPECT_FALSE(h.delegate->isReady());
    EXPECT_TRUE(h.channel().sent.empty());

    h.present("help");  // the next request starts a new UI app
    EXPECT_EQ(h.spawner->processes.size(), 2u);
    EXPECT_EQ(h.store.store->uiProcessLaunchCount(), 2);
}

// Each case turns on failSends before the send that matters, so the failure ends the session from
// the agent's side.
TEST(ObserverBackgroundDelegate, AFailedSendEndsTheSessionFromTheAgentsSide) {
    // The stop for closing cannot go out: a later retry is not taken and nothing is relaunched.
    DelegateHarness closing;
    closing.launch();
    closing.present("status");
    closing.ready();
    closing.channel().failSends = true;
    closing.fromUI(ObserverUIMessage::closing());
    closing.fromUI(ObserverUIMessage::retry({"help", std::nullopt}));
    EXPECT_FALSE(closing.delegate->hasProcess());
    EXPECT_TRUE(closing.delegate->pending().empty());
    EXPECT_EQ(closing.spawner->processes.size(), 1u);

    // The first state cannot go out: a command that follows does not run.
    DelegateHarness ready;
    ready.launch();
    ready.present("status");
    ready.channel().failSends = true;
    // Both messages are delivered before running, so the command is queued behind the ready whose
    // state then fails to send.
    ready.channel().deliver(ObserverUIMessage::ready(1));
    ready.channel().deliver(pauseCommand());
    ready.run();
    EXPECT_FALSE(ready.store.store->isPaused());
    EXPECT_FALSE(ready.delegate->hasProcess());
}

// The system describes a failed login-item change in its own character set (here EUC-KR): the
// state that carries the description still goes out, and the UI app stays connected.
TEST(ObserverBackgroundDelegate, ALoginFailureInAnotherCharacterSetKeepsTheSession) {
    const std::string prefix = "로그인 항목을 등록하지 못했습니다: ";
    DelegateHarness h;
    h.launch();
    h.present("settings");
    h.ready();
    // Set before the login command so that registration fails with this description.
    h.store.loginItems->registerError = prefix + "\xB5\xF0\xB7\xBA\xC5\xCD\xB8\xAE";
    h.fromUI(ObserverUIMessage::command(ObserverUICommand::withFlag(ObserverUICommand::Case::login, true)));
    h.fromUI(pauseCommand());  // and a later state too
    ASSERT_FALSE(h.channel().finished);
    // The login command and the pause each bring one state, and the channel stays open.
    EXPECT_EQ(DelegateHarness::revisions(h.channel()), (std::vector<std::uint64_t>{1, 2, 3}));
    const std::optional<std::string> shown = h.channel().sent.back().get<ObserverUIMessage::State>()->state.loginError;
    ASSERT_TRUE(shown);
    // The bytes after the prefix are expected to start with U+FFFD, the replacement character,
    // rather than ending the session.
    EXPECT_TRUE(shown->starts_with(prefix + "\uFFFD")) << *shown;
}

// With a failing spawner, the login launch tries nothing. Each request tries one spawn, shows one
// alert and drops the queue. No channel is made and the launch count stays 0, so only successful
// starts are counted.
TEST(ObserverBackgroundDelegate, AFailedStartShowsTheAlertOnceDropsTheQueueAndRetriesOnlyOnTheNextRequest) {
    DelegateHarness h;
    h.spawner->failing = true;
    h.launch();
    h.present("status");
    EXPECT_EQ(h.alerts, 1);
    EXPECT_TRUE(h.delegate->pending().empty());
    EXPECT_FALSE(h.delegate->hasProcess());
    EXPECT_TRUE(h.channels.empty());
    EXPECT_EQ(h.store.store->uiProcessLaunchCount(), 0);
    EXPECT_EQ(h.spawner->executables.size(), 1u);
    h.present("settings");
    EXPECT_EQ(h.alerts, 2);
    EXPECT_EQ(h.spawner->executables.size(), 2u);
}

TEST(ObserverBackgroundDelegate, TheQuickViewIsAnchoredAtTheStatusItemElseAtTheTopRightOfTheVisibleFrame) {
    // Toggling queues the quick view, because no UI app is ready, so the anchor is read from the
    // newest pending entry.
    auto anchorOf = [](DelegateHarness& h) {
        h.delegate->toggleQuickView();
        h.run();
        return h.delegate->pending().back().anchor.value();
    };
    DelegateHarness h;
    h.launch();
    // A zero-size frame counts as no answer and gives the fallback at the top right of the visible
    // frame.
    h.item.buttonFrame = ScreenRect{0, 0, 0, 0};  // a tray that does not tell
    EXPECT_EQ(anchorOf(h), (std::vector<double>{1060, 776, 24, 24}));
    h.item.buttonFrame = ScreenRect{1200, 776, 22, 24};
    EXPECT_EQ(anchorOf(h), (std::vector<double>{1200, 776, 22, 24}));

    DelegateHarness noItem;
    noItem.withStatusItem = false;
    noItem.launch();
    EXPECT_EQ(noItem.delegate->statusItem(), nullptr);
    // With no status item, a quick view asked through the presenter gets the same fallback anchor.
    quentrel::ObserverWindowPresenter::requestQuickView();
    noItem.run();
    EXPECT_EQ(noItem.delegate->pending().back().anchor, (std::vector<double>{1060, 776, 24, 24}));
}

// The menu's quick view, which no click on the icon asks for, opens where the last click on the
// icon was: one that activated the item, or the one that opened its menu (on a bottom panel here).
TEST(ObserverBackgroundDelegate, WithoutAClickTheQuickViewOpensWhereTheLastClickOnTheIconWas) {
    DelegateHarness h;
    h.launch();
    const auto anchorOf = [&] {
        h.delegate->toggleQuickView();
        h.run();
        return h.delegate->pending().back().anchor.value();
    };
    // The pointer when the menu opens is remembered: x 900 gives a 24-wide square at 888 = 900 −
    // 12, and the click at y 12 puts it at y 0.
    h.item.pointer = quentrel::ScreenPoint{900, 12};
    h.item.events.menuOpening();
    h.item.pointer.reset();
    EXPECT_EQ(anchorOf(), (std::vector<double>{888, 0, 24, 24}));
    // A pointer present at toggle time wins over the remembered click.
    h.item.pointer = quentrel::ScreenPoint{700, 12};
    EXPECT_EQ(anchorOf(), (std::vector<double>{688, 0, 24, 24}));
    h.item.pointer.reset();
    // A menu opening with no pointer leaves the remembered click unchanged, so 688 stays.
    h.item.events.menuOpening();  // opened elsewhere than on a panel: no click there
    EXPECT_EQ(anchorOf(), (std::vector<double>{688, 0, 24, 24}));
}

// The tray's place waits on the display server: asked only where the icon and the click tell nothing.
TEST(ObserverBackgroundDelegate, TheTraysPlaceIsAskedOnlyWhereTheIconAndTheClickTellNothing) {
    DelegateHarness h;
    h.launch();
    // A real frame, then an empty frame with a pointer: neither case asks the tray. Only the third
    // toggle, with neither, asks it once.
    h.item.buttonFrame = ScreenRect{1200, 776, 22, 24};
    h.delegate->toggleQuickView();
    h.item.buttonFrame = ScreenRect{};
    h.item.pointer = quentrel::ScreenPoint{900, 12};
    h.delegate->toggleQuickView();
    EXPECT_EQ(h.item.trayPlaceAsked, 0);
    h.item.pointer.reset();
    h.delegate->toggleQuickView();
    EXPECT_EQ(h.item.trayPlaceAsked, 1);
}

// Reopen always returns false and only queues a window: welcome before onboarding is complete and
// status after it. The run between lets the onboarding change reach the delegate.
TEST(ObserverBackgroundDelegate, ReopenPresentsStatusOrWelcomeWhateverIsVisible) {
    DelegateHarness h;
    h.launch();
    EXPECT_FALSE(h.delegate->applicationShouldHandleReopen(true));
    h.store.store->completeOnboarding();
    h.run();
    EXPECT_FALSE(h.delegate->applicationShouldHandleReopen(true));
    h.run();
    ASSERT_EQ(h.delegate->pending().size(), 2u);
    EXPECT_EQ(h.delegate->pending()[0].window, "welcome");
    EXPECT_EQ(h.delegate->pending()[1].window, "status");
    // False keeps the agent alive when the UI app's windows close.
    EXPECT_FALSE(h.delegate->applicationShouldTerminateAfterLastWindowClosed());
}

// With no display there is no status item and no spawn; the launch's welcome and the quick view
// are each logged exactly once by window name.
TEST(ObserverBackgroundDelegate, WithoutADisplayThereIsNoStatusItemAndEveryPresentationIsDroppedWithALogLine) {
    DelegateHarness h;
    h.hasDisplay = false;
    h.cause = wendmark::AppLaunchCause::manualOrUnknown;  // asks for welcome
    h.launch();
    h.delegate->toggleQuickView();
    EXPECT_EQ(h.delegate->statusItem(), nullptr);
    EXPECT_TRUE(h.spawner->executables.empty());
    const auto logged = h.store.logLines();
    for (const std::string window : {"welcome", "quick-view"})
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "Presentation dropped without a display: " + window), 1);
}

// Termination sends stop, finishes the channel only after writing so the stop is not lost, kills
// the process once, stops the store last and leaves some session or event writes recorded.
TEST(ObserverBackgroundDelegate, TerminationSendsStopTerminatesTheUIAppAndStopsTheStore) {
    DelegateHarness h;
    h.launch();
    h.present("status");
    h.ready();
    h.delegate->applicationWillTerminate();
    EXPECT_EQ(h.channel().sent.back().kind(), Case::stop);
    EXPECT_EQ(h.channel().finishesAfterWriting, 1);  // not finish(), which would drop the stop
    EXPECT_EQ(h.process().terminations, 1);
    EXPECT_EQ(h.store.inventory().calls.back(), "stop");
    EXPECT_GT(h.store.sessionWrites->count() + h.store.eventWrites->count(), 0u);
    // Once terminated, the channel's end does not clear the process.
    h.run();  // the channel's end after termination changes nothing more
    EXPECT_TRUE(h.delegate->hasProcess());
}

}  // namespace
