/*
 * Wraps an exchange with the app so that every failure becomes a reply. forward sends once; if the
 * app isn't running, it uses the single start that launchApp allows and repeats the send until it
 * gets an answer, a different failure or the end of the retry window. failureText turns the kind
 * of failure into the sentence the reply carries.
 */
#include "connector/Forwarder.h"

#include "connector/AppLauncher.h"

namespace halvenmoor {

Forwarder::Forwarder(std::string path, std::filesystem::path dataFolder)
    : Forwarder(
          [path](const ControlChannel::Request& request) {
              return ControlChannel::send(request, path, timeout);
          },
          [dataFolder] {
              return AppLauncher::startUnlessRunning(AppLauncher::besideThisExecutable(), dataFolder);
          },
          std::make_shared<SystemClock>()) {}

Forwarder::Forwarder(Send send, Launcher launcher, std::shared_ptr<Clock> clock)
    : send_(std::move(send)), launcher_(std::move(launcher)), clock_(std::move(clock)) {}

namespace {

ControlChannel::Reply failed(std::string_view text) {
    return ControlChannel::Reply{false, std::string(text)};
}

bool isNotRunning(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ControlChannelError& failure) {
        return failure.failure() == ControlChannel::Failure::notRunning;
    } catch (...) {
        return false;
    }
}

} // namespace

ControlChannel::Reply Forwarder::forward(const ControlChannel::Request& request) {
    std::exception_ptr error;
    try {
        return send_(request);
    } catch (...) {
        error = std::current_exception();
    }
    // Only "not running" leads to another attempt. After other failures the app may already have
    // the request, and a repeat could carry it out twice.
    if (!isNotRunning(error)) {
        return failed(failureText(error));
    }
    // False when the launcher fails and also when an earlier call used up the start, so later
    // calls fail here without waiting out the window.
    if (!launchApp()) {
        return failed(failureText(ControlChannel::Failure::notRunning));
    }
    // The deadline is checked between attempts only, so the last attempt may
    // run for up to its socket timeouts.
    const auto deadline = clock_->monotonicNow() + retryWindow;
    while (clock_->monotonicNow() < deadline) {
        // Sleeps first, since the app was only just started. At 100 ms a round, 8 s leave room for
        // about 80 quick attempts.
        clock_->sleep(retryInterval);
        try {
            return send_(request);
        } catch (...) {
            error = std::current_exception();
        }
        if (!isNotRunning(error)) {
            return failed(failureText(error));
        }
    }
    return failed(failureText(ControlChannel::Failure::notRunning));
}

bool Forwarder::launchApp() {
    {
        // The lock covers the flag alone, so a slow launcher doesn't hold up other callers.
        // Setting tried_ before the launch lets just one of two simultaneous calls start the app.
        std::lock_guard guard(lock_);
        if (tried_) {
            return false;
        }
        tried_ = true;
    }
    return launcher_();
}

std::string_view failureText(ControlChannel::Failure failure) {
    switch (failure) {
    case ControlChannel::Failure::notRunning:
        return "Halven Moor isn't running and didn't start. Open the Halven Moor app, then try again.";
    case ControlChannel::Failure::pathTooLong:
        return "The path to Halven Moor's connection is too long.";
    case ControlChannel::Failure::wrongOwner:
        return "Something other than your Halven Moor answered, so nothing was sent.";
    case ControlChannel::Failure::broken:
        break;
    }
    return "Halven Moor didn't answer. Make sure it is open and up to date, then check get_status before "
           "trying "
           "again.";
}

std::string_view failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ControlChannelError& failure) {
        return failureText(failure.failure());
    } catch (...) {
        return failureText(ControlChannel::Failure::broken);
    }
}

} // namespace halvenmoor
