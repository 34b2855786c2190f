#include "platform/desktop/HandOver.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/TerminationSignal.h"
#include "platform/desktop/ShowWindowSignal.h"

namespace halvenmoor {

namespace {

// Sleeps, waking early only for SIGTERM.
bool sleepUnlessTerminated(double seconds) {
    using namespace std::chrono;
    const auto total = duration_cast<nanoseconds>(duration<double>(seconds));
    timespec left{static_cast<std::time_t>(total.count() / 1000000000),
                  static_cast<long>(total.count() % 1000000000)};
    while (::nanosleep(&left, &left) != 0) {
        if (errno != EINTR || TerminationSignal::requested()) {
            return false;
        }
    }
    return !TerminationSignal::requested();
}

} // namespace

bool HandOver::run(const std::function<bool(double seconds)>& wait, const std::function<void()>& post) {
    for (const double delay : delays) {
        if (delay > 0 && !wait(delay)) {
            return false;
        }
        post();
    }
    return true;
}

void HandOver::runOnSessionBus() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return; // nobody could hear the posts
    }
    run(sleepUnlessTerminated, [&bus] {
        ShowWindowSignal::post(bus);
        // Each post leaves at its own time, not all at the exit.
        ShowWindowSignal::flush(bus);
    });
}

} // namespace halvenmoor
