#include "platform/ProcessOrigins.h"

#include <unordered_set>

#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace fs = std::filesystem;

ProcessOrigins::ProcessOrigins(fs::path procRoot, std::shared_ptr<Clock> clock)
    : procRoot_(procRoot), details_(std::move(procRoot)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = std::make_shared<SystemClock>();
    }
}

std::vector<ProcessOrigin> ProcessOrigins::read(const std::vector<ProcessInfo>& processes,
                                                const std::function<bool(std::string_view)>& interpreted) {
    const Clock::Monotonic now = clock_->monotonicNow();
    std::unordered_set<std::int32_t> listed;
    listed.reserve(processes.size());
    std::vector<ProcessOrigin> origins;
    origins.reserve(processes.size());
    for (const ProcessInfo& process : processes) {
        listed.insert(process.pid);
        auto [found, isNew] = known_.try_emplace(process.pid);
        Known& known = found->second;
        if (isNew || known.startTime != process.startTime) {
            known = Known{.startTime = process.startTime, .firstSeen = now, .readAt = now};
            readPlace(process, known);
            known.origin.flatpakID = readFlatpakApp(process.pid);
        } else if (now - known.firstSeen < young || now - known.readAt >= settled) {
            known.readAt = now;
            readPlace(process, known);
        }
        if (interpreted && interpreted(process.executable)) {
            if (!known.scriptRead || known.scriptOf != process.executable) {
                known.origin.script = readScript(process.pid);
                known.scriptOf = process.executable;
                known.scriptRead = true;
            }
        } else {
            known.origin.script.clear();
            known.scriptRead = false;
        }
        origins.push_back(known.origin);
    }
    std::erase_if(known_, [&](const auto& entry) { return !listed.contains(entry.first); });
    return origins;
}

void ProcessOrigins::readPlace(const ProcessInfo& process, Known& known) const {
    known.origin.parent = details_.parent(process.pid).value_or(0);
    known.origin.unit = AppUnit::fromControlGroups(details_.controlGroups(process.pid));
}

std::string ProcessOrigins::readScript(std::int32_t pid) const {
    const std::vector<std::string> arguments = details_.arguments(pid);
    // The script is the first argument that is no option: "sh -e script",
    // "python3 -u app.py".
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument.empty() || argument.starts_with('-')) {
            continue;
        }
        fs::path path = argument;
        if (path.is_relative()) {
            const fs::path folder = details_.workingFolder(pid);
            if (folder.empty()) {
                return {};
            }
            path = folder / path;
        }
        std::error_code error;
        fs::path resolved = fs::weakly_canonical(path, error);
        return error ? std::string() : resolved.string();
    }
    return {};
}

std::optional<std::string> ProcessOrigins::readFlatpakApp(std::int32_t pid) const {
    // Inside the process's own root, which the process may have arranged as
    // it likes; the reader never waits on what isn't a file.
    const FileRead info = readFileStart(procRoot_ / std::to_string(pid) / "root/.flatpak-info", 8192);
    return info ? flatpakApp(*info) : std::nullopt;
}

std::optional<std::string> ProcessOrigins::flatpakApp(std::string_view info) {
    bool inApplication = false;
    std::size_t at = 0;
    while (at < info.size()) {
        const auto end = info.find('\n', at);
        const std::string_view line = trimmedASCII(
            info.substr(at, end == std::string_view::npos ? info.size() - at : end - at), " \t\r");
        at = end == std::string_view::npos ? info.size() : end + 1;
        if (line.starts_with('[')) {
            inApplication = line == "[Application]";
        } else if (inApplication && line.starts_with("name=")) {
            const std::string_view name = trimmedASCII(line.substr(5), " \t");
            return name.empty() ? std::nullopt : std::optional<std::string>(name);
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
