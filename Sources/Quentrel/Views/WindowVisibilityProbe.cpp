/*
 * Keeps a zero-size widget attached to whichever top-level window holds it and reports each change
 * of that window's inView() answer through changed_. followWindow() installs event filters on
 * every ancestor and on the native QWindow, a connection to ApplicationHiddenState and an
 * application-wide native event filter; detach() removes them all. Every relevant event only calls
 * scheduleUpdate(), which folds a burst of events into one deferred updateVisibility(), and that
 * compares with lastVisible_ so only changes are reported.
 */
#include "WindowVisibilityProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "ApplicationHiddenState.h"
#include "Quentrel/Stores/ObserverStore.h"

namespace quentrel {

namespace {

// A function-local static shared by every probe, so setWindowManagerView() affects existing probes
// too.
std::shared_ptr<const platform::WindowManagerView>& windowManagerView() {
    static std::shared_ptr<const platform::WindowManagerView> view;
    return view;
}

}  // namespace

void WindowVisibilityProbe::setWindowManagerView(std::shared_ptr<const platform::WindowManagerView> view) {
    windowManagerView() = std::move(view);
}

// Qt's own checks come first; the window manager's view is asked only about an exposed native
// window.
bool WindowVisibilityProbe::inView(const QWidget& window) {
    if (!window.isVisible() || window.isMinimized()) return false;
    if (ApplicationHiddenState::shared().isHidden()) return false;
    const QWindow* native = window.windowHandle();
    const auto& view = windowManagerView();
    return native && native->isExposed() && !(view && view->keptOutOfView(*native));
}

// Construction finds a window only when a parent is given; a later reparent arrives through
// event().
WindowVisibilityProbe::WindowVisibilityProbe(Changed changed, QWidget* parent)
    : QWidget(parent), surfaceID_(platform::UUID::random()), changed_(std::move(changed)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    followWindow();
}

// The weak pointer keeps the probe from prolonging the store's life, as the destructor's final
// report may come after the store is gone.
WindowVisibilityProbe* WindowVisibilityProbe::reportingTo(const std::shared_ptr<ObserverStore>& store,
                                                          QWidget* parent) {
    return new WindowVisibilityProbe(
        [weak = std::weak_ptr<ObserverStore>(store)](const platform::UUID& id, bool visible) {
            if (auto s = weak.lock()) s->surfaceVisibilityChanged(id, visible);
        },
        parent);
}

WindowVisibilityProbe::~WindowVisibilityProbe() { detach(); }

void WindowVisibilityProbe::setChanged(Changed changed) { changed_ = std::move(changed); }

void WindowVisibilityProbe::report(bool visible) {
    lastVisible_ = visible;
    // Copied first: the callback may replace itself.
    if (auto changed = changed_) changed(surfaceID_, visible);
}

bool WindowVisibilityProbe::computeVisible() const {
    const QWidget* window = this->window();
    // A probe without a parent is its own window and so is never visible.
    return window && window != this && inView(*window);  // never in no window
}

void WindowVisibilityProbe::updateVisibility() {
    const bool visible = computeVisible();
    if (visible != lastVisible_) report(visible);
}

// Calling it again finds nothing to remove and reports nothing, since lastVisible_ is false after
// the first call.
void WindowVisibilityProbe::detach() {
    for (const auto& object : std::as_const(watched_))
        if (object) object->removeEventFilter(this);
    watched_.clear();
    if (nativeWindow_) nativeWindow_->removeEventFilter(this);
    nativeWindow_ = nullptr;
    QObject::disconnect(hiddenConnection_);
    // The native filter exists only while a window is followed, so window_ tells whether to remove
    // it; QCoreApplication may already be gone at shutdown.
    if (window_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    window_ = nullptr;
    if (lastVisible_) report(false);
}

void WindowVisibilityProbe::followWindow() {
    QWidget* window = this->window();
    if (window == this) window = nullptr;
    // Reparenting within the same window keeps the existing filters.
    if (window && window == window_) return;
    detach();
    if (!window) return;
    window_ = window;
    // Every ancestor, so that moving any of them into another window is noticed.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watched_.append(ancestor);
    }
    watchNativeWindow();
    hiddenConnection_ =
        connect(&ApplicationHiddenState::shared(), &ApplicationHiddenState::hiddenChanged, this, [this] { scheduleUpdate(); });
    // What the window manager does to the window without Qt's noticing.
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The first evaluation waits until the window has taken the probe in.
    scheduleUpdate();
}

// The native QWindow may appear only when the window is first shown, or change on a winId change,
// so it is looked up again on those events.
void WindowVisibilityProbe::watchNativeWindow() {
    QWindow* native = window_ ? window_->windowHandle() : nullptr;
    if (native == nativeWindow_) return;
    if (nativeWindow_) nativeWindow_->removeEventFilter(this);
    nativeWindow_ = native;
    if (native) native->installEventFilter(this);
}

void WindowVisibilityProbe::scheduleUpdate() {
    // Show, Expose and WindowStateChange arriving in one turn of the event loop lead to a single
    // evaluation.
    if (updatePending_) return;
    updatePending_ = true;
    // The probe is the timer's context object, so the lambda does not run after the probe is
    // destroyed.
    QTimer::singleShot(0, this, [this] {
        updatePending_ = false;
        updateVisibility();
    });
}

bool WindowVisibilityProbe::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) followWindow();
    return QWidget::event(event);
}

bool WindowVisibilityProbe::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const QWindow* native = window_ ? window_->windowHandle() : nullptr;
    const auto& view = windowManagerView();
    if (native && view && view->announcesChange(eventType, message, *native)) scheduleUpdate();
    // Returning false lets every native event go on to Qt; the filter only watches.
    return false;
}

// From ancestors only ParentChange matters; visibility events count only from the followed window
// or its native QWindow.
bool WindowVisibilityProbe::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        followWindow();
        break;
    case QEvent::Show:
    case QEvent::WinIdChange:
        if (watched == window_) watchNativeWindow();
        [[fallthrough]];
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        if (watched == window_ || watched == nativeWindow_) scheduleUpdate();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quentrel
