#pragma once

// A test program that doubles as the child processes some tests start: run
// with a registered flag as its first argument, it runs that mode instead of
// the tests. The tests start it through /proc/self/exe. Each test program's
// main asks runChildMode first.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace halvenmoor::testing {

using ChildMode = std::function<int(int argc, char** argv)>;

inline std::map<std::string, ChildMode>& childModes() {
    static std::map<std::string, ChildMode> registered;
    return registered;
}

// Registers a mode at static initialisation; answers true so it can
// initialise a namespace-scope constant.
inline bool registerChildMode(const std::string& flag, ChildMode mode) {
    childModes()[flag] = std::move(mode);
    return true;
}

// The flag of the mode this process runs; empty in the tests themselves.
inline std::string& runningChildMode() {
    static std::string flag;
    return flag;
}

// Says on standard error what a child mode checked and how it went, so the
// log of the test that started it shows which check failed; gives the
// condition back.
inline bool childCheck(bool condition, std::string_view what) {
    std::fprintf(stderr, "[%s] %.*s: %s\n", runningChildMode().c_str(), static_cast<int>(what.size()),
                 what.data(), condition ? "yes" : "NO");
    return condition;
}

// The exit code of the mode named by the first argument; none when the
// program runs as the tests.
inline std::optional<int> runChildMode(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    const auto& modes = childModes();
    if (const auto mode = modes.find(argv[1]); mode != modes.end()) {
        runningChildMode() = mode->first;
        return mode->second(argc, argv);
    }
    return std::nullopt;
}

// The running test program, to start it again as a child.
inline std::string testProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace halvenmoor::testing
