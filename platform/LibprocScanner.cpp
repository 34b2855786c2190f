#include "platform/LibprocScanner.h"

#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"

namespace halvenmoor {

LibprocScanner::LibprocScanner()
    : LibprocScanner(ProcProcessTable::shared(), std::make_shared<LinuxProcessSignaller>(),
                     std::make_shared<BundleIDCache>(std::make_shared<XdgInstalledApps>())) {}

LibprocScanner::LibprocScanner(std::shared_ptr<const ProcessTable> table,
                               std::shared_ptr<ProcessSignaller> signaller,
                               std::shared_ptr<BundleIDCache> cache, std::shared_ptr<AppProcesses> apps)
    : table_(std::move(table)), signaller_(std::move(signaller)), cache_(std::move(cache)),
      apps_(apps ? std::move(apps) : std::make_shared<AppProcesses>()) {}

std::vector<RunningApp> LibprocScanner::scan() {
    cache_->refresh();
    const auto index = cache_->index();
    std::vector<RunningApp> running;
    const auto programIDs = [this](std::string_view executable) { return cache_->bundleIDs(executable); };
    for (auto& app : apps_->find(*table_, *index, programIDs)) {
        for (auto& bundleID : app.bundleIDs) {
            running.push_back(RunningApp{app.process.pid, std::move(bundleID), app.process.uid});
        }
    }
    return running;
}

void LibprocScanner::terminate(std::int32_t pid) {
    if (const auto process = startTime(pid)) {
        signaller_->terminate(*process);
    }
}

std::optional<std::uint32_t> LibprocScanner::uid(std::int32_t pid) {
    if (const auto process = table_->lookup(pid)) {
        return process->uid;
    }
    return std::nullopt;
}

std::optional<ProcessIdentity> LibprocScanner::startTime(std::int32_t pid) const {
    if (const auto started = table_->startTime(pid)) {
        return ProcessIdentity{pid, *started};
    }
    return std::nullopt;
}

} // namespace halvenmoor
