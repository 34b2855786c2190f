#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HalvenmoorCore/support/Clock.h"
#include "platform/AppUnit.h"
#include "platform/ProcessDetails.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// How a process came to run, beyond its program.
struct ProcessOrigin {
    std::int32_t parent = 0;              // 0 when it can't be read
    std::optional<AppUnit> unit;          // the app its systemd unit names
    std::optional<std::string> flatpakID; // the Flatpak app whose sandbox it runs in
    std::string script; // for an interpreter: the script it runs, links resolved; else empty

    bool operator==(const ProcessOrigin&) const = default;
};

// Reads and remembers the origins of the listed processes. A process is read
// when first listed, again on each listing while it is young (a desktop moves
// an app it starts into the app's unit a moment after starting it), and then
// no later than `settled` after its last read. The script is read once for
// each program a process runs. Only the processes of the latest listing are
// remembered.
class ProcessOrigins {
  public:
    static constexpr std::chrono::milliseconds young{2000};
    static constexpr std::chrono::milliseconds settled{15000};

    explicit ProcessOrigins(std::filesystem::path procRoot = "/proc", std::shared_ptr<Clock> clock = nullptr);

    // The origins of the processes, in their order; the script only of
    // those whose executable `interpreted` accepts.
    std::vector<ProcessOrigin> read(const std::vector<ProcessInfo>& processes,
                                    const std::function<bool(std::string_view executable)>& interpreted);

    // The Flatpak app id of a sandbox's /.flatpak-info text: the name of its
    // [Application] group.
    static std::optional<std::string> flatpakApp(std::string_view info);

  private:
    struct Known {
        std::uint64_t startTime = 0;
        Clock::Monotonic firstSeen;
        Clock::Monotonic readAt;
        std::string scriptOf; // the executable the script was read for
        bool scriptRead = false;
        ProcessOrigin origin;
    };

    void readPlace(const ProcessInfo& process, Known& known) const;
    std::string readScript(std::int32_t pid) const;
    std::optional<std::string> readFlatpakApp(std::int32_t pid) const;

    std::filesystem::path procRoot_;
    ProcessDetails details_;
    std::shared_ptr<Clock> clock_;
    std::unordered_map<std::int32_t, Known> known_;
};

} // namespace halvenmoor
