#include "HalvenmoorCore/support/JsonFileStore.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;

using Numbers = std::vector<std::int64_t>;

// A list of whole numbers; salvage keeps the elements that are numbers.
JsonFileStore<Numbers>::Codec numbersCodec() {
    return {
        .encode = [](const Numbers& numbers) { return writeJson(encode(numbers, JsonCodec::reference())); },
        .decode = [](const Json& json) { return decode<Numbers>(json, JsonCodec::reference()); },
        .salvage = [](const Json& json) -> std::optional<Numbers> {
            if (!json.is_array()) {
                return std::nullopt;
            }
            Numbers kept;
            for (const Json& element : json) {
                if (element.is_number_integer()) {
                    kept.push_back(element.get<std::int64_t>());
                }
            }
            return kept;
        },
    };
}

const Date moment = Date::fromUnix(1797327005); // 2026-12-15T09:30:05Z

class JsonFileStoreTest : public ::testing::Test {
  protected:
    JsonFileStore<Numbers> makeStore(JsonFileOptions options = {}) {
        return JsonFileStore<Numbers>(
            file, numbersCodec(), [] { return moment; },
            [this](std::chrono::microseconds pause) { pauses.push_back(pause); }, options);
    }
    std::vector<std::string> names() const { return testing::folderNames(file.parent_path()); }

    TempFolder root;
    std::filesystem::path file = root / "Halvenmoor/opens.json";
    std::vector<std::chrono::microseconds> pauses;
};

TEST_F(JsonFileStoreTest, SavesPrivatelyAndReadsBack) {
    auto store = makeStore();
    store.save({1, 2, 3});
    EXPECT_EQ(fileContents(file), "[1,2,3]");
    EXPECT_EQ(fileMode(file.parent_path()), 0700u);
    std::filesystem::permissions(file, std::filesystem::perms::all);
    const auto loaded = makeStore().load();
    EXPECT_EQ(loaded.value, (Numbers{1, 2, 3}));
    EXPECT_FALSE(loaded.damaged);
    EXPECT_EQ(fileMode(file), 0600u) << "a file read is made private";
    EXPECT_TRUE(pauses.empty());
}

TEST_F(JsonFileStoreTest, DamagedFilesAreKeptAndWhatWasSalvagedWrittenBack) {
    root.write("Halvenmoor/opens.json", R"([1,"two",3])");
    const auto loaded = makeStore().load();
    EXPECT_EQ(loaded.value, (Numbers{1, 3}));
    EXPECT_TRUE(loaded.damaged);
    EXPECT_TRUE(loaded.keptCopy);
    EXPECT_EQ(fileContents(file), "[1,3]");
    EXPECT_EQ(fileContents(file.parent_path() / "opens.json.damaged-20261215T093005Z"), R"([1,"two",3])");
}

// Refused from its size alone: the parser never sees it.
TEST_F(JsonFileStoreTest, AFileOverTheSizeLimitIsDamagedWithoutBeingParsed) {
    root.write("Halvenmoor/opens.json", "[1,2,3,4,5,6,7,8,9]");
    const auto loaded = makeStore(JsonFileOptions{.sizeLimit = 8}).load();
    EXPECT_FALSE(loaded.value);
    EXPECT_TRUE(loaded.damaged);
    EXPECT_TRUE(pauses.empty()) << "too large is not retried";
    EXPECT_EQ(names(), std::vector<std::string>{"opens.json.damaged-20261215T093005Z"});
}

// A damaged file that can't be moved aside is never written over.
TEST_F(JsonFileStoreTest, AFileThatCantBeMovedAsideMakesTheStoreReadOnly) {
    // Room for the name, not for ".damaged-<stamp>" after it.
    file = root / "Halvenmoor" / std::string(240, 'o');
    root.write(file.lexically_relative(root.path()), "[1,\"two\"]");
    auto store = makeStore();
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.damaged);
    EXPECT_FALSE(loaded.keptCopy);
    EXPECT_EQ(loaded.value, (Numbers{1}));
    EXPECT_TRUE(store.readOnly());
    try {
        store.save({1});
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::read_only_file_system);
    }
    EXPECT_EQ(fileContents(file), "[1,\"two\"]");
}

// What was salvaged never lives in memory alone while the damaged file is
// moved away: when it can't be written, the damaged file stays in place (the
// next start salvages it again) and nothing is written over it.
TEST_F(JsonFileStoreTest, ASalvageThatCantBeWrittenLeavesTheDamagedFileInPlace) {
    // Room for the name and for ".damaged-<stamp>" after it, not for ".tmp-<UUID>".
    file = root / "Halvenmoor" / std::string(225, 'o');
    root.write(file.lexically_relative(root.path()), "[1,\"two\"]");
    auto store = makeStore();
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.damaged);
    EXPECT_FALSE(loaded.keptCopy);
    EXPECT_EQ(loaded.value, (Numbers{1}));
    EXPECT_TRUE(store.readOnly());
    EXPECT_EQ(fileContents(file), "[1,\"two\"]");
    EXPECT_EQ(names(), std::vector<std::string>{std::string(225, 'o')});
}

// A file that wasn't read at all is salvaged from nothing: what the store
// keeps of nothing takes its place.
TEST_F(JsonFileStoreTest, AnUnreadableFileIsReplacedByWhatNothingSalvages) {
    std::filesystem::create_directories(file / "inside"); // reading a folder fails
    auto codec = numbersCodec();
    codec.salvage = [](const Json& json) {
        return json.is_null() ? std::optional<Numbers>(Numbers{}) : std::nullopt;
    };
    const auto loaded = JsonFileStore<Numbers>(
                            file, codec, [] { return moment; }, [](std::chrono::microseconds) {})
                            .load();
    EXPECT_EQ(loaded.value, Numbers{});
    EXPECT_TRUE(loaded.keptCopy);
    EXPECT_EQ(fileContents(file), "[]");
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path() / "opens.json.damaged-20261215T093005Z"));
}

TEST_F(JsonFileStoreTest, StoresThatDropDamagedFilesKeepNoCopy) {
    root.write("Halvenmoor/opens.json", "{");
    const auto loaded = makeStore(JsonFileOptions{.keepsDamagedCopies = false}).load();
    EXPECT_TRUE(loaded.damaged);
    EXPECT_FALSE(loaded.value);
    EXPECT_EQ(names(), std::vector<std::string>{"opens.json"});
}

} // namespace
} // namespace halvenmoor
