#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DesktopAppIndex.h"
#include "platform/ProcessOrigins.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// One running process and the apps it belongs to.
struct AppProcess {
    ProcessInfo process;
    std::vector<std::string> bundleIDs; // in the order found, each once

    bool operator==(const AppProcess&) const = default;
};

// Which apps the running processes belong to, the ways Linux desktops start
// apps. A process belongs to an app when
// - its executable is one of the app's programs, the ones a launcher script
//   hands over to among them;
// - it is an interpreter running one of the app's scripts;
// - the systemd unit it runs in names the app (Flatpak's and Snap's units
//   too), or it runs from the app's snap;
// and the processes an app's process starts belong to it as well (helpers),
// unless they belong to an app of their own or run in another app's unit.
// This system's own processes belong to no app.
class AppProcesses {
  public:
    using ProgramIDs = std::function<std::vector<std::string>(std::string_view executable)>;

    // Own programs: this process's executable and the system's other
    // programs beside it.
    explicit AppProcesses(std::shared_ptr<ProcessOrigins> origins = nullptr);
    AppProcesses(std::shared_ptr<ProcessOrigins> origins, std::set<std::string, std::less<>> ownPrograms,
                 std::int32_t ownPID);

    // The processes of the table that belong to an app, in process order.
    // Only those are read past their program, and a process's origin only
    // when it is new (ProcessOrigins). `programIDs` gives the apps of an
    // executable (a cache of the index's answer).
    std::vector<AppProcess> find(const ProcessTable& table, const DesktopAppIndex& index,
                                 const ProgramIDs& programIDs);

    // The apps of processes whose origins are known, one for each process.
    static std::vector<AppProcess> match(const std::vector<ProcessInfo>& processes,
                                         const std::vector<const ProcessOrigin*>& origins,
                                         const DesktopAppIndex& index, const ProgramIDs& programIDs,
                                         const std::function<bool(const ProcessInfo&)>& isOwn);

    // This process's executable and "Halvenmoor", "halvenmoor-mcp" and
    // "halvenmoor-bridge" in its folder.
    static std::set<std::string, std::less<>> systemPrograms();

  private:
    bool isOwn(std::int32_t pid, std::string_view executable) const;
    // Whether the process may belong to an app, as the listing goes: its
    // program, script, unit or sandbox is an app's, or its parent was.
    bool wanted(std::int32_t pid, std::string_view executable, const DesktopAppIndex& index);

    std::shared_ptr<ProcessOrigins> origins_;
    std::set<std::string, std::less<>> ownPrograms_;
    std::int32_t ownPID_;
};

} // namespace halvenmoor
