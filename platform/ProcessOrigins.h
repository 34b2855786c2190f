#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "HalvenmoorCore/support/Clock.h"
#include "platform/AppUnit.h"
#include "platform/ProcessDetails.h"

namespace halvenmoor {

// How a process came to run, beyond its program.
struct ProcessOrigin {
    std::int32_t parent = 0;     // 0 when it can't be read
    std::uint64_t startTime = 0; // as its stat gave it with the parent
    std::optional<AppUnit> unit; // the app its systemd unit names
    std::string script;          // for an interpreter: the script it runs, links resolved; else empty

    bool operator==(const ProcessOrigin&) const = default;
};

// Reads and remembers the origins of the processes a listing goes through,
// pass by pass. A process is read once, when first asked about; its unit
// again on each pass while it is young and in a unit of systemd's that is
// no app's, since a desktop moves an app it starts into the app's unit a
// moment after starting it. The script is read once for each program a process runs.
// What a pass didn't ask about is forgotten when it ends.
class ProcessOrigins {
  public:
    static constexpr std::chrono::milliseconds young{1500};

    explicit ProcessOrigins(std::filesystem::path procRoot = "/proc", std::shared_ptr<Clock> clock = nullptr);

    void beginPass();
    void endPass();

    // The process's origin, read when it is new to this object.
    const ProcessOrigin& origin(std::int32_t pid);
    // With its script too, for an interpreter.
    const ProcessOrigin& origin(std::int32_t pid, std::string_view executable);
    // The origin again when the process isn't the one read under its pid
    // (it started at another time).
    const ProcessOrigin& origin(std::int32_t pid, std::uint64_t startTime);

    // What a pass decided about the process, for its children to go by;
    // none before anything was decided.
    void decide(std::int32_t pid, bool wanted);
    std::optional<bool> decided(std::int32_t pid) const;

  private:
    struct Known {
        ProcessOrigin origin;
        bool read = false;
        bool mayMove = false; // in systemd's units, but no app's yet
        Clock::Monotonic firstSeen;
        Clock::Monotonic readAt;
        std::string scriptOf; // the executable the script was read for
        bool scriptRead = false;
        std::optional<bool> wanted;
        std::uint64_t pass = 0; // the last pass that asked
    };

    Known& known(std::int32_t pid);
    void readAll(std::int32_t pid, Known& known) const;
    void readUnit(std::int32_t pid, Known& known) const;
    std::string readScript(std::int32_t pid) const;

    ProcessDetails details_;
    std::shared_ptr<Clock> clock_;
    std::unordered_map<std::int32_t, Known> known_;
    std::uint64_t pass_ = 0;
    Clock::Monotonic now_;
};

} // namespace halvenmoor
