/*
 * Exercises ObserverAppDelegate's windows, quick panel, menus, keyboard focus and accessibility
 * against a real ObserverStore. The fixture builds the store with in-memory preferences and a
 * remoteCommand callback, then hands it to the delegate and prepares its UI. Each outgoing command
 * is kept whole in `commands` and also written as a line to `log`, next to the delegate's "empty"
 * and "hide" callbacks, so a test can check both what was sent and in what order it came relative
 * to those callbacks. The `shown` and `openPanel` helpers wait until the window is exposed and
 * then settle the event queue before a test inspects it. TearDown resets ObserverWindowPresenter's
 * static hooks and the shared hidden state because both outlive a single test.
 */
#include "ObserverAppDelegate.h"

#include "Quentrel/Stores/ObserverStore.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/Foundation/MemoryDefaultsDatabase.h"
#include "Quentrel/Services/ClosedUIResourceTracker.h"
#include "Quentrel/Services/ObserverWindowPresenter.h"
#include "Quentrel/Services/UIStateFixture.h"
#include "Quentrel/Views/ApplicationHiddenState.h"
#include "Quentrel/Views/Controls/FocusArrival.h"
#include "Quentrel/Views/Controls/ObserverFocusRing.h"
#include "Quentrel/Views/ThemeTestSupport.h"
#include "Quentrel/Views/ViewText.h"
#include "Support/ContrastRatio.h"

using namespace quentrel;
using Case = ObserverUICommand::Case;

namespace {

class ObserverAppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        quentrel::testing::applyTheme();
        store = ObserverStore::make({
            .preferences = std::make_shared<platform::MemoryDefaultsDatabase>("local.test.Kavrinet.UI"),
            .remoteCommand =
                [this](const ObserverUICommand& c) {
                    // Only surface commands carry their flag in the log line, for example "command
                    // surface false", so the panel test can compare it directly with the "empty"
                    // entry that follows.
                    log.push_back("command " + std::string(ObserverUICommand::caseName(c.kind)) +
                                  (c.kind == Case::surface ? (c.flag ? " true" : " false") : ""));
                    commands.push_back(c);
                },
        });
        presenter = std::make_unique<ObserverAppDelegate>(store);
        // Both callbacks are installed before prepareUIOnly runs, so the log also captures
        // anything that preparing triggers.
        presenter->setOnEmptyUI([this] { log.push_back("empty"); });
        presenter->setOnHide([this] { log.push_back("hide"); });
        presenter->prepareUIOnly();
    }
    void TearDown() override {
        // The presenter is destroyed before settling so the deferred deletions its windows post
        // are flushed within this test rather than in the next one.
        presenter.reset();
        settle();
        // The static hooks are process-wide, and hooksAndMenuItemsOpenWindowsRunTheHooksAndHide
        // replaces quit and quickView with lambdas that capture that test's locals.
        ObserverWindowPresenter::resetToDefaults();
        // The hide menu item sets this shared flag, and it would otherwise stay set for every
        // later test.
        ApplicationHiddenState::shared().setHidden(false);
    }

    // Outside a running event loop, deleteLater objects are only destroyed by an explicit
    // DeferredDelete dispatch. The three rounds also handle events or deletions that an earlier
    // round posts in turn.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Shows the window (or brings back the one already open) and returns the presenter's own
    // instance once it is on screen and the queue has settled.
    ObserverWindow& shown(const std::string& id) {
        presenter->showWindow(id);
        ObserverWindow* window = presenter->window(id);
        EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
        settle();
        return *window;
    }
    // The anchor is x, y, width, height. The size is captured right after creation and before any
    // settling, so a test can check that the panel did not resize once its content settled.
    // Returns null when no panel was presented.
    ObserverQuickPanel* openPanel(std::vector<double> anchor = {200, 500, 24, 24}) {
        presenter->present({"quick-view", anchor});
        ObserverQuickPanel* panel = presenter->quickPanel();
        panelSizeAtCreation = panel ? panel->size() : QSize();
        EXPECT_TRUE(panel && QTest::qWaitForWindowExposed(panel));
        settle();
        return panel;
    }
    // Reduces the recorded commands to their kinds, in the order they were sent.
    std::vector<Case> commandKinds() const {
        std::vector<Case> kinds;
        for (const auto& c : commands) kinds.push_back(c.kind);
        return kinds;
    }

    std::shared_ptr<ObserverStore> store;
    std::unique_ptr<ObserverAppDelegate> presenter;
    std::vector<ObserverUICommand> commands;
    std::vector<std::string> log;
    QSize panelSizeAtCreation;
};

// Counts the layout requests that reach the widgets it watches.
struct LayoutRequests : QObject {
    int count = 0;
    // The comma expression adds one for each LayoutRequest and then returns false, so the event
    // still reaches the watched widget.
    bool eventFilter(QObject*, QEvent* event) override { return (count += event->type() == QEvent::LayoutRequest, false); }
};

// Returns the menu bar's top-level titles in bar order.
QStringList menuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    return titles;
}

}  // namespace

// Each row gives an id's expected title, content size and content minimum. An unknown id gets the
// dashboard's title and size but the common minimum. Help and about share a title yet are separate
// windows.
TEST_F(ObserverAppDelegateTest, eachWindowOpensOnceWithItsTitleAndContentSize) {
    struct Row {
        const char* id;
        const char* title;
        QSize content, minimum;  // an empty minimum: a fitting window, not resizable
    } rows[] = {
        {"status", "Kavrinet", {620, 780}, {540, 500}},
        {"activity-log", "활동 기록", {620, 520}, {460, 400}},
        {"unknown-id", "Kavrinet", {620, 780}, {460, 400}},
        {"help", "Kavrinet 도움말", {600, 620}, {460, 400}},
        {"about", "Kavrinet 도움말", {600, 620}, {460, 400}},
        {"settings", "Kavrinet 설정", {}, {}},
    };
    for (const Row& r : rows) {
        ObserverWindow& window = shown(r.id);
        EXPECT_EQ(window.objectName(), r.id);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(r.title)) << r.id;
        // QRect::bottom() is top + height − 1, so the + 1 makes this check that the content begins
        // on the first row below the menu bar.
        EXPECT_EQ(window.windowMenuBar()->geometry().bottom() + 1, window.contentView()->geometry().top()) << r.id;
        if (r.minimum.isEmpty()) {
            // The view's fitting size: its size hint within its own fixed bounds.
            const QWidget& root = *window.rootView();
            EXPECT_EQ(window.contentView()->size(), root.sizeHint().expandedTo(root.minimumSize())) << r.id;
            // A fitting window is fixed-size, meaning its minimum equals its maximum. The else
            // branch requires the two to differ, which makes the window resizable.
            EXPECT_EQ(window.minimumSize(), window.maximumSize()) << r.id;
        } else {
            EXPECT_EQ(window.contentView()->size(), r.content) << r.id;
            EXPECT_EQ(window.contentView()->minimumSize(), r.minimum) << r.id;
            EXPECT_NE(window.minimumSize(), window.maximumSize()) << r.id;
        }
        // A second request restores and raises the same window.
        window.showMinimized();
        settle();
        presenter->showWindow(r.id);
        EXPECT_EQ(presenter->window(r.id), &window) << r.id;
        EXPECT_FALSE(window.isMinimized()) << r.id;
    }
    // There are six rows and six windows, which shows that each id made exactly one window even
    // after a second request.
    EXPECT_EQ(presenter->windows().size(), std::size(rows)) << "help and about are two windows";
}

TEST_F(ObserverAppDelegateTest, closingForgetsTheWindowAndOnlyThePreviewDiscardsItsData) {
    // Only the preview's close sends a command, and that command is discardDiagnostics. Each close
    // leaves no UI open, so each one logs "empty", which gives two.
    shown("diagnostic-preview").close();
    shown("activity-log").close();
    EXPECT_TRUE(presenter->windows().empty());
    EXPECT_EQ(commandKinds(), std::vector<Case>{Case::discardDiagnostics});
    EXPECT_EQ(std::count(log.begin(), log.end(), "empty"), 2);

    // A closed window is not reused, and its contents are released on the next turn.
    ObserverWindow& again = shown("activity-log");
    // A QPointer becomes null once its widget is deleted, which lets the test watch for the
    // deferred release.
    QPointer<QWidget> root = again.rootView();
    ObserverWindowPresenter::requestClose("activity-log");
    // requestClose closes the window at once but defers deleting its contents. The tracker
    // snapshot shows them as still held until the next settle empties it.
    EXPECT_FALSE(root.isNull());
    EXPECT_EQ(ObserverWindowResources::closedContents().snapshot(), (ClosedUIResourceTracker::Snapshot{1, 1, 1}));
    settle();
    EXPECT_TRUE(root.isNull());
    EXPECT_EQ(ObserverWindowResources::closedContents().snapshot(), (ClosedUIResourceTracker::Snapshot{0, 0, 0}));

    // There is no open settings window, so nothing is closed. The third "empty" came from closing
    // activity-log just above.
    ObserverWindowPresenter::requestClose("settings");  // no such window: nothing
    EXPECT_EQ(std::count(log.begin(), log.end(), "empty"), 3);
}

TEST_F(ObserverAppDelegateTest, theQuickPanelIsAFloatingToolWindowPlacedUnderItsAnchor) {
    store->applyUIState(uistate::richState());  // a device, whose views settle only after they were built
    settle();
    const std::vector<double> anchor{200, 500, 24, 24};
    ObserverQuickPanel* panel = openPanel(anchor);
    ASSERT_TRUE(panel);
    // The size recorded at creation still holds after settling, so the panel was built at its
    // final size.
    EXPECT_EQ(panel->size(), panelSizeAtCreation) << "created at its content's settled fitting size";
    const Qt::WindowFlags flags = panel->windowFlags();
    // Qt::Tool's value includes all of Qt::Popup's bits, so testFlag(Qt::Popup) would be true for
    // a tool window. The masked type is compared instead.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NE(flags & Qt::WindowType_Mask, Qt::Popup);
    EXPECT_EQ(panel->objectName(), "quick-view");
    EXPECT_EQ(panel->windowTitle(), QString::fromUtf8("Kavrinet 빠른 보기"));

    // The expected frame comes from the same QuickPanelPlacement computation, fed the current
    // screens and the panel's size hint, and is then converted to Qt coordinates using the primary
    // screen's height.
    const auto screens = ObserverAppDelegate::currentScreens();
    const QSize size = panel->sizeHint();
    const QtRect expected = toQtRect(QuickPanelPlacement::frame({anchor[0], anchor[1], anchor[2], anchor[3]}, size.width(),
                                                                size.height(), screens.screens, screens.mainScreen),
                                     screens.primaryHeight);
    EXPECT_EQ(panel->geometry(), QRect(expected.x, expected.y, expected.width, expected.height));
    EXPECT_TRUE(presenter->hasPresentedUI());
}

TEST_F(ObserverAppDelegateTest, quickViewRequestsToggleThePanel) {
    ASSERT_TRUE(openPanel());
    // A second anchored quick-view request while the panel is visible closes it rather than moving
    // it.
    presenter->present({"quick-view", std::vector<double>{200, 500, 24, 24}});
    EXPECT_FALSE(presenter->quickPanel());
    // One out of view (minimised here) gives way to a new one instead.
    const QPointer<ObserverQuickPanel> minimised = openPanel();
    // A minimised panel counts as out of view, so the next request replaces it with a new panel
    // instead of closing it.
    minimised->showMinimized();
    ASSERT_TRUE(openPanel() && presenter->quickPanel() != minimised);
    // Escape closes it too; then an anchorless request opens the dashboard instead.
    QTest::keyClick(presenter->quickPanel(), Qt::Key_Escape);
    EXPECT_FALSE(presenter->quickPanel());
    // Without an anchor the request opens the status window instead of the panel.
    presenter->present({"quick-view", std::nullopt});
    EXPECT_FALSE(presenter->quickPanel());
    EXPECT_TRUE(presenter->window("status"));
    // Invalid presentations do nothing.
    presenter->present({"quick-view", std::vector<double>{1, 2, 3}});
    // An anchor needs four numbers, and an unknown id is ignored. The single window left is the
    // status window opened above.
    presenter->present({"nowhere", std::nullopt});
    EXPECT_FALSE(presenter->quickPanel());
    EXPECT_EQ(presenter->windows().size(), 1u);
}

// The dashboard's quick view opens where the agent's last one did (at the bottom here), not at the top.
TEST_F(ObserverAppDelegateTest, theUIAppsOwnQuickViewOpensWhereTheAgentsLastOneDid) {
    ObserverQuickPanel* fromAgent = openPanel({600, 10, 24, 24});
    ASSERT_TRUE(fromAgent);
    // The anchor near the top of the screen still placed this panel at the bottom.
    // showLocalQuickView must reuse that exact geometry.
    const QRect placed = fromAgent->geometry();
    QTest::keyClick(fromAgent, Qt::Key_Escape);
    presenter->showLocalQuickView();
    ASSERT_TRUE(presenter->quickPanel());
    EXPECT_EQ(presenter->quickPanel()->geometry(), placed);
}

TEST_F(ObserverAppDelegateTest, theShownPanelReportsItsSurfaceAndHidesItBeforeTheEmptyCheck) {
    ASSERT_TRUE(openPanel());
    ASSERT_EQ(commandKinds(), std::vector<Case>{Case::surface});
    // The panel's first command is surface true. Its surface ID is kept so the closing command can
    // be matched against it.
    const platform::UUID surface = commands.front().surfaceID;
    EXPECT_TRUE(commands.front().flag);
    log.clear();

    // Opening a window closes the panel first.
    ObserverWindow& status = shown("status");
    EXPECT_FALSE(presenter->quickPanel());
    // Closing the panel sends surface false before the emptiness check, so "empty" is logged after
    // the command even though the status window opens next.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "command surface false");
    EXPECT_EQ(log[1], "empty");
    // The surface-false command names the panel's own surface.
    EXPECT_EQ(commands[1].surfaceID, surface);
    // The dashboard's content reports under a surface of its own.
    ASSERT_EQ(commands.size(), 3u);
    // The third command is the status window's content reporting its own, different surface as
    // shown.
    EXPECT_TRUE(commands[2].flag);
    EXPECT_NE(commands[2].surfaceID, surface);
    status.close();
    // Closing the last window again ends with surface false being sent before "empty" is logged.
    EXPECT_EQ(log.back(), "empty");
    EXPECT_FALSE(commands.back().flag);
}

TEST_F(ObserverAppDelegateTest, closeAllClosesThePanelAndEveryWindow) {
    shown("status");
    shown("activity-log");
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(presenter->quickPanel());
    log.clear();
    // Each closed piece of UI logs "empty" once, which gives three for the panel and two windows.
    presenter->closeAllUI();
    EXPECT_FALSE(presenter->hasPresentedUI());
    EXPECT_EQ(std::count(log.begin(), log.end(), "empty"), 3);
    // A second close request finds nothing open and logs nothing more.
    ObserverWindowPresenter::requestClose("quick-view");  // nothing left to close
    EXPECT_EQ(std::count(log.begin(), log.end(), "empty"), 3);
}

TEST_F(ObserverAppDelegateTest, everyWindowCarriesTheMenuBuiltFromOneSetOfActions) {
    ObserverWindow& a = shown("status");
    ObserverWindow& b = shown("help");
    EXPECT_EQ(menuTitles(a.windowMenuBar()), (QStringList{"Kavrinet", "편집", "윈도우", "도움말"}));
    // value(0) returns null rather than failing when the bar has no actions, so the ASSERT below
    // guards the dereference.
    QMenu* menuA = a.windowMenuBar()->actions().value(0)->menu();
    QMenu* menuB = b.windowMenuBar()->actions().value(0)->menu();
    ASSERT_TRUE(menuA && menuB);
    // Separators are dropped so that only the item actions are compared. Equal lists mean both
    // menus hold the very same QAction objects.
    auto items = [](QMenu* menu) {
        QList<QAction*> actions = menu->actions();
        actions.removeIf([](QAction* action) { return action->isSeparator(); });
        return actions;
    };
    EXPECT_EQ(items(menuA), items(menuB));
    // With updates unconfigured, the checkUpdates action does not exist at all, and action()
    // returns null for it.
    EXPECT_EQ(items(menuA).size(), 4) << "no update item while updates are not configured";
    EXPECT_FALSE(presenter->action(MenuCommand::checkUpdates));
    EXPECT_EQ(presenter->action(MenuCommand::showSettings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(presenter->action(MenuCommand::performClose)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

TEST_F(ObserverAppDelegateTest, hooksAndMenuItemsOpenWindowsRunTheHooksAndHide) {
    // The installed hooks reach the presenter.
    ObserverWindowPresenter::requestShow("connection-summary");
    // The default quickView hook opens the dashboard, which is why status is checked next.
    ObserverWindowPresenter::requestQuickView();  // until the client replaces it: the dashboard
    EXPECT_TRUE(presenter->window("status"));
    ObserverWindowPresenter::requestClose("connection-summary");
    EXPECT_FALSE(presenter->window("connection-summary"));

    int quits = 0;
    int quickViews = 0;
    // Replacing the hooks shows that the menu items call whatever is installed at the moment they
    // are triggered.
    ObserverWindowPresenter::quit = [&] { ++quits; };
    ObserverWindowPresenter::quickView = [&] { ++quickViews; };
    presenter->action(MenuCommand::showLog)->trigger();
    EXPECT_TRUE(presenter->window("activity-log"));
    presenter->action(MenuCommand::showAbout)->trigger();
    EXPECT_TRUE(presenter->window("about"));
    presenter->action(MenuCommand::toggleQuickView)->trigger();
    presenter->action(MenuCommand::quitProduct)->trigger();
    // toggleQuickView and quitProduct each ran their hook exactly once.
    EXPECT_EQ(quickViews, 1);
    EXPECT_EQ(quits, 1);

    // Hide sets the shared hidden flag and then runs the onHide callback, whose log entry must be
    // the most recent.
    presenter->action(MenuCommand::hide)->trigger();
    EXPECT_TRUE(ApplicationHiddenState::shared().isHidden());
    EXPECT_EQ(log.back(), "hide");
    // Showing any window clears the shared hidden flag again.
    presenter->showWindow("status");
    EXPECT_FALSE(ApplicationHiddenState::shared().isHidden()) << "showing a window unhides the app";
}

// A view's own key that the menu also has must still work: two owners of one key would cancel
// each other out.
TEST_F(ObserverAppDelegateTest, aKeyThatAViewAndTheMenuShareStillOpensItsWindow) {
    ObserverWindow& dashboard = shown("status");
    // Ctrl+L is both a dashboard key and a menu shortcut. Reaching the activity log shows the two
    // owners did not cancel each other out.
    QTest::keyClick(&dashboard, Qt::Key_L, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(presenter->window("activity-log")) << "from the dashboard";
    presenter->closeWindow("activity-log");
    settle();

    ObserverQuickPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // The quick view's own menu still lists the item with its key.
    QStringList keyedItems;
    // Collects the shortcut of every item in the panel's own menus that has one, in QKeySequence's
    // portable text form.
    for (const QMenu* menu : panel->findChildren<QMenu*>())
        for (const QAction* item : menu->actions())
            if (!item->shortcut().isEmpty()) keyedItems << item->shortcut().toString();
    EXPECT_TRUE(keyedItems.contains("Ctrl+L")) << keyedItems.join(" ").toStdString();
    QTest::keyClick(panel, Qt::Key_L, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(presenter->window("activity-log")) << "from the quick view";
    presenter->closeWindow("activity-log");
    presenter->closeWindow("status");
    settle();

    // With no other window open, too; Ctrl+O is also the quick view's dashboard button.
    panel = openPanel();
    ASSERT_TRUE(panel);
    // Ctrl+O is also the dashboard button's key, and it must still open status even when no other
    // window exists.
    QTest::keyClick(panel, Qt::Key_O, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(presenter->window("status"));
}

// Tab goes through a window's controls in reading order (each on a later row than the one before,
// or further right on the same row), and each wears the accent ring, 3:1 or more against its gap.
TEST_F(ObserverAppDelegateTest, tabWalksTheControlsInReadingOrderEachWithAVisibleRing) {
    store->applyUIState(uistate::richState());
    // richState is applied first so that every window has its controls populated.
    for (const std::string id : {"settings", "welcome", "help", "status", "quick-view", "data-management",
                                 "activity-log", "diagnostic-preview"}) {
        // The cast gives both branches of the conditional the same type.
        QWidget* window = id == "quick-view" ? static_cast<QWidget*>(openPanel()) : &shown(id);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << id;
        std::vector<QWidget*> stops;
        auto place = [&](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        // Tabbing stops when focus returns to the first stop or goes nowhere. The cap of 80 bounds
        // the loop if focus never comes back.
        for (QWidget* focus = window; stops.size() < 80;) {
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
            if (!focus || (!stops.empty() && focus == stops.front())) break;
            stops.push_back(focus);
            // The ring must already sit on the newly focused widget when the grab is taken.
            const ObserverFocusRing* ring = FocusArrival::shownRing();
            ASSERT_TRUE(ring && ring->widget() == focus) << id;
            const QImage image = window->grab().toImage();
            const QRect frame = place(ring);
            // Compares the pixel on the ring's top edge at its horizontal centre with the one 3
            // pixels below it. A ratio under 3:1 fails.
            EXPECT_GE(testsupport::contrastRatio(image.pixelColor(frame.center().x(), frame.top()),
                                                 image.pixelColor(frame.center().x(), frame.top() + 3)), 3.0)
                << id << " " << focus->metaObject()->className();
        }
        ASSERT_FALSE(stops.empty()) << id;
        // Focus can start mid-sequence, so the cycle is rotated to begin at the top-most, then
        // left-most, stop before order is checked.
        std::rotate(stops.begin(), std::min_element(stops.begin(), stops.end(), [&](const QWidget* a, const QWidget* b) {
            return std::pair(place(a).top(), place(a).left()) < std::pair(place(b).top(), place(b).left());
        }), stops.end());
        for (std::size_t i = 1; i < stops.size(); ++i) {
            const QRect a = place(stops[i - 1]), b = place(stops[i]);
            // Each stop either starts at or below the previous one's vertical centre, or begins
            // above its bottom edge, on the same row, and at or right of its horizontal centre.
            // For example, a stop 30 pixels tall at top 100 is followed by top ≥ 115, or by top <
            // 129 with a left edge at or past its centre.
            EXPECT_TRUE(b.top() >= a.center().y() || (b.top() < a.bottom() && b.left() >= a.center().x()))
                << id << ": " << stops[i - 1]->objectName().toStdString() << " then " << stops[i]->objectName().toStdString();
        }
        if (id == "settings") quentrel::testing::writeScreenshot(*window, "window-settings-focus-ring");
        presenter->closeWindow(id);
        settle();
    }
}

TEST_F(ObserverAppDelegateTest, screenshotsOfEveryWindowAndThePanel) {
    for (std::string_view id : ObserverUIPresentation::windowIDs) {
        // The quick view has an id but is a panel, so it is photographed separately below.
        if (id == ObserverUIPresentation::quickViewWindow) continue;
        ObserverWindow& window = shown(std::string(id));
        quentrel::testing::writeScreenshot(window, "window-" + quentrel::qtext(id));
    }
    // The four menus of the last window, opened.
    int index = 0;
    for (QAction* entry : presenter->window("about")->windowMenuBar()->actions()) {
        QMenu* menu = entry->menu();
        // Each menu is popped up, waited on until exposed, captured and hidden before the next one
        // opens.
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        quentrel::testing::writeScreenshot(*menu, QStringLiteral("menu-%1").arg(++index));
        menu->hide();
    }
    ObserverQuickPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    quentrel::testing::writeScreenshot(*panel, "quick-panel");
}

// A state that changes no size (the rates and the session move on) lays out nothing above the quick view.
TEST_F(ObserverAppDelegateTest, aStateThatChangesNoSizeLaysOutNothingAboveTheQuickView) {
    // Both states use the same first argument, so only the values that change no size move between
    // them.
    store->applyUIState(uistate::stateAt(3, 0));
    ObserverQuickPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    LayoutRequests requests;
    // The filter counts layout requests that reach the panel itself.
    panel->installEventFilter(&requests);
    store->applyUIState(uistate::stateAt(3, 1));
    // The second settle lets any layout request posted during the first one arrive before the
    // count is checked.
    settle();
    settle();
    EXPECT_EQ(requests.count, 0);
}

// On a short screen the quick view scrolls: the error line that a click's result adds above the
// footer leaves the clicked button and its row whole in view.
TEST_F(ObserverAppDelegateTest, aScrollingQuickViewKeepsTheControlJustUsedAndItsRowInView) {
    auto state = uistate::richState();
    store->applyUIState(state);
    ObserverQuickPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // Half the panel's height at the origin. For example, a 600-pixel panel is given a
    // 300-pixel-tall area, which forces the content to scroll.
    const QRect shortArea(0, 0, 800, panel->height() / 2);
    // The placement ignores the requested size and always returns the short area.
    panel->setPlacement([shortArea](const QSize&) { return ObserverQuickPanel::Place{shortArea, {}}; });
    auto* area = panel->findChild<FittingScrollArea*>();
    // Scrolling to the end first puts the clicked control near the footer, where the added error
    // line would push it.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QTest::mouseClick(panel->findChild<QWidget*>("quickPauseObservation"), Qt::LeftButton);
    state.errorMessage = "Finder에서 볼륨을 열지 못했습니다.";
    // The error message arrives in a new state as the click's result and adds a line above the
    // footer.
    store->applyUIState(state);
    settle();
    settle();
    for (const char* row : {"quickPauseObservation", "quickOpenFinder"}) {
        const QWidget* control = panel->findChild<QWidget*>(row);
        // Maps each control into the viewport's coordinates. The whole rectangle must fit, not
        // just part of it.
        const QRect shown(control->mapTo(area->viewport(), QPoint()), control->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << row << " at " << shown.y();
    }
}

// Screen readers read each window as Qt's own top-level windows: a window (a frame) named with its
// title, not a client area.
TEST_F(ObserverAppDelegateTest, eachWindowIsReadAsAWindowNamedWithItsTitle) {
    QWidget* settings = &shown("settings");
    QWidget* management = &shown("data-management");
    for (QWidget* window : {settings, management, static_cast<QWidget*>(openPanel())}) {
        const QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(window);
        // Each top-level, including the panel, reports the Window role and its window title as its
        // accessible name.
        EXPECT_EQ(readable->role(), QAccessible::Window) << window->objectName().toStdString();
        EXPECT_EQ(readable->text(QAccessible::Name), window->windowTitle());
    }
}
