#include "HalvenmoorCore/stores/SchedulesStore.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::folderNames;
using testing::TempFolder;

Schedule schedule(bool enabled, Tier tier = Tier::firm) {
    return Schedule{.id = Uuid::random(),
                    .blockID = Uuid::random(),
                    .tier = tier,
                    .weekdays = {Weekday::monday, Weekday::friday},
                    .start = {9, 0},
                    .end = {10, 30},
                    .enabled = enabled};
}

class SchedulesStoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<SchedulesStore> open() {
        auto store = std::make_unique<SchedulesStore>(
            folder.path(), SchedulesStore::Services{.now = [] { return Date::fromUnix(1797327005); },
                                                    .pause = [](std::chrono::microseconds) {}});
        store->onChange = [this](const std::vector<Schedule>& list) { changes.push_back(list); };
        store->isLocked = [this] { return locked; };
        return store;
    }
    std::filesystem::path file() const { return folder / "schedules.json"; }
    std::size_t damagedCopies() const {
        const auto names = folderNames(folder.path());
        return static_cast<std::size_t>(
            std::count_if(names.begin(), names.end(), [](const std::string& name) {
                return name.starts_with("schedules.json.damaged-");
            }));
    }

    TempFolder folder;
    bool locked = false;
    std::vector<std::vector<Schedule>> changes;
};

TEST_F(SchedulesStoreTest, UpsertAppendsNewAndReplacesInPlaceAndTheFileReadsBack) {
    auto store = open();
    EXPECT_FALSE(std::filesystem::exists(file()));
    Schedule first = schedule(true);
    const Schedule second = schedule(false, Tier::gentle);
    store->upsert(first);
    store->upsert(second);
    first.end = {22, 0};
    store->upsert(first);
    EXPECT_EQ(store->schedules(), (std::vector<Schedule>{first, second}));
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(fileMode(file()), 0600u);
    const std::string bytes = fileContents(file());
    EXPECT_NE(bytes.find("\"blockID\" : \"" + first.blockID.text() + "\""), std::string::npos);
    EXPECT_NE(bytes.find("\"tier\" : \"firm\""), std::string::npos);

    // Removing an unknown id still saves and tells.
    store->remove(Uuid::random());
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(open()->schedules(), (std::vector<Schedule>{first, second}));
}

TEST_F(SchedulesStoreTest, UnderTheSettingsLockOnlyEnabledStoredSchedulesAreProtected) {
    auto store = open();
    const Schedule on = schedule(true);
    Schedule off = schedule(false);
    store->upsert(on);
    store->upsert(off);
    locked = true;
    const std::string before = fileContents(file());
    changes.clear();

    Schedule changed = on;
    changed.enabled = false;
    store->upsert(changed);
    store->remove(on.id);
    EXPECT_TRUE(store->isProtected(on.id));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(fileContents(file()), before);

    // A disabled one may be switched on; a new enabled one may be added.
    off.enabled = true;
    store->upsert(off);
    const Schedule added = schedule(true);
    store->upsert(added);
    EXPECT_EQ(store->schedules(), (std::vector<Schedule>{on, off, added}));
    locked = false;
    EXPECT_FALSE(store->isProtected(on.id));
}

TEST_F(SchedulesStoreTest, ADamagedFileIsMovedAsideAndWhatDecodedIsWrittenBack) {
    const Schedule good = schedule(true);
    std::string bytes = SchedulesStore::encode({good, schedule(true)});
    // The second element gets a tier that is none of the three names.
    const auto last = bytes.rfind("\"firm\"");
    bytes.replace(last, 6, "\"strict\"");
    folder.write("schedules.json", bytes);
    auto store = open();
    EXPECT_EQ(store->schedules(), std::vector<Schedule>{good});
    EXPECT_EQ(damagedCopies(), 1u);
    EXPECT_EQ(SchedulesStore::read(fileContents(file()))->elements, std::vector<Schedule>{good});
}

TEST_F(SchedulesStoreTest, AnObjectOrUnparsableFileLeavesAnEmptyListWritten) {
    for (const std::string& bytes : {std::string(R"({"schedules":[]})"), std::string("{not json")}) {
        std::filesystem::remove(file());
        folder.write("schedules.json", bytes);
        auto store = open();
        EXPECT_TRUE(store->schedules().empty());
        EXPECT_EQ(fileContents(file()), "[]") << bytes;
    }
    EXPECT_EQ(damagedCopies(), 2u);
}

TEST_F(SchedulesStoreTest, WeekdaysReadInAnyOrderAndANumberOutsideTheWeekFailsTheElement) {
    const auto id = Uuid::random().text();
    const std::string element = R"({"blockID":")" + id +
                                R"(","enabled":true,"end":{"hour":6,"minute":0},"id":")" + id +
                                R"(","start":{"hour":22,"minute":0},"tier":"locked","weekdays":)";
    const auto read = SchedulesStore::read("[" + element + "[7,1,3]}," + element + "[8]}]");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->elements.size(), 1u);
    EXPECT_EQ(read->elements[0].weekdays,
              (std::set<Weekday>{Weekday::sunday, Weekday::tuesday, Weekday::saturday}));
    EXPECT_TRUE(read->skipped);
}

} // namespace
} // namespace halvenmoor
