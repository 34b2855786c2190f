#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Workspace.h"

namespace halvenmoor::testing {

// A workspace whose running apps are the ones a test sets, and which records
// every quit asked of it. The blockers ask from their own threads, so every
// call takes the lock.
class FakeWorkspace final : public Workspace {
  public:
    std::vector<WorkspaceApp> runningApps() override {
        std::lock_guard lock(mutex_);
        return apps_;
    }
    bool terminate(const WorkspaceApp& app) override {
        std::lock_guard lock(mutex_);
        quits_.push_back(Quit{.forced = false, .app = app});
        return true;
    }
    bool forceTerminate(const WorkspaceApp& app) override {
        std::lock_guard lock(mutex_);
        quits_.push_back(Quit{.forced = true, .app = app});
        return true;
    }

    void setApps(std::vector<WorkspaceApp> apps) {
        std::lock_guard lock(mutex_);
        apps_ = std::move(apps);
    }
    // One more running app.
    void run(const std::string& bundleID, std::int32_t pid, std::uint64_t started, bool regular = true) {
        WorkspaceApp app;
        app.bundleID = bundleID;
        app.process.pid = pid;
        app.process.startTime = started;
        app.regular = regular;
        std::lock_guard lock(mutex_);
        apps_.push_back(std::move(app));
    }

    // Each quit in order, as "terminate <id> <pid>" or "force <id> <pid>".
    std::vector<std::string> quits() const {
        std::vector<std::string> said;
        for (const Quit& quit : copy()) {
            said.push_back((quit.forced ? "force " : "terminate ") + quit.app.bundleID + " " +
                           std::to_string(quit.app.process.pid));
        }
        return said;
    }
    // The pids asked to quit, and those ended at once.
    std::vector<std::int32_t> terminated() const { return pids(false); }
    std::vector<std::int32_t> forced() const { return pids(true); }

  private:
    struct Quit {
        bool forced = false;
        WorkspaceApp app;
    };

    std::vector<Quit> copy() const {
        std::lock_guard lock(mutex_);
        return quits_;
    }
    std::vector<std::int32_t> pids(bool forced) const {
        std::vector<std::int32_t> found;
        for (const Quit& quit : copy()) {
            if (quit.forced == forced) {
                found.push_back(quit.app.process.pid);
            }
        }
        return found;
    }

    mutable std::mutex mutex_;
    std::vector<WorkspaceApp> apps_;
    std::vector<Quit> quits_;
};

} // namespace halvenmoor::testing
