#pragma once

// Carries each tool call to the running app, starting the app once when
// nothing answers and giving it a few seconds to come up.

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "HalvenmoorCore/control/ControlChannel.h"
#include "HalvenmoorCore/support/Clock.h"

namespace halvenmoor {

class Forwarder {
  public:
    // One exchange with the app; throws as ControlChannel::send does.
    using Send = std::function<ControlChannel::Reply(const ControlChannel::Request&)>;
    // Starts the app; true when it could be started or is running already.
    using Launcher = std::function<bool()>;

    static constexpr double timeout = 30;
    static constexpr auto retryWindow = std::chrono::seconds(8);
    static constexpr auto retryInterval = std::chrono::milliseconds(100);

    // Sends to the socket at path and starts the app beside this executable
    // unless an instance already holds its lock in dataFolder.
    Forwarder(std::string path, std::filesystem::path dataFolder);
    // The clock times and paces the retries after a start.
    Forwarder(Send send, Launcher launcher, std::shared_ptr<Clock> clock);

    // The app's reply unchanged, or a reply with ok false and one of the
    // failure sentences. Never throws.
    ControlChannel::Reply forward(const ControlChannel::Request& request);

    // Starts the app the first time only; every later call is false at once.
    bool launchApp();

  private:
    Send send_;
    Launcher launcher_;
    std::shared_ptr<Clock> clock_;
    std::mutex lock_;
    bool tried_ = false; // guarded by lock_
};

// The sentence shown to the AI client when the app can't be reached.
std::string_view failureText(ControlChannel::Failure failure);
// The same for any error: control channel failures by kind, anything else
// as a broken exchange.
std::string_view failureText(const std::exception_ptr& error);

} // namespace halvenmoor
