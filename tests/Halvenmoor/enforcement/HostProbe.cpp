// The host as its own process, for the tests that kill it without warning:
//
//   <test program> --host-probe <data folder> <stat file> <tier> <seconds>
//
// runs the daemon host with its state in <data folder>/state.json and the
// boot time from <stat file> (the form of /proc/stat), starts a session of
// that tier and length, prints "started <session id>" once the session is
// saved, and then keeps ticking until it is killed. A refused start prints
// "failed <reason>" and exits with 1.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <QCoreApplication>

#include "daemon/FileStateStore.h"
#include "platform/BootInfo.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/support/ChildModes.h"

namespace halvenmoor::testing {
namespace {

int runHostProbe(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: --host-probe <data folder> <stat file> <tier> <seconds>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const std::filesystem::path statFile = argv[3];
    const auto tier = tierFromRaw(argv[4]);
    const double seconds = std::stod(argv[5]);
    if (!tier) {
        std::fprintf(stderr, "unknown tier %s\n", argv[4]);
        return 2;
    }

    QCoreApplication application(argc, argv);
    auto collaborators = SystemServices::daemonCollaborators();
    collaborators.store = std::make_shared<FileStateStore>((folder / "state.json").string());
    collaborators.bootTime = [statFile] { return BootInfo(BootInfo::Files{.stat = statFile}).bootTime(); };
    DaemonClient client(collaborators);
    SystemServices::startDaemon(client, std::make_shared<BrowserBlocker>());

    const StartSessionRequest request{makeBlock("Probe", {"org.example.NotRunning"}), *tier, seconds};
    client.call(
        [request](Daemon& daemon) {
            return daemon.startSession(request, static_cast<std::uint32_t>(::getuid()));
        },
        &application,
        [](const DaemonReply<Session>& reply) {
            try {
                std::printf("started %s\n", reply.value().id.text().c_str());
                std::fflush(stdout);
            } catch (const std::exception& error) {
                std::printf("failed %s\n", error.what());
                std::fflush(stdout);
                QCoreApplication::exit(1);
            }
        });
    return application.exec();
}

const bool registered = registerChildMode("--host-probe", runHostProbe);

} // namespace
} // namespace halvenmoor::testing
