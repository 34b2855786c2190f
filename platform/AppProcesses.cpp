#include "platform/AppProcesses.h"

#include <algorithm>
#include <unistd.h>
#include <unordered_map>

#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

void addID(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(id);
    }
}

void addEntries(std::vector<std::string>& ids, const std::vector<const DesktopEntry*>& entries) {
    for (const DesktopEntry* entry : entries) {
        addID(ids, entry->bundleID);
    }
}

// The snap a program under /snap/<name>/<revision>/ comes from.
std::string_view snapOf(std::string_view executable) {
    constexpr std::string_view root = "/snap/";
    if (!executable.starts_with(root)) {
        return {};
    }
    executable.remove_prefix(root.size());
    const auto slash = executable.find('/');
    return slash == std::string_view::npos ? std::string_view{} : executable.substr(0, slash);
}

// The apps a process belongs to by itself, not through its parent.
std::vector<std::string> ownApps(const ProcessInfo& process, const ProcessOrigin& origin,
                                 const DesktopAppIndex& index, const AppProcesses::ProgramIDs& programIDs) {
    std::vector<std::string> ids = programIDs(process.executable);
    if (!origin.script.empty()) {
        addEntries(ids, index.entriesRunningScript(origin.script));
    }
    if (origin.unit) {
        addEntries(ids, index.entriesOfUnit(*origin.unit));
    }
    if (const std::string_view snap = snapOf(process.executable); !snap.empty()) {
        addEntries(ids, index.entriesOfSnap(snap));
    }
    return ids;
}

} // namespace

AppProcesses::AppProcesses(std::shared_ptr<ProcessOrigins> origins)
    : AppProcesses(std::move(origins), systemPrograms(), static_cast<std::int32_t>(::getpid())) {}

AppProcesses::AppProcesses(std::shared_ptr<ProcessOrigins> origins,
                           std::set<std::string, std::less<>> ownPrograms, std::int32_t ownPID)
    : origins_(origins ? std::move(origins) : std::make_shared<ProcessOrigins>()),
      ownPrograms_(std::move(ownPrograms)), ownPID_(ownPID) {}

std::set<std::string, std::less<>> AppProcesses::systemPrograms() {
    std::set<std::string, std::less<>> programs;
    const std::filesystem::path own = executablePath();
    if (own.empty()) {
        return programs;
    }
    programs.insert(own.string());
    for (const char* name : {"Halvenmoor", "halvenmoor-mcp", "halvenmoor-bridge"}) {
        programs.insert((own.parent_path() / name).string());
    }
    return programs;
}

bool AppProcesses::isOwn(std::int32_t pid, std::string_view executable) const {
    return pid == ownPID_ || ownPrograms_.contains(executable);
}

bool AppProcesses::wanted(std::int32_t pid, std::string_view executable, const DesktopAppIndex& index) {
    const auto decide = [&](bool wanted) {
        origins_->decide(pid, wanted);
        return wanted;
    };
    if (isOwn(pid, executable)) {
        return decide(false);
    }
    if (index.isAppExecutable(executable)) {
        return decide(true);
    }
    const ProcessOrigin& origin =
        index.isScriptInterpreter(executable) ? origins_->origin(pid, executable) : origins_->origin(pid);
    const std::string_view snap = snapOf(executable);
    if ((!origin.script.empty() && !index.entriesRunningScript(origin.script).empty()) ||
        (origin.unit && !index.entriesOfUnit(*origin.unit).empty()) ||
        (!snap.empty() && !index.entriesOfSnap(snap).empty())) {
        return decide(true);
    }
    // A helper: its parent is an app's, as this listing or the last one
    // found (a parent with a higher pid comes later in the listing).
    if (origin.parent <= 0 || origins_->decided(origin.parent) != true) {
        return decide(false);
    }
    const ProcessOrigin& parent = origins_->origin(origin.parent);
    return decide(parent.startTime <= origin.startTime && (!origin.unit || origin.unit == parent.unit));
}

std::vector<AppProcess> AppProcesses::find(const ProcessTable& table, const DesktopAppIndex& index,
                                           const ProgramIDs& programIDs) {
    origins_->beginPass();
    const std::vector<ProcessInfo> processes = table.listProcesses(
        [&](std::int32_t pid, std::string_view executable) { return wanted(pid, executable, index); });
    std::vector<const ProcessOrigin*> origins;
    origins.reserve(processes.size());
    for (const ProcessInfo& process : processes) {
        origins_->origin(process.pid, process.startTime);
        origins.push_back(index.isScriptInterpreter(process.executable)
                              ? &origins_->origin(process.pid, process.executable)
                              : &origins_->origin(process.pid));
    }
    auto found = match(processes, origins, index, programIDs,
                       [this](const ProcessInfo& process) { return isOwn(process.pid, process.executable); });
    origins_->endPass();
    return found;
}

std::vector<AppProcess> AppProcesses::match(const std::vector<ProcessInfo>& processes,
                                            const std::vector<const ProcessOrigin*>& origins,
                                            const DesktopAppIndex& index, const ProgramIDs& programIDs,
                                            const std::function<bool(const ProcessInfo&)>& isOwn) {
    const std::size_t count = std::min(processes.size(), origins.size());
    std::unordered_map<std::int32_t, std::size_t> byPID;
    byPID.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        byPID.emplace(processes[i].pid, i);
    }

    enum class State { open, own, settled };
    std::vector<State> states(count, State::open);
    std::vector<std::vector<std::string>> apps(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (isOwn && isOwn(processes[i])) {
            states[i] = State::own; // never an app's, nor a helper of one
            continue;
        }
        apps[i] = ownApps(processes[i], *origins[i], index, programIDs);
        if (!apps[i].empty()) {
            states[i] = State::settled;
        }
    }

    // The rest take the apps of their nearest ancestor that has any. A chain
    // is walked once: everything on it takes what its top gives.
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = i;
        chain.clear();
        while (states[at] == State::open) {
            chain.push_back(at);
            states[at] = State::settled; // a loop in stale parents ends here
            const auto parent = byPID.find(origins[at]->parent);
            // A parent that started after its child is a new process that
            // was handed a dead parent's pid.
            if (parent == byPID.end() || parent->second == at ||
                processes[parent->second].startTime > processes[at].startTime) {
                at = count;
                break;
            }
            const std::size_t next = parent->second;
            // A process in an app's unit that its parent isn't in is an app
            // of its own, even one no installed entry names.
            if (origins[at]->unit && origins[next]->unit != origins[at]->unit) {
                at = count;
                break;
            }
            at = next;
        }
        const bool inherits = at < count && states[at] != State::own;
        for (const std::size_t member : chain) {
            if (inherits) {
                apps[member] = apps[at];
            }
        }
    }

    std::vector<AppProcess> found;
    for (std::size_t i = 0; i < count; ++i) {
        if (states[i] != State::own && !apps[i].empty()) {
            found.push_back(AppProcess{processes[i], std::move(apps[i])});
        }
    }
    return found;
}

} // namespace halvenmoor
