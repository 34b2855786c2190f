#pragma once

// Shared by the benchmarks whose connector starts the app: finding and ending
// the apps started in the benchmark's own home, so a run leaves nothing behind
// and never touches the user's own app.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace halvenmoor::bench {

// The apps started in this home: the connector starts one, detached.
inline std::vector<pid_t> appsOf(const std::string& home) {
    std::vector<pid_t> apps;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream command(entry.path() / "cmdline");
        std::string program;
        std::getline(command, program, '\0');
        if (std::filesystem::path(program).filename() != "Halvenmoor") {
            continue;
        }
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == "HOME=" + home) {
                apps.push_back(static_cast<pid_t>(std::stoi(pid)));
            }
        }
    }
    return apps;
}

// Sets this program up to start apps in `home` alone: a settings folder (with
// `settings` as the app's settings, unless empty: a first run), a private
// run folder, no system entries of the machine, no display and no session
// bus.
inline void prepareAppHome(const std::string& home, const std::string& settings = {}) {
    for (const char* folder : {"config", "config/Halvenmoor", "run"}) {
        std::filesystem::create_directory(home + "/" + folder);
    }
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    if (!settings.empty()) {
        std::ofstream(home + "/config/Halvenmoor/Halvenmoor.conf") << settings;
    }
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home + "/system").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

// Asks them to quit and waits up to ten seconds for them to go.
inline void endAppsOf(const std::string& home) {
    for (const pid_t app : appsOf(home)) {
        ::kill(app, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!appsOf(home).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace halvenmoor::bench
