#include "HalvenmoorCore/stores/BlocksStore.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/support/DamagedFile.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::folderNames;
using testing::TempFolder;

class MemoryDefaults : public BlocksDefaults {
  public:
    explicit MemoryDefaults(bool added = false) : added_(added) {}
    bool addedSafeSearchBlock() const override { return added_; }
    void setAddedSafeSearchBlock() override { added_ = true; }

  private:
    bool added_;
};

// Short, known category lists so the expansion is checked exactly.
std::vector<std::string> testDomains(PresetID preset) {
    switch (preset) {
    case PresetID::social:
        return {"social.example", "chat.example"};
    case PresetID::video:
        return {"video.example"};
    case PresetID::games:
        return {"games.example"};
    case PresetID::news:
        return {"news.example"};
    default:
        return {};
    }
}

std::vector<std::string> noDomains(PresetID) {
    return {};
}

const char* const idA = "11111111-1111-4111-8111-111111111111";
const char* const idB = "22222222-2222-4222-8222-222222222222";

class BlocksStoreTest : public ::testing::Test {
  protected:
    BlocksStore::Services services(PresetDomains domains = testDomains) {
        return {.naming = [this](std::string_view key) { return prefix + std::string(key); },
                .domains = std::move(domains),
                .defaults = &defaults,
                .now = [] { return Date::fromUnix(1797327005); },
                .pause = [](std::chrono::microseconds) {}};
    }
    std::filesystem::path file() const { return folder / "blocks.json"; }
    std::vector<std::string> damagedCopies() const {
        std::vector<std::string> copies;
        for (const auto& name : folderNames(folder.path())) {
            if (name.starts_with("blocks.json.damaged-")) {
                copies.push_back(name);
            }
        }
        return copies;
    }
    std::vector<Block> onDisk() const {
        auto read = BlocksFile::readBytes(fileContents(file()));
        EXPECT_TRUE(read);
        EXPECT_FALSE(read->lossy);
        return read ? read->blocks : std::vector<Block>{};
    }

    TempFolder folder;
    MemoryDefaults defaults{true};
    std::string prefix;
};

std::vector<std::string> names(const std::vector<Block>& blocks) {
    std::vector<std::string> result;
    for (const Block& block : blocks) {
        result.push_back(block.name);
    }
    return result;
}

TEST_F(BlocksStoreTest, AFirstRunWritesThePremadeBlocksExpandedAndTheSafeSearchBlock) {
    defaults = MemoryDefaults(false);
    BlocksStore store(folder.path(), services());
    EXPECT_EQ(names(store.blocks()),
              (std::vector<std::string>{"Deep Work", "No Social", "Study", "SafeSearch"}));
    EXPECT_TRUE(defaults.addedSafeSearchBlock());
    EXPECT_EQ(onDisk(), store.blocks());
    for (const Block& block : store.blocks()) {
        EXPECT_FALSE(block.isEnabled);
        EXPECT_TRUE(block.presets.empty());
    }
    EXPECT_EQ(store.blocks()[1].websites,
              (std::vector<WebsiteRule>{{"social.example", false}, {"chat.example", false}}));
    EXPECT_EQ(store.blocks()[0].websites.size(), 4u);
    EXPECT_TRUE(store.blocks()[3].isSafeSearchOnly());
    EXPECT_EQ(store.blocks()[3].icon, "block-safesearch");
    EXPECT_EQ(testing::fileMode(file()), 0600u);
    EXPECT_EQ(testing::fileMode(folder.path()), 0700u);
    EXPECT_TRUE(damagedCopies().empty());

    // The file: pretty-printed, keys sorted, ids in upper case.
    const std::string text = fileContents(file());
    EXPECT_EQ(text.substr(0, 4), "[\n  ");
    EXPECT_LT(text.find("\"apps\""), text.find("\"challenge\""));
    EXPECT_LT(text.find("\"safeSearch\""), text.find("\"websites\""));
    const std::string id = store.blocks()[0].id.text();
    EXPECT_NE(text.find(id), std::string::npos);
    EXPECT_EQ(id, [&] {
        std::string upper = id;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return upper;
    }());
}

TEST_F(BlocksStoreTest, MissingPresetListsLeaveThePremadeBlocksWithoutWebsites) {
    BlocksStore store(folder.path(), services(noDomains));
    ASSERT_EQ(store.blocks().size(), 3u);
    for (const Block& block : store.blocks()) {
        EXPECT_TRUE(block.websites.empty());
        EXPECT_TRUE(block.presets.empty());
    }
}

TEST_F(BlocksStoreTest, TheSafeSearchBlockIsOfferedOnce) {
    folder.write("blocks.json", std::string(R"([{"id": ")") + idA + R"(", "name": "Mine"}])");
    defaults = MemoryDefaults(false);
    Uuid added;
    {
        BlocksStore store(folder.path(), services());
        EXPECT_EQ(names(store.blocks()), (std::vector<std::string>{"Mine", "SafeSearch"}));
        added = store.blocks()[1].id;
        store.remove(added);
    }
    BlocksStore again(folder.path(), services());
    EXPECT_EQ(names(again.blocks()), (std::vector<std::string>{"Mine"}));

    // A block with SafeSearch on already: nothing added, the default set all the same.
    folder.write("blocks.json",
                 std::string(R"([{"id": ")") + idA + R"(", "name": "S", "safeSearch": true}])");
    defaults = MemoryDefaults(false);
    BlocksStore withOne(folder.path(), services());
    EXPECT_EQ(withOne.blocks().size(), 1u);
    EXPECT_TRUE(defaults.addedSafeSearchBlock());
}

// Each file, what it loads as, and whether it counts as damaged (moved
// aside and rewritten).
struct LoadCase {
    const char* what;
    std::string file;
    std::vector<std::string> names;
    bool damaged;
    std::function<void(const std::vector<Block>&)> check;
};

std::string record(const std::string& id, const std::string& rest) {
    return R"({"id": ")" + id + "\"" + (rest.empty() ? "" : ", " + rest) + "}";
}

TEST_F(BlocksStoreTest, DamagedRecordsAreSalvagedOneByOne) {
    const std::string a = idA;
    const std::string b = idB;
    const std::vector<LoadCase> cases = {
        {"a whole record",
         "[" + record(a, R"("name": "A")") + "]",
         {"A"},
         false,
         [](const auto& blocks) { EXPECT_EQ(blocks[0].icon, "lock"); }},
        {"social and adult",
         "[" + record(a, R"("name": "A", "presets": ["social", "adult"])") + "]",
         {"A"},
         false,
         [](const auto& blocks) {
             EXPECT_EQ(blocks[0].presets, std::set<PresetID>{PresetID::adult});
             EXPECT_EQ(blocks[0].websites.size(), 2u);
         }},
        {"hosts already there",
         "[" +
             record(a, R"("name": "A", "presets": ["social"], "websites": [)"
                       R"({"pattern": "social.example", "isException": false},)"
                       R"({"pattern": "chat.example", "isException": true}])") +
             "]",
         {"A"},
         false,
         [](const auto& blocks) {
             EXPECT_EQ(blocks[0].websites,
                       (std::vector<WebsiteRule>{
                           {"social.example", false}, {"chat.example", true}, {"chat.example", false}}));
         }},
        {"no name", "[" + record(a, "") + "," + record(b, R"("name": "B")") + "]", {"", "B"}, true, nullptr},
        {"an unreadable lock",
         "[" + record(a, R"("name": "A", "lock": {"timer": {}})") + "]",
         {"A"},
         true,
         [](const auto& blocks) { EXPECT_EQ(blocks[0].lock, BlockLock::delay(3600)); }},
        {"no lock",
         "[" + record(a, R"("name": "A", "isEnabled": true)") + "]",
         {"A"},
         false,
         [](const auto& blocks) {
             EXPECT_EQ(blocks[0].lock, BlockLock::none());
             EXPECT_TRUE(blocks[0].isEnabled);
         }},
        {"a bad id",
         "[" + record("not-a-uuid", R"("name": "X")") + "," + record(b, R"("name": "B")") + "]",
         {"B"},
         true,
         nullptr},
        {"a missing id", R"([{"name": "X"}, 7, )" + record(b, R"("name": "B")") + "]", {"B"}, true, nullptr},
        {"a missing id on a locked block",
         R"([{"name": "X", "isEnabled": true, "lock": {"restart": {"bootID": "boot"}}}, )" +
             record(b, R"("name": "B", "lock": {"timer": "soon"})") + "]",
         {"X", "B"},
         true,
         [](const auto& blocks) {
             // Kept under a new id, lock and all: dropped, it would be unlocked.
             EXPECT_EQ(blocks[0].lock, BlockLock::restart("boot"));
             EXPECT_TRUE(blocks[0].isEnabled);
             EXPECT_NE(blocks[0].id, Uuid());
             EXPECT_EQ(blocks[1].lock, BlockLock::delay(3600));
         }},
        {"an unknown category",
         "[" + record(a, R"("name": "A", "presets": ["social", "knitting"], "isEnabled": true)") + "]",
         {"A"},
         true,
         [](const auto& blocks) {
             EXPECT_TRUE(blocks[0].presets.empty());
             EXPECT_EQ(blocks[0].websites.size(), 2u);
             EXPECT_TRUE(blocks[0].isEnabled) << "readable values are kept";
         }},
        {"a bad open limit",
         "[" + record(a, R"("name": "A", "openLimit": "x")") + "]",
         {"A"},
         false,
         [](const auto& blocks) { EXPECT_FALSE(blocks[0].openLimit); }},
        {"bad list elements",
         "[" +
             record(
                 a,
                 R"("name": 5, "websites": [{"pattern": "a.example", "isException": false}, 3],)"
                 R"("apps": "none", "challenge": {"style": "runes"}, "openLimit": {"opens": 2, "minutes": 9})") +
             "]",
         {""},
         true,
         [](const auto& blocks) {
             EXPECT_EQ(blocks[0].websites, (std::vector<WebsiteRule>{{"a.example", false}}));
             EXPECT_TRUE(blocks[0].apps.empty());
             EXPECT_EQ(blocks[0].challenge, ChallengeSpec::standard());
             ASSERT_TRUE(blocks[0].openLimit);
             EXPECT_EQ(blocks[0].openLimit->opens, 2);
         }},
        {"not an array", R"({"id": "x"})", {}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder caseFolder;
        caseFolder.write("blocks.json", c.file);
        BlocksStore store(caseFolder.path(), services());
        EXPECT_EQ(names(store.blocks()), c.names);
        std::size_t copies = 0;
        for (const auto& name : folderNames(caseFolder.path())) {
            copies += name.starts_with("blocks.json.damaged-") ? 1 : 0;
        }
        EXPECT_EQ(copies, c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_TRUE(store.damagedFileKept());
        }
        // What was kept is what the file holds now, whole.
        const auto reread = BlocksFile::readBytes(fileContents(caseFolder / "blocks.json"));
        ASSERT_TRUE(reread);
        EXPECT_FALSE(reread->lossy);
        EXPECT_EQ(reread->blocks, store.blocks());
        if (c.check && !store.blocks().empty()) {
            c.check(store.blocks());
        }
    }
}

// Categories still stored as presets are expanded into sites once, and only
// in the blocks that hold them; a file with none is left as it was written.
TEST_F(BlocksStoreTest, StoredCategoriesAreExpandedOnceAndOtherFilesLeftAlone) {
    const std::string a = idA;
    const std::string b = idB;
    const std::string site = R"("websites": [{"pattern": "mine.example", "isException": false}])";
    struct Case {
        const char* what;
        std::string file;
        bool rewritten;
        bool held;
        std::vector<std::vector<WebsiteRule>> websites;
    };
    const std::vector<Case> cases = {
        {"adult only",
         "[" + record(a, R"("name": "A", "presets": ["adult"], )" + site) + "]",
         false,
         false,
         {{{"mine.example", false}}}},
        {"no categories",
         "[" + record(a, R"("name": "A", )" + site) + "," + record(b, R"("name": "B")") + "]",
         false,
         false,
         {{{"mine.example", false}}, {}}},
        {"one block of two",
         "[" + record(a, R"("name": "A", )" + site) + "," +
             record(b, R"("name": "B", "presets": ["news", "adult"], )" + site) + "]",
         true,
         false,
         {{{"mine.example", false}}, {{"mine.example", false}, {"news.example", false}}}},
        {"cut short",
         "[" + record(a, R"("name": "A", "presets": ["video"], )" + site) + ", {",
         false,
         true,
         {{{"mine.example", false}, {"video.example", false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder caseFolder;
        caseFolder.write("blocks.json", c.file);
        BlocksStore store(caseFolder.path(), services());
        EXPECT_EQ(store.held(), c.held);
        ASSERT_EQ(store.blocks().size(), c.websites.size());
        for (std::size_t i = 0; i < c.websites.size(); ++i) {
            EXPECT_EQ(store.blocks()[i].websites, c.websites[i]) << i;
            EXPECT_TRUE(std::ranges::all_of(store.blocks()[i].presets,
                                            [](PresetID preset) { return preset == PresetID::adult; }));
        }
        const std::string now = fileContents(caseFolder / "blocks.json");
        EXPECT_EQ(now != c.file, c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(BlocksFile::readBytes(now)->blocks, store.blocks());
        }
    }
}

// A folder so deep that blocks.json still opens but no longer name beside
// it does: the damaged copy can't be made (nor a temporary file).
std::filesystem::path deepFolder(const TempFolder& root) {
    std::filesystem::path folder = root.path();
    const std::size_t wanted = 4080 - std::string("/blocks.json").size();
    while (folder.string().size() < wanted) {
        const std::size_t room = wanted - folder.string().size() - 1;
        folder /= std::string(std::min<std::size_t>(room, 200), 'd');
    }
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(BlocksStoreTest, AFileThatCantBeMovedAsideIsNeverWritten) {
    const auto deep = deepFolder(folder);
    const std::string damaged = "[" + record(idA, R"("name": "A", "lock": {"timer": {}})") + "]";
    { std::ofstream(deep / "blocks.json") << damaged; }
    BlocksStore store(deep, services());
    EXPECT_TRUE(store.readOnly());
    EXPECT_TRUE(store.damagedFileKept()) << "its own damaged file, though it stayed in place";
    ASSERT_EQ(names(store.blocks()), std::vector<std::string>{"A"});
    // A change kept in memory alone would be gone at the next start, a lock
    // set now with it: the store takes none.
    EXPECT_TRUE(store.held());
    int changes = 0;
    store.onChange = [&](const std::vector<Block>&) { ++changes; };
    Block added;
    added.id = Uuid::parse(idB).value();
    added.name = "B";
    EXPECT_FALSE(store.save(added, false, false));
    store.remove(store.blocks()[0].id);
    EXPECT_EQ(names(store.blocks()), std::vector<std::string>{"A"});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(store.saveFailed());
    EXPECT_EQ(fileContents(deep / "blocks.json"), damaged);
    EXPECT_EQ(folderNames(deep), std::vector<std::string>{"blocks.json"});
}

TEST_F(BlocksStoreTest, LockedBlocksAndSiteLocksAreRefused) {
    BlocksStore store(folder.path(), services());
    Block block = store.blocks()[0];
    const Uuid lockedID = block.id;
    store.isLocked = [&](const Block& b) { return b.id == lockedID; };
    int changes = 0;
    store.onChange = [&](const std::vector<Block>&) { ++changes; };

    Block changed = block;
    changed.name = "Changed";
    EXPECT_FALSE(store.save(changed, false, false));
    EXPECT_EQ(store.blocks()[0].name, "Deep Work");
    EXPECT_FALSE(store.remove(lockedID));
    EXPECT_EQ(store.blocks().size(), 3u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(onDisk()[0].name, "Deep Work");
    EXPECT_TRUE(store.save(changed, true, false));
    EXPECT_EQ(onDisk()[0].name, "Changed");

    store.refusesSiteLock = [](const std::optional<Block>& old, const Block&) { return !old; };
    Block fresh;
    fresh.id = Uuid::parse(idA).value();
    EXPECT_FALSE(store.save(fresh, false, false));
    EXPECT_TRUE(store.save(fresh, false, true));
    EXPECT_EQ(store.blocks().size(), 4u);

    // An unknown id still writes and tells.
    changes = 0;
    ::unlink(file().c_str());
    store.remove(Uuid::parse(idB).value());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(onDisk().size(), 4u);
}

TEST_F(BlocksStoreTest, ASaveReplacesTheBlockInPlaceAndTellsOnlyOfAChange) {
    BlocksStore store(folder.path(), services());
    const std::vector<Block> before = store.blocks();
    int told = 0;
    int written = 0;
    store.onBlocksChanged = [&] { ++told; };
    store.onChange = [&](const std::vector<Block>&) { ++written; };

    Block changed = before[1];
    changed.websites.push_back({"added.example", false});
    EXPECT_TRUE(store.save(changed, false, false));
    std::vector<Block> expected = before;
    expected[1] = changed;
    EXPECT_EQ(store.blocks(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(told, 1);

    EXPECT_TRUE(store.save(changed, false, false));
    EXPECT_EQ(store.blocks(), expected);
    EXPECT_EQ(told, 1) << "the same block again changes nothing";
    EXPECT_EQ(written, 2) << "but is written again";

    Block fresh;
    fresh.id = Uuid::parse(idA).value();
    fresh.name = "New";
    EXPECT_TRUE(store.save(fresh, false, false));
    expected.push_back(fresh);
    EXPECT_EQ(store.blocks(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(told, 2);

    // A removal tells once; an unknown id changes nothing but is written.
    EXPECT_TRUE(store.remove(fresh.id));
    expected.pop_back();
    EXPECT_EQ(store.blocks(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(store.remove(fresh.id));
    EXPECT_EQ(store.blocks(), expected);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(written, 5);
}

TEST_F(BlocksStoreTest, GivenBlocksFollowTheLanguageUntilRenamed) {
    defaults = MemoryDefaults(false);
    BlocksStore store(folder.path(), services());
    Block renamed = store.blocks()[1];
    renamed.name = "Mine";
    ASSERT_TRUE(store.save(renamed, false, false));
    const Uuid lockedID = store.blocks()[2].id;
    store.isLocked = [&](const Block& b) { return b.id == lockedID; };

    prefix = "ar:";
    store.renameGivenBlocks();
    EXPECT_EQ(names(store.blocks()),
              (std::vector<std::string>{"ar:Deep Work", "Mine", "Study", "ar:SafeSearch"}));
    EXPECT_EQ(names(onDisk()), names(store.blocks()));

    // A later run knows no given names.
    BlocksStore later(folder.path(), services());
    prefix = "";
    later.renameGivenBlocks();
    EXPECT_EQ(names(later.blocks())[0], "ar:Deep Work");
}

TEST_F(BlocksStoreTest, ADamagedFileAnywhereIsShownAndCopiedWhenTheStoreRegisters) {
    BlocksStore store(folder.path(), services());
    int told = 0;
    store.onDamagedFileKeptChanged = [&] { ++told; };
    if (!store.damagedFileKept()) {
        store.noteDamagedFile();
        EXPECT_EQ(told, 1);
    }
    EXPECT_TRUE(store.damagedFileKept());
    store.noteDamagedFile();
    EXPECT_LE(told, 1);

    TempFolder other;
    keepDamagedFile(other.write("history.json", "x"), Date::now());
    BlocksStore later(other.path(), services());
    EXPECT_TRUE(later.damagedFileKept()) << "a copy made before the store exists still counts";
}

} // namespace
} // namespace halvenmoor
