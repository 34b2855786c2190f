#include "HalvenmoorCore/stores/SettingsLockStore.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Json.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::folderNames;
using testing::TempFolder;

class SettingsLockStoreTest : public ::testing::Test {
  protected:
    SettingsLockStore::Services services() {
        return {.now = [] { return Date::fromUnix(1797327005); },
                .pause = [this](std::chrono::microseconds) { ++pauses; }};
    }
    std::filesystem::path file() const { return folder / "settings-lock.json"; }
    std::size_t damagedCopies() const {
        const auto names = folderNames(folder.path());
        return static_cast<std::size_t>(
            std::count_if(names.begin(), names.end(), [](const std::string& name) {
                return name.starts_with("settings-lock.json.damaged-");
            }));
    }
    // The file as the store reads it, parsed apart from the store.
    Json written() const { return parseJson(fileContents(file())); }

    TempFolder folder;
    int pauses = 0;
};

TEST_F(SettingsLockStoreTest, AMissingFileIsNoLockAndIsNotWrittenUntilAChange) {
    SettingsLockStore store(folder.path(), services());
    EXPECT_EQ(store.value(), SettingsLock{});
    EXPECT_FALSE(store.openUntil());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_FALSE(store.saveFailed());
    EXPECT_EQ(pauses, 0);
}

// Each file, what it loads as, and whether it is moved aside and replaced by
// what was read.
TEST_F(SettingsLockStoreTest, LoadsEveryFileAsNoWeakerThanItSays) {
    const BlockLock timer = BlockLock::timer(Date::fromUnix(1800000000));
    const BlockLock unreadable = BlockLock::delay(3600);
    struct Case {
        const char* name;
        std::string contents;
        SettingsLock expected;
        bool damaged;
    };
    const std::string timerJson = writeJson(encode(timer, JsonCodec::reference()));
    const std::vector<Case> cases = {
        {"empty object", "{}", {BlockLock::none(), false}, false},
        {"whole",
         R"({"coversBlocks":true,"lock":{"delay":{"seconds":120}}})",
         {BlockLock::delay(120), true},
         false},
        {"only the lock", R"({"lock":)" + timerJson + "}", {timer, false}, false},
        {"cover not a Boolean", R"({"lock":)" + timerJson + R"(,"coversBlocks":"yes"})", {timer, true}, true},
        {"unknown kind, cover kept",
         R"({"lock":{"forever":{}},"coversBlocks":false})",
         {unreadable, false},
         true},
        {"unknown kind, bad cover", R"({"lock":{"forever":{}},"coversBlocks":1})", {unreadable, true}, true},
        {"two kinds", R"({"lock":{"none":{},"delay":{"seconds":5}}})", {unreadable, true}, true},
        {"an array", "[]", {unreadable, true}, true},
        {"text", "locked", {unreadable, true}, true},
        {"zero bytes", "", {unreadable, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder each;
        each.write("settings-lock.json", c.contents);
        ::chmod((each / "settings-lock.json").c_str(), 0644);
        SettingsLockStore store(each.path(), services());
        EXPECT_EQ(store.value(), c.expected);
        EXPECT_FALSE(store.openUntil());
        EXPECT_EQ(store.foundDamaged(), c.damaged);
        const auto names = folderNames(each.path());
        EXPECT_EQ(names.size(), c.damaged ? 2u : 1u);
        EXPECT_EQ(fileMode(each / "settings-lock.json"), 0600u);
        if (c.damaged) {
            EXPECT_TRUE(names.front().starts_with("settings-lock.json")) << names.front();
            EXPECT_EQ(fileContents(each / names.back()), c.contents) << "the copy keeps what was there";
            EXPECT_EQ(decode<SettingsLock>(parseJson(fileContents(each / "settings-lock.json")),
                                           JsonCodec::reference()),
                      c.expected);
        } else {
            EXPECT_EQ(fileContents(each / "settings-lock.json"), c.contents) << "a sound file is left alone";
        }
    }
}

TEST_F(SettingsLockStoreTest, WritesOneCompactObjectAndReadsItBack) {
    {
        SettingsLockStore store(folder.path(), services());
        store.setValue({store.value().lock, true});
        store.setLock(BlockLock::delay(3600));
    }
    const std::string bytes = fileContents(file());
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(bytes.find(' '), std::string::npos);
    EXPECT_EQ(written(), parseJson(R"({"lock":{"delay":{"seconds":3600}},"coversBlocks":true})"));
    EXPECT_EQ(fileMode(file()), 0600u);

    SettingsLockStore again(folder.path(), services());
    EXPECT_EQ(again.value(), (SettingsLock{BlockLock::delay(3600), true}));
    EXPECT_FALSE(again.openUntil()) << "a new start begins with the settings closed";
}

TEST_F(SettingsLockStoreTest, SetLockClosesTheWindowSavesAndTellsEachChangeOnce) {
    SettingsLockStore store(folder.path(), services());
    int values = 0;
    int opens = 0;
    int changes = 0;
    store.onValueChanged = [&] { ++values; };
    store.onOpenUntilChanged = [&] { ++opens; };
    store.onChange = [&] { ++changes; };

    store.setOpenUntil(Date::fromUnix(1000));
    store.setOpenUntil(Date::fromUnix(1000));
    EXPECT_EQ(opens, 1) << "an equal value is stored silently";
    store.setValue(SettingsLock{});
    EXPECT_EQ(values, 0);
    EXPECT_EQ(changes, 0) << "only save() runs the enforcement pass";

    store.setLock(BlockLock::delay(60));
    EXPECT_EQ(values, 1);
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(store.openUntil());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(written(), parseJson(R"({"lock":{"delay":{"seconds":60}},"coversBlocks":false})"));

    store.setLock(BlockLock::delay(60));
    EXPECT_EQ(values, 1) << "the same lock again changes nothing observed";
    EXPECT_EQ(changes, 2) << "but is saved and enforced again";
}

// Asked at each change: while the lock is engaged nothing takes it away or
// weakens its cover, whoever asks; covering blocks can still be added.
TEST_F(SettingsLockStoreTest, AnEngagedLockIsNeitherReplacedNorLoosened) {
    SettingsLockStore store(folder.path(), services());
    bool engaged = false;
    store.isEngaged = [&engaged] { return engaged; };
    ASSERT_TRUE(store.setLock(BlockLock::delay(60)));
    engaged = true;
    int changes = 0;
    store.onChange = [&] { ++changes; };

    EXPECT_FALSE(store.setLock(BlockLock::none()));
    EXPECT_FALSE(store.setLock(BlockLock::delay(600)));
    EXPECT_FALSE(store.setValue(SettingsLock{BlockLock::none(), true}));
    EXPECT_TRUE(store.setValue(SettingsLock{BlockLock::delay(60), true}));
    store.save();
    EXPECT_FALSE(store.setValue(SettingsLock{BlockLock::delay(60), false}));
    EXPECT_EQ(store.value(), (SettingsLock{BlockLock::delay(60), true}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(written(), parseJson(R"({"lock":{"delay":{"seconds":60}},"coversBlocks":true})"));

    engaged = false;
    EXPECT_TRUE(store.setLock(BlockLock::none()));
    EXPECT_EQ(store.value(), (SettingsLock{BlockLock::none(), true}));
}

// A folder so deep that settings-lock.json still opens but no longer name
// beside it does: the damaged copy can't be made (nor a temporary file).
std::filesystem::path deepFolder(const TempFolder& root) {
    std::filesystem::path folder = root.path();
    const std::size_t wanted = 4080 - std::string("/settings-lock.json").size();
    while (folder.string().size() < wanted) {
        const std::size_t room = wanted - folder.string().size() - 1;
        folder /= std::string(std::min<std::size_t>(room, 200), 'd');
    }
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(SettingsLockStoreTest, AFileThatCantBeMovedAsideIsNeverWritten) {
    const auto deep = deepFolder(folder);
    const std::string damaged = R"({"lock":{"forever":{}},"coversBlocks":false})";
    { std::ofstream(deep / "settings-lock.json") << damaged; }
    SettingsLockStore store(deep, services());
    EXPECT_TRUE(store.readOnly());
    EXPECT_TRUE(store.saveFailed());
    EXPECT_EQ(store.value(), (SettingsLock{BlockLock::delay(3600), false}));

    int changes = 0;
    store.onChange = [&] { ++changes; };
    store.setLock(BlockLock::none());
    EXPECT_EQ(store.value().lock, BlockLock::none()) << "the lock still works in memory";
    EXPECT_EQ(changes, 1) << "and is still enforced";
    EXPECT_EQ(fileContents(deep / "settings-lock.json"), damaged);
    EXPECT_EQ(folderNames(deep), std::vector<std::string>{"settings-lock.json"});
}

TEST_F(SettingsLockStoreTest, AsBlockIsAnEnabledBlockWithTheLockAndAFreshIdentifier) {
    SettingsLockStore store(folder.path(), services());
    store.setLock(BlockLock::delay(90));
    const Block first = store.asBlock("Settings");
    const Block second = store.asBlock("Settings");
    EXPECT_NE(first.id, second.id);
    Block expected;
    expected.id = first.id;
    expected.name = "Settings";
    expected.icon = "lock";
    expected.isEnabled = true;
    expected.lock = BlockLock::delay(90);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second.lock, first.lock);
}

} // namespace
} // namespace halvenmoor
