#pragma once

// A headless Chromium for the end-to-end tests: a profile of its own in a
// temporary folder whose NativeMessagingHosts holds the bridge's host
// manifest, the project's extension loaded from the source folder, and no
// debugging port. The browser and everything it started are ended with it.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor::testing {

class HeadlessChromium {
  public:
    // The Chromium program on this machine, if any.
    static std::optional<std::filesystem::path> program() {
        for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
            if (::access(candidate, X_OK) == 0) {
                return std::filesystem::path(candidate);
            }
        }
        return std::nullopt;
    }

    // Whether this system's package manager offers Chromium at all: only
    // where it doesn't may a browser test be skipped.
    static bool installable() { return std::system("apt-cache show chromium >/dev/null 2>&1") == 0; }

    // Starts it with the profile folder (whose NativeMessagingHosts must hold
    // the host manifest already), the unpacked extension, extra environment
    // (the data folder the bridge uses) and the pages to open.
    HeadlessChromium(const std::filesystem::path& profile, const std::filesystem::path& extension,
                     const std::vector<std::string>& environment, const std::vector<std::string>& pages) {
        std::vector<std::string> argv{program()->string(),
                                      "--headless=new",
                                      "--user-data-dir=" + profile.string(),
                                      "--load-extension=" + extension.string(),
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-gpu",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--password-store=basic"};
        // Chromium's sandbox refuses to run as root, as CI does.
        if (::geteuid() == 0) {
            argv.emplace_back("--no-sandbox");
        }
        argv.insert(argv.end(), pages.begin(), pages.end());
        std::vector<std::string> env = environmentWith(environment);
        auto argvPointers = pointers(argv);
        auto envPointers = pointers(env);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so its helpers and the bridge end with it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (profile.parent_path() / "chromium.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, argvPointers.data(),
                                envPointers.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    ~HeadlessChromium() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            if (!eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
                            std::chrono::seconds(5))) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            ::kill(-pid_, SIGKILL); // what is left of its group
        }
    }

    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

} // namespace halvenmoor::testing

// Skips the test, saying why, when this system can't have Chromium at all;
// fails it when Chromium could be installed but isn't.
#define HALVENMOOR_REQUIRE_CHROMIUM()                                                                        \
    do {                                                                                                     \
        if (!::halvenmoor::testing::HeadlessChromium::program()) {                                           \
            if (::halvenmoor::testing::HeadlessChromium::installable()) {                                    \
                FAIL()                                                                                       \
                    << "Chromium is not installed, though this system offers it: run scripts/install-deps";  \
            }                                                                                                \
            GTEST_SKIP() << "No Chromium package exists for this system, so no browser test can run";        \
        }                                                                                                    \
    } while (false)
