#pragma once

// Waiting in a test for something the event loop of the main thread brings
// about: a queued answer, a D-Bus message, a timer.

#include <chrono>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace halvenmoor::testing {

// Runs the main thread's events until `done` answers true; false when the
// time ran out first. It returns as soon as `done` holds, so the default is
// generous: on a machine running ten times as many jobs as it has cores, a
// screen's layout once took more than ten seconds to settle.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace halvenmoor::testing
