// A stand-in browser for the end-to-end tests, installed under the name
// "chromium" so the app takes it for one: it starts the bridge it is given
// as Chromium starts its native-messaging hosts, answers every request that
// reaches it with a message nested far too deep, writes how the bridge ended
// to the report file, and then waits to be ended.
//
//   chromium BRIDGE REPORT

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"

extern char** environ;

int main(int argc, char** argv) {
    using namespace halvenmoor;
    if (argc != 3) {
        return 2;
    }
    const std::string report = argv[2];
    int toBridge[2];
    int fromBridge[2];
    if (::pipe2(toBridge, O_CLOEXEC) != 0 || ::pipe2(fromBridge, O_CLOEXEC) != 0) {
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toBridge[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromBridge[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (report + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string origin = "chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/";
    char* bridgeArgv[] = {argv[1], origin.data(), nullptr};
    pid_t bridge = -1;
    if (::posix_spawn(&bridge, argv[1], &actions, nullptr, bridgeArgv, environ) != 0) {
        return 1;
    }
    ::close(toBridge[0]);
    ::close(fromBridge[1]);
    std::signal(SIGPIPE, SIG_IGN);

    // A body 257 levels deep.
    const std::string deep = std::string(256, '[') + std::string(256, ']');
    MessageFrameReader reader;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fromBridge[0], buffer, sizeof buffer)) > 0;) {
        reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
        for (auto result = reader.next(); std::holds_alternative<std::string>(result);
             result = reader.next()) {
            const std::string& request = std::get<std::string>(result);
            const auto idAt = request.find("\"id\":");
            const std::string id =
                idAt == std::string::npos
                    ? "0"
                    : request.substr(idAt + 5, request.find_first_of(",}", idAt) - idAt - 5);
            (void)writeFully(toBridge[1],
                             *encodeFrame("{\"id\":" + id + ",\"privateWindows\":" + deep + "}"));
        }
    }
    int status = 0;
    ::waitpid(bridge, &status, 0);
    const FileDescriptor out(::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    (void)writeFully(out.get(),
                     "bridge exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n");
    for (;;) {
        ::pause();
    }
}
