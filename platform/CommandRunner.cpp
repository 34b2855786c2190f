#include "platform/CommandRunner.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

extern char** environ;

namespace halvenmoor {

CommandRunner::Result SpawnCommandRunner::run(const std::vector<std::string>& argv) {
    Result result;
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        return result;
    }
    std::vector<char*> arguments;
    for (const auto& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, arguments.front(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return result;
    }
    result.started = true;
    int status = 0;
    if (retryOnInterrupt([&] { return ::waitpid(pid, &status, 0); }) < 0) {
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

} // namespace halvenmoor
