#pragma once

#include <string>
#include <vector>

namespace halvenmoor {

// Runs a program with a fixed argument vector (never a shell line) and waits
// for it to end. It blocks its caller, so it is called only from a worker
// thread, never from the GUI thread. Tests give their own.
class CommandRunner {
  public:
    struct Result {
        bool started = false;
        int exitStatus = -1; // the exit code; -1 when it didn't exit normally
    };

    virtual ~CommandRunner() = default;
    // argv[0] is the program's absolute path; its output goes nowhere.
    virtual Result run(const std::vector<std::string>& argv) = 0;
};

// The system's: posix_spawn and waitpid.
class SpawnCommandRunner final : public CommandRunner {
  public:
    Result run(const std::vector<std::string>& argv) override;
};

} // namespace halvenmoor
