#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/HistoryStore.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"
#include "tests/support/StoreServices.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::folderNames;
using testing::noPause;
using testing::stamp;
using testing::TempFolder;
namespace fs = std::filesystem;

// Each store as these tests drive it: its file, how it is opened, its n-th
// change (which it writes) and what it holds.
struct Blocks {
    static constexpr const char* file = "blocks.json";
    static std::unique_ptr<BlocksStore> open(const fs::path& folder) {
        return std::make_unique<BlocksStore>(folder, BlocksStore::Services{.now = stamp, .pause = noPause});
    }
    static void change(BlocksStore& store, int n) {
        Block block;
        block.id = Uuid::random();
        block.name = "Block " + std::to_string(n);
        store.save(block, false, false);
    }
    static std::vector<Block> held(const BlocksStore& store) { return store.blocks(); }
};

struct Schedules {
    static constexpr const char* file = "schedules.json";
    static std::unique_ptr<SchedulesStore> open(const fs::path& folder) {
        return std::make_unique<SchedulesStore>(folder,
                                                SchedulesStore::Services{.now = stamp, .pause = noPause});
    }
    static void change(SchedulesStore& store, int n) {
        store.upsert(Schedule{.id = Uuid::random(),
                              .blockID = Uuid::random(),
                              .tier = Tier::firm,
                              .weekdays = {Weekday::monday},
                              .start = {n, 0},
                              .end = {n + 1, 0},
                              .enabled = true});
    }
    static std::vector<Schedule> held(const SchedulesStore& store) { return store.schedules(); }
};

struct SettingsLocks {
    static constexpr const char* file = "settings-lock.json";
    static std::unique_ptr<SettingsLockStore> open(const fs::path& folder) {
        return std::make_unique<SettingsLockStore>(
            folder, SettingsLockStore::Services{.now = stamp, .pause = noPause});
    }
    static void change(SettingsLockStore& store, int n) { store.setLock(BlockLock::delay(60 * n)); }
    static SettingsLock held(const SettingsLockStore& store) { return store.value(); }
};

struct History {
    static constexpr const char* file = "history.json";
    static std::unique_ptr<HistoryStore> open(const fs::path& folder) {
        return std::make_unique<HistoryStore>(folder, HistoryStore::Services{.now = stamp, .pause = noPause});
    }
    static void change(HistoryStore& store, int n) {
        const Date start = stamp() + 3600.0 * n;
        store.append({SessionRecord{Uuid::random(), "Block", Tier::firm, start, start + 1800.0, false, {}}});
    }
    static std::vector<SessionRecord> held(const HistoryStore& store) { return store.records(); }
};

template <class Kind> class SavingStoresTest : public ::testing::Test {
  protected:
    TempFolder folder;
};

using Kinds = ::testing::Types<Blocks, Schedules, SettingsLocks, History>;
TYPED_TEST_SUITE(SavingStoresTest, Kinds);

// A change that can't be written stays in memory and is reported until a
// later write, which writes it too.
TYPED_TEST(SavingStoresTest, AFailedWriteIsReportedUntilTheNextWriteSavesEverything) {
    auto store = TypeParam::open(this->folder.path());
    int reported = 0;
    store->onSaveFailedChanged = [&] { ++reported; };
    const fs::path file = this->folder / TypeParam::file;
    fs::remove(file);
    // Nothing can be renamed over a folder with something in it.
    fs::create_directories(file / "in-the-way");

    TypeParam::change(*store, 1);
    EXPECT_TRUE(store->saveFailed());
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(folderNames(this->folder.path()), std::vector<std::string>{TypeParam::file})
        << "no temporary file is left";
    const auto unsaved = TypeParam::held(*store);

    fs::remove_all(file);
    TypeParam::change(*store, 2);
    EXPECT_FALSE(store->saveFailed());
    EXPECT_EQ(reported, 2);
    EXPECT_NE(TypeParam::held(*store), unsaved);
    EXPECT_EQ(TypeParam::held(*TypeParam::open(this->folder.path())), TypeParam::held(*store));
}

} // namespace
} // namespace halvenmoor
