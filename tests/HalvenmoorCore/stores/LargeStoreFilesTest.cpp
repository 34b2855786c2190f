// Store files as large as a store reads, in the shapes that once held the
// app for minutes: one object of millions of members, a long array of small
// members, and deep nesting over and over. Each loads, or is set aside as
// damaged. Read in the square of its size, any of them would take hours and
// meet the test run's time limit; LargeStoreFilesBench times them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/HistoryStore.h"
#include "HalvenmoorCore/stores/OpenPasses.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"
#include "tests/support/LargeJson.h"
#include "tests/support/StoreServices.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::deepNesting;
using testing::fileContents;
using testing::folderNames;
using testing::longArray;
using testing::manyMembers;
using testing::noPause;
using testing::stamp;
using testing::TempFolder;
namespace fs = std::filesystem;

class LargeStoreFilesTest : public ::testing::Test {
  protected:
    // Does `load` with `text` in the store's file.
    template <class Load> void loadWith(const std::string& file, const std::string& text, Load load) {
        folder.write(file, text);
        load();
    }

    bool keptDamagedCopy(const std::string& file) const {
        for (const auto& name : folderNames(folder.path())) {
            if (name.starts_with(file + ".damaged-")) {
                return fs::file_size(folder / name) > 0;
            }
        }
        return false;
    }

    TempFolder folder;
};

// 56 MB of 4.6 million members: more than any store holds, so the file is
// set aside, and the settings lock takes its stronger choice.
TEST_F(LargeStoreFilesTest, ASettingsLockOfMillionsOfMembersIsSetAside) {
    loadWith("settings-lock.json", manyMembers(56 << 20), [&] {
        SettingsLockStore store(folder.path(), {.now = stamp, .pause = noPause});
        EXPECT_TRUE(store.foundDamaged());
        EXPECT_EQ(store.value().lock, BlockLock::delay(3600));
        EXPECT_TRUE(store.value().coversBlocks);
    });
    EXPECT_TRUE(keptDamagedCopy("settings-lock.json"));
}

// Within what a store holds, one object of hundreds of thousands of members
// is read whole, and the unknown members are passed over.
TEST_F(LargeStoreFilesTest, ASettingsLockWithManyUnknownMembersLoads) {
    std::string text = manyMembers(8 << 20);
    text.back() = ',';
    text += R"("coversBlocks":false,"lock":{"delay":{"seconds":120}}})";
    loadWith("settings-lock.json", text, [&] {
        SettingsLockStore store(folder.path(), {.now = stamp, .pause = noPause});
        EXPECT_FALSE(store.foundDamaged());
        EXPECT_EQ(store.value().lock, BlockLock::delay(120));
        EXPECT_FALSE(store.value().coversBlocks);
    });
}

// 50 MB of empty records: refused once the store has read what it can hold.
TEST_F(LargeStoreFilesTest, AHistoryOfMillionsOfSmallMembersIsSetAside) {
    loadWith("history.json", longArray(50 << 20, "{}"), [&] {
        HistoryStore store(folder.path(), {.now = stamp, .pause = noPause});
        EXPECT_TRUE(store.records().empty());
    });
    EXPECT_TRUE(keptDamagedCopy("history.json"));
    EXPECT_EQ(fileContents(folder / "history.json"), "[]");
}

// Under the limit, every one of a long array's members is decoded (and
// dropped: none is a schedule) and the file replaced.
TEST_F(LargeStoreFilesTest, ALongArrayOfSchedulesUnderTheLimitIsReadWhole) {
    loadWith("schedules.json", longArray(3 << 19, "1"), [&] {
        SchedulesStore store(folder.path(), {.now = stamp, .pause = noPause});
        EXPECT_TRUE(store.schedules().empty());
    });
    EXPECT_TRUE(keptDamagedCopy("schedules.json"));
}

TEST_F(LargeStoreFilesTest, DeepNestingOverAndOverIsSetAside) {
    for (const std::size_t copies : {std::size_t{4000}, std::size_t{100000}}) {
        TempFolder own;
        own.write("blocks.json", deepNesting(copies * 2 * maxJsonDepth));
        BlocksStore store(own.path(), {.now = stamp, .pause = noPause});
        EXPECT_TRUE(store.damagedFileKept()) << copies;
    }
}

// Opens are kept by block id: hundreds of thousands of them are read, and,
// their passes over, written back.
TEST_F(LargeStoreFilesTest, HundredsOfThousandsOfOpensAreReadAndWritten) {
    std::string text = "{";
    for (int i = 0; i < 200000; ++i) {
        text += (i == 0 ? "\"" : ",\"") + Uuid::random().text() + R"(":{"day":0,"used":1,"passUntil":0})";
    }
    text += "}";
    loadWith("opens.json", text, [&] {
        OpenPasses opens(folder.path(), {.now = stamp, .pause = [](double) {}});
        EXPECT_EQ(opens.usage().size(), 200000u);
    });
    const auto written = OpenPasses::read(fileContents(folder / "opens.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 200000u);
    EXPECT_FALSE(written->begin()->second.passUntil) << "the file was written again";
}

} // namespace
} // namespace halvenmoor
