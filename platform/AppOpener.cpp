#include "platform/AppOpener.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "HalvenmoorCore/support/FileRead.h"

extern char** environ;

namespace halvenmoor {

AppOpener::AppOpener(std::shared_ptr<InstalledApps> apps) : apps_(std::move(apps)) {}

std::optional<DesktopEntry> AppOpener::application(std::string_view bundleID) const {
    if (!apps_ || bundleID.empty()) {
        return std::nullopt;
    }
    const auto index = apps_->index();
    for (const DesktopEntry& entry : index->entries()) {
        if (entry.bundleID == bundleID) {
            return entry;
        }
    }
    return std::nullopt;
}

bool AppOpener::open(const DesktopEntry& app, std::string_view address) const {
    const auto text = readFile(app.file);
    if (!text) {
        return false;
    }
    const auto keys = DesktopEntry::readGroup(*text);
    if (!keys) {
        return false;
    }
    const auto exec = keys->find("Exec");
    if (exec == keys->end()) {
        return false;
    }
    const auto arguments = DesktopEntry::launchArguments(exec->second, address);
    return arguments && startDetached(*arguments);
}

bool AppOpener::startDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return false;
    }
    // Reaped once it ends, so it never lingers as a zombie; a browser that
    // hands the address to its running instance ends at once.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace halvenmoor
