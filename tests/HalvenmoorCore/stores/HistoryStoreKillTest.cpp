// A start killed while it repairs a damaged history.json never loses the
// file: whenever the kill falls, the next start finds the sessions that
// could be read, never an empty history.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/HistoryStore.h"
#include "tests/support/KillWhileOpening.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::DamagedStore;
using testing::killOverDamagedFile;
using testing::killRounds;
using testing::TempFolder;

TEST(HistoryStoreKillTest, SessionsSalvagedFromADamagedFileAreNeverLost) {
    TempFolder folder;
    const SessionRecord kept{*Uuid::parse("5E55104E-0000-4000-8000-000000000001"),
                             "Deep Work",
                             Tier::firm,
                             Date::fromUnix(1772442000),
                             Date::fromUnix(1772445000),
                             false,
                             std::nullopt};
    // The second record has no end: it is dropped, the first is kept.
    std::string damaged = encodeHistory({kept});
    damaged.insert(damaged.size() - 1,
                   R"(,{"id":"5E55104E-0000-4000-8000-000000000002","blockName":"B",)"
                   R"("tier":"firm","startedAt":"2026-03-02T10:00:00Z","endedEarly":false})");
    killOverDamagedFile(
        testing::killRounds(40),
        DamagedStore{
            .file = folder / "history.json",
            .damaged = damaged,
            .open = [&] { HistoryStore store(folder.path()); },
            .isSalvaged = [&](const std::string& bytes) { return bytes == encodeHistory({kept}); },
            .reopen =
                [&] { EXPECT_EQ(HistoryStore(folder.path()).records(), std::vector<SessionRecord>{kept}); },
        });
}

} // namespace
} // namespace halvenmoor
