// A start killed while it rewrites places.sealed without its undecodable
// entries never loses the file: whenever the kill falls, the file is there
// and the next start opens it and finds the places that could be read, where
// a missing file would have been no places at all.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "HalvenmoorCore/stores/PlacesFile.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/ChildModes.h"
#include "tests/support/KillWhileOpening.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace halvenmoor {
namespace {

using testing::DamagedStore;
using testing::OpeningChild;
using testing::TempFolder;

const Bytes placesKey(32, 5);

// The store of one start of the app, with the key in its keychain; loaded
// when this returns.
std::unique_ptr<PlacesStore> openPlaces(const std::filesystem::path& folder,
                                        testing::MemorySecrets& secrets) {
    secrets.items[{Keychain::serviceName, PlacesStore::keyAccount}] = placesKey;
    PlacesStore::Services services;
    services.secrets = &secrets;
    services.location =
        std::make_unique<testing::FakeLocation>(std::make_shared<testing::FakeLocation::Record>());
    services.pause = [] {};
    auto store = std::make_unique<PlacesStore>(folder, std::move(services));
    testing::waitUntil([&] { return !store->loading(); });
    return store;
}

// --places-kill-child <folder>: reports on its standard output, opens the
// places and waits to be killed.
const bool killChild = testing::registerChildMode("--places-kill-child", [](int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        return 2;
    }
    testing::MemorySecrets secrets;
    testing::reportStep(STDOUT_FILENO, testing::aboutToOpen);
    const auto store = openPlaces(argv[2], secrets);
    testing::reportStep(STDOUT_FILENO, testing::openDone);
    for (;;) {
        ::pause();
    }
});

OpeningChild startChild(const std::filesystem::path& folder) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    std::string program = testing::testProgram();
    std::string mode = "--places-kill-child";
    std::string where = folder.string();
    char* argv[] = {program.data(), mode.data(), where.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return {};
    }
    return {pid, pipe[0]};
}

TEST(PlacesStoreKillTest, PlacesSalvagedFromADamagedFileAreNeverLost) {
    TempFolder folder;
    const Place kept{Uuid::random(), "Home", 52.52, 13.405, 300};
    std::string plaintext = PlacesFile::encode({kept});
    plaintext.insert(plaintext.size() - 1, R"(,{"name":"no id"})");
    const Bytes sealed = aesGcmSeal(plaintext, placesKey);

    testing::killOverDamagedFile(
        testing::killRounds(30),
        DamagedStore{
            .file = folder / PlacesFile::fileName,
            .damaged = std::string(sealed.begin(), sealed.end()),
            .open = {},
            .isSalvaged =
                [&](const std::string& bytes) {
                    const auto opened = PlacesFile::open(bytes, placesKey);
                    const auto places = opened ? PlacesFile::decode(*opened) : std::nullopt;
                    return places && !places->skipped && places->elements == std::vector<Place>{kept};
                },
            .reopen =
                [&] {
                    testing::MemorySecrets secrets;
                    const auto store = openPlaces(folder.path(), secrets);
                    EXPECT_FALSE(store->unreadable());
                    EXPECT_EQ(store->places(), std::vector<Place>{kept});
                },
        },
        [&] { return startChild(folder.path()); });
}

} // namespace
} // namespace halvenmoor
