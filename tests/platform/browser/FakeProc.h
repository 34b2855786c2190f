#pragma once

// A process tree laid out in a folder the way procfs lays it out, for the
// tests of what tells browsers and bridges apart.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/InstalledApps.h"
#include "platform/ProcProcessTable.h"
#include "platform/browser/RunningBrowsers.h"
#include "tests/platform/PlatformTestSupport.h"

namespace halvenmoor::testing {

class FixedApps final : public InstalledApps {
  public:
    explicit FixedApps(std::vector<DesktopEntry> entries)
        : index_(std::make_shared<const DesktopAppIndex>(std::move(entries))) {}
    std::shared_ptr<const DesktopAppIndex> index() override { return index_; }

  private:
    std::shared_ptr<const DesktopAppIndex> index_;
};

// A fake /proc: each process with its program, parent, owner, arguments and
// mapped files.
class FakeProc {
  public:
    struct Process {
        int pid;
        std::string exe;
        int parent = 1;
        std::vector<std::string> arguments{};
        std::string maps{};
        int uid = 1000;
        std::uint64_t started = 100; // clock ticks after boot
    };

    void add(const Process& process) {
        const auto dir = std::filesystem::path(std::to_string(process.pid));
        std::filesystem::create_directories(folder / dir);
        std::filesystem::create_symlink(process.exe, folder / dir / "exe");
        std::string stat = std::to_string(process.pid) + " (x) S " + std::to_string(process.parent);
        for (int field = 5; field <= 52; ++field) {
            stat += " " + (field == 22 ? std::to_string(process.started) : std::to_string(field));
        }
        folder.write(dir / "stat", stat + "\n");
        folder.write(dir / "status", "Uid:\t" + std::to_string(process.uid) + "\t0\t0\t0\n");
        std::string cmdline;
        for (const auto& argument : process.arguments) {
            cmdline += argument + '\0';
        }
        folder.write(dir / "cmdline", cmdline.empty() ? process.exe + '\0' : cmdline);
        folder.write(dir / "maps", process.maps);
        folder.write(dir / "cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    }

    void sandbox(int pid, const std::string& file, const std::string& contents) {
        folder.write(std::filesystem::path(std::to_string(pid)) / file, contents);
    }

    std::shared_ptr<const ProcessTable> table() const {
        return std::make_shared<ProcProcessTable>(folder.path());
    }

    std::shared_ptr<RunningBrowsers> shared(std::shared_ptr<InstalledApps> apps = nullptr) const {
        return std::make_shared<RunningBrowsers>(
            RunningBrowsers::Sources{table(), std::move(apps), folder.path(), 1000});
    }

    RunningBrowsers browsers(std::shared_ptr<InstalledApps> apps = nullptr) const {
        return RunningBrowsers(
            {std::make_shared<ProcProcessTable>(folder.path()), std::move(apps), folder.path(), 1000});
    }

    TempFolder folder;
};

} // namespace halvenmoor::testing
