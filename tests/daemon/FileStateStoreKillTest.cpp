// A start killed while it repairs a damaged state.json never loses what was
// salvaged from it: whenever the kill falls, the file is there and the next
// start finds the running session.

#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/StateCodec.h"
#include "daemon/FileStateStore.h"
#include "tests/support/KillWhileOpening.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::DamagedStore;
using testing::killOverDamagedFile;
using testing::TempFolder;

TEST(FileStateStoreKillTest, AStateSalvagedFromADamagedFileIsNeverLost) {
    TempFolder folder;
    const std::string path = (folder / "state.json").string();
    // A running session beside a list that isn't one.
    const std::string damaged =
        R"({"activeSession":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
        R"("blockID":"0A1B2C3D-0000-4000-8000-000000000001","blockName":"Deep","tier":"firm",)"
        R"("startedAt":"2026-12-15T09:00:00Z","endsAt":"2026-12-15T10:00:00Z"},"recentRecords":5})";
    folder.write("state.json", damaged);
    const auto salvaged = FileStateStore(path).load();
    ASSERT_TRUE(salvaged && salvaged->activeSession);
    killOverDamagedFile(
        testing::killRounds(40),
        DamagedStore{
            .file = folder / "state.json",
            .damaged = damaged,
            .open = [&] { FileStateStore(path).load(); },
            .isSalvaged = [&](const std::string& bytes) { return bytes == StateCodec::encode(*salvaged); },
            .reopen = [&] { EXPECT_EQ(FileStateStore(path).load(), salvaged); },
        });
}

} // namespace
} // namespace halvenmoor
