#include "platform/ProcessOrigins.h"

namespace halvenmoor {

namespace fs = std::filesystem;

ProcessOrigins::ProcessOrigins(fs::path procRoot, std::shared_ptr<Clock> clock)
    : details_(std::move(procRoot)), clock_(std::move(clock)) {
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
    } else if (process.mayMove && process.readAt != now_ && now_ - process.firstSeen < young) {
        process.readAt = now_;
        readUnit(pid, process);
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
    readUnit(pid, process);
}

void ProcessOrigins::readUnit(std::int32_t pid, Known& process) const {
    const std::string groups = details_.controlGroups(pid);
    process.origin.unit = AppUnit::fromControlGroups(groups);
    // Outside systemd's units (a container, another init) nothing moves it.
    process.mayMove = !process.origin.unit && (groups.find(".scope") != std::string::npos ||
                                               groups.find(".service") != std::string::npos ||
                                               groups.find(".slice") != std::string::npos);
}

std::string ProcessOrigins::readScript(std::int32_t pid) const {
    const std::vector<std::string> arguments = details_.arguments(pid);
    // The script is the first argument that is no option: "sh -e script",
    // "python3 -u app.py".
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "-c") {
            return {}; // a command's text follows, not a script
        }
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

} // namespace halvenmoor
