#pragma once

#include <array>
#include <functional>

namespace halvenmoor {

// What a second launch does when another instance holds the lock: it posts
// the show-window notification five times, waiting before each post, so the
// posts go out 0, 0.5, 1.5, 3.0 and 5.5 seconds after the start (the running
// instance may still be busy starting up when the first arrives).
struct HandOver {
    static constexpr std::array<double, 5> delays{0, 0.5, 1.0, 1.5, 2.5};

    // `wait` sleeps the given seconds (never called for 0) and answers false
    // when the process is asked to stop, which ends the hand-over early.
    // Answers whether every post was made.
    static bool run(const std::function<bool(double seconds)>& wait, const std::function<void()>& post);

    // The real hand-over: posts on the session bus with real waits that end
    // early on SIGTERM, each post sent off before the next wait. Without a
    // session bus there is no one to tell, and it returns at once.
    static void runOnSessionBus();
};

} // namespace halvenmoor
