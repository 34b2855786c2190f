#include "platform/ProcessOrigins.h"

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

void ProcessOrigins::beginPass() {
    ++pass_;
    now_ = clock_->monotonicNow();
}

void ProcessOrigins::endPass() {
    std::erase_if(known_, [&](const auto& entry) { return entry.second.pass != pass_; });
}

ProcessOrigins::Known& ProcessOrigins::known(std::int32_t pid) {
    auto [found, isNew] = known_.try_emplace(pid);
    Known& process = found->second;
    if (isNew) {
        process.firstSeen = now_;
    }
    process.pass = pass_;
    return process;
}

const ProcessOrigin& ProcessOrigins::origin(std::int32_t pid) {
    Known& process = known(pid);
    if (!process.read) {
        readAll(pid, process);
    } else if (!process.origin.unit && process.readAt != now_ && now_ - process.firstSeen < young) {
        process.readAt = now_;
        process.origin.unit = AppUnit::fromControlGroups(details_.controlGroups(pid));
    }
    return process.origin;
}

const ProcessOrigin& ProcessOrigins::origin(std::int32_t pid, std::string_view executable) {
    const ProcessOrigin& found = origin(pid);
    Known& process = known_.at(pid);
    if (!process.scriptRead || process.scriptOf != executable) {
        process.origin.script = readScript(pid);
        process.scriptOf = std::string(executable);
        process.scriptRead = true;
    }
    return found;
}

const ProcessOrigin& ProcessOrigins::origin(std::int32_t pid, std::uint64_t startTime) {
    Known& process = known(pid);
    if (process.read && process.origin.startTime != 0 && process.origin.startTime != startTime) {
        process = Known{.firstSeen = now_, .pass = pass_};
    }
    return origin(pid);
}

void ProcessOrigins::decide(std::int32_t pid, bool wanted) {
    known(pid).wanted = wanted;
}

std::optional<bool> ProcessOrigins::decided(std::int32_t pid) const {
    const auto found = known_.find(pid);
    return found == known_.end() ? std::nullopt : found->second.wanted;
}

void ProcessOrigins::readAll(std::int32_t pid, Known& process) const {
    process.read = true;
    process.readAt = now_;
    const auto lineage = details_.lineage(pid);
    process.origin.parent = lineage ? lineage->parent : 0;
    process.origin.startTime = lineage ? lineage->startTime : 0;
    process.origin.unit = AppUnit::fromControlGroups(details_.controlGroups(pid));
    // Without a unit of its own, a Flatpak app is known by its sandbox.
    if (!process.origin.unit) {
        process.origin.flatpakID = readFlatpakApp(pid);
    }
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
