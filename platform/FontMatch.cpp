#include "platform/FontMatch.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/support/FileDescriptor.h"

extern char** environ;

namespace halvenmoor {

namespace {

constexpr const char* fcMatch = "/usr/bin/fc-match";
// A family name is a line; anything longer is not an answer.
constexpr std::size_t answerLimit = 1024;

// Letters first, then letters, digits and single dashes between them.
bool isLanguageTag(std::string_view tag) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto plain = [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; };
    return !tag.empty() && tag.size() <= 35 && letter(tag.front()) && tag.back() != '-' &&
           std::ranges::all_of(tag, plain) && tag.find("--") == std::string_view::npos;
}

} // namespace

std::optional<std::string> matchedFontFamily(std::string_view language, std::chrono::milliseconds limit) {
    if (!isLanguageTag(language)) {
        return std::nullopt;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    FileDescriptor reader(pipe[0]);
    FileDescriptor writer(pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writer.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A fixed argument vector: the tag was checked to be letters, digits
    // and dashes, so the pattern holds nothing else.
    std::string format = "%{family[0]}";
    std::string pattern = ":lang=" + std::string(language);
    std::string program = fcMatch;
    std::string formatSwitch = "-f";
    std::vector<char*> argv{program.data(), formatSwitch.data(), format.data(), pattern.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, fcMatch, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writer.reset();
    if (spawned != 0) {
        return std::nullopt;
    }

    std::string answer;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (answer.size() <= answerLimit) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break; // out of time
        }
        pollfd polled{reader.get(), POLLIN, 0};
        const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break; // out of time, or the pipe failed
        }
        char bytes[256];
        const ssize_t got = ::read(reader.get(), bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        answer.append(bytes, static_cast<std::size_t>(got));
    }
    if (!complete) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    retryOnInterrupt([&] { return ::waitpid(child, &status, 0); });
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    answer = answer.substr(0, answer.find('\n'));
    if (answer.empty()) {
        return std::nullopt;
    }
    return answer;
}

} // namespace halvenmoor
