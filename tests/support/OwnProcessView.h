#pragma once

// Whether the processes a test starts see only what the test started. ctest
// runs the tests that start the real app through
// tests/support/own-process-view, which gives each a PID namespace with a
// fresh /proc (and, where it can, a network of its own with loopback only);
// the app looks at every process of its user, and would otherwise count the
// user's browsers (and might close them).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace halvenmoor::testing {

// Why this process can't vouch for that; empty when it can.
inline std::string processViewProblem() {
    if (const char* error = std::getenv("HALVENMOOR_PROCESS_VIEW_ERROR")) {
        return error;
    }
    std::error_code failed;
    const std::string view = std::filesystem::read_symlink("/proc/self/ns/pid", failed).string();
    if (failed) {
        return "its PID namespace can't be read (" + failed.message() + ")";
    }
    const char* expected = std::getenv("HALVENMOOR_PROCESS_VIEW");
    if (expected == nullptr || view != expected) {
        return "not in a process view of its own; run it through ctest or tests/support/own-process-view";
    }
    return {};
}

} // namespace halvenmoor::testing

// Fails the test (from SetUp, so its body doesn't run) when what it starts
// could see processes it didn't start.
#define HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW()                                                                \
    do {                                                                                                     \
        const std::string problem = ::halvenmoor::testing::processViewProblem();                             \
        if (!problem.empty()) {                                                                              \
            FAIL() << "The app under test would see every process of this user: " << problem;                \
        }                                                                                                    \
    } while (false)
