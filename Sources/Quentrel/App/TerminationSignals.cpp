#include "TerminationSignals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace quentrel {

namespace {

// The descriptor that the handler notes signals on, and the process that caught them: a child
// forked by a library runs the handler until it executes its program, and must not note its
// signals for this process.
std::atomic<int> noted{-1};
pid_t catcher = 0;

void note(int) {
    const int savedError = errno;
    const int descriptor = noted.load();
    if (descriptor >= 0 && ::getpid() == catcher) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
    }
    errno = savedError;
}

void nothing(int) {}

bool handle(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(number, &action, nullptr) == 0;
}

}  // namespace

int TerminationSignals::take() {
    static_assert(std::atomic<int>::is_always_lock_free);  // read in a signal handler
    if (noted.load() >= 0) return -1;  // taken already: the descriptor has its reader
    const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) return -1;
    catcher = ::getpid();
    noted.store(descriptor);
    if (!handle(SIGPIPE, nothing) || !handle(SIGTERM, note) || !handle(SIGINT, note) || !handle(SIGHUP, note))
        return -1;
    return descriptor;
}

TerminationSignals::TerminationSignals(int descriptor, std::function<void()> terminate, QObject* parent)
    : QObject(parent),
      descriptor_(descriptor),
      terminate_(std::move(terminate)),
      notifier_(descriptor, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
}

TerminationSignals::~TerminationSignals() {
    // The descriptor stays open: a signal may still come, and the handler writes to it.
    notifier_.setEnabled(false);
}

void TerminationSignals::readSignals() {
    std::uint64_t count = 0;
    ssize_t n;
    while ((n = ::read(descriptor_, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof count) && count > 0 && terminate_) terminate_();
}

TerminationDuringStart::TerminationDuringStart(int descriptor) : stop_(::eventfd(0, EFD_CLOEXEC)) {
    if (stop_ < 0) return;
    watch_ = std::thread([descriptor, stop = stop_] {
        pollfd watched[] = {{descriptor, POLLIN, 0}, {stop, POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
        }
        if (watched[0].revents & POLLIN) ::_exit(EXIT_SUCCESS);
    });
}

TerminationDuringStart::~TerminationDuringStart() {
    if (stop_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    watch_.join();
    ::close(stop_);
}

}  // namespace quentrel
