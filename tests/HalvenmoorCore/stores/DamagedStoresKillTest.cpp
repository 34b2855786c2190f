// A start killed while it repairs a damaged blocks.json, schedules.json,
// settings-lock.json or history.json never loses the file: whenever the kill
// falls, the file is there, and the next start finds what could be salvaged,
// never a first start's blocks, no schedules, no settings lock or an empty
// history.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/HistoryStore.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"
#include "tests/support/KillWhileOpening.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::DamagedStore;
using testing::killOverDamagedFile;
using testing::killRounds;
using testing::TempFolder;

constexpr int damagedRounds = 40;

TEST(DamagedStoresKillTest, BlocksSalvagedFromADamagedFileAreNeverLost) {
    TempFolder folder;
    Block kept;
    kept.id = Uuid::random();
    kept.name = "Kept";
    kept.websites = {WebsiteRule{"kept.example", false}};
    kept.isEnabled = true;
    kept.lock = BlockLock::timer(Date::fromUnix(1900000000));
    Block rebuilt = kept;
    rebuilt.id = Uuid::random();
    rebuilt.name = "Rebuilt";
    // The second block's lock can't be read: it is salvaged with the
    // one-hour delay lock in its place.
    std::string damaged = BlocksFile::encode({kept, rebuilt});
    const auto lock = damaged.rfind(R"("timer")");
    damaged.replace(lock, 7, R"("forever")");
    rebuilt.lock = BlocksFile::unreadableLock();
    const std::vector<Block> salvaged{kept, rebuilt};

    const BlocksStore::Services services{.domains = [](PresetID) { return std::vector<std::string>{}; }};
    killOverDamagedFile(
        killRounds(damagedRounds),
        DamagedStore{
            .file = folder / "blocks.json",
            .damaged = damaged,
            .open = [&] { BlocksStore store(folder.path(), services); },
            .isSalvaged =
                [&](const std::string& bytes) {
                    const auto read = BlocksFile::readBytes(bytes);
                    return read && !read->lossy && read->blocks == salvaged;
                },
            .reopen = [&] { EXPECT_EQ(BlocksStore(folder.path(), services).blocks(), salvaged); },
        });
}

TEST(DamagedStoresKillTest, SchedulesSalvagedFromADamagedFileAreNeverLost) {
    TempFolder folder;
    const Schedule kept{.id = Uuid::random(),
                        .blockID = Uuid::random(),
                        .tier = Tier::firm,
                        .weekdays = {Weekday::monday},
                        .start = {9, 0},
                        .end = {17, 0},
                        .enabled = true};
    Schedule dropped = kept;
    dropped.id = Uuid::random();
    dropped.tier = Tier::gentle;
    std::string damaged = SchedulesStore::encode({kept, dropped});
    damaged.replace(damaged.rfind(R"("gentle")"), 8, R"("strict")");

    killOverDamagedFile(
        killRounds(damagedRounds),
        DamagedStore{
            .file = folder / "schedules.json",
            .damaged = damaged,
            .open = [&] { SchedulesStore store(folder.path()); },
            .isSalvaged = [&](const std::string& bytes) { return bytes == SchedulesStore::encode({kept}); },
            .reopen =
                [&] { EXPECT_EQ(SchedulesStore(folder.path()).schedules(), std::vector<Schedule>{kept}); },
        });
}

// The worst a lost file did: the settings lock went from on to off.
TEST(DamagedStoresKillTest, ASettingsLockSalvagedFromADamagedFileIsNeverLost) {
    TempFolder folder;
    const SettingsLock salvaged{.lock = BlocksFile::unreadableLock(), .coversBlocks = true};
    killOverDamagedFile(
        killRounds(damagedRounds),
        DamagedStore{
            .file = folder / "settings-lock.json",
            .damaged = R"({"lock":{"forever":{}},"coversBlocks":true})",
            .open = [&] { SettingsLockStore store(folder.path()); },
            .isSalvaged =
                [&](const std::string& bytes) { return bytes == SettingsLockStore::encode(salvaged); },
            .reopen = [&] { EXPECT_EQ(SettingsLockStore(folder.path()).value(), salvaged); },
        });
}

TEST(DamagedStoresKillTest, SessionsSalvagedFromADamagedHistoryAreNeverLost) {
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
        killRounds(damagedRounds),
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
